#pragma once
// Where everything lies in a BIG archive and its ".bh" header file. The
// reader, both writers and the install's planner take sizes and offsets from
// here, so that what is planned is what is written.
//
// Archive (numbers 32-bit; BE big-endian, LE little-endian):
//
//   offset  width  order  field
//        0      4         "BIGF"
//        4      4  LE     total file size T = H + the entries' sizes
//                         (read and ignored)
//        8      4  BE     entry count N
//       12      4  BE     header length H: offset of the first entry's bytes
//       16                directory: N times, name length + 9 bytes each
//                           4 BE offset of the entry's bytes
//                           4 BE size of the entry
//                           name bytes, then a 0 byte
//    H - 8      8         trailer "L253" 00 00 00 00 (written, never read)
//        H                the entries' bytes, back to back, in list order
//
// Header file, 16 + 8 N bytes:
//
//   offset  width  order  field
//        0      4         "BINF"
//        4      4  LE     file length L = 16 + 8 N
//        8      4  BE     entry count N
//       12      4  BE     L again
//       16    8 N  BE     per entry: offset, size

#include <cstddef>
#include <cstdint>

inline constexpr char kBigMagic[4] = {'B', 'I', 'G', 'F'};
inline constexpr char kBigHeaderFileMagic[4] = {'B', 'I', 'N', 'F'};

// Magic, total size, entry count, header length.
inline constexpr uint64_t kBigFixedHeaderSize = 16;
inline constexpr uint64_t kBigEntryCountOffset = 8;
inline constexpr uint64_t kBigHeaderLengthOffset = 12;

// The 8 bytes after the directory: "L253" and four zeros.
inline constexpr uint8_t kBigTrailer[8] = {'L', '2', '5', '3', 0, 0, 0, 0};

// A directory entry: offset, size, the name's bytes and its 0 byte.
inline constexpr uint64_t BigDirectoryEntrySize(size_t nameLength)
{
    return 4 + 4 + uint64_t{nameLength} + 1;
}
inline constexpr uint64_t kSmallestBigDirectoryEntry = BigDirectoryEntrySize(0);

// H: everything before the first entry's bytes, for `entries` (anything
// with a `name`) as the writers lay them out.
template <typename Entries>
uint64_t BigHeaderLength(const Entries& entries)
{
    uint64_t length = kBigFixedHeaderSize + sizeof kBigTrailer;
    for (const auto& entry : entries)
        length += BigDirectoryEntrySize(entry.name.size());
    return length;
}

// T: the size the writers give the archive of `entries` (anything with a
// `name` and a `size`).
template <typename Entries>
uint64_t BigArchiveFileSize(const Entries& entries)
{
    uint64_t size = BigHeaderLength(entries);
    for (const auto& entry : entries)
        size += entry.size;
    return size;
}

// L: the header file of an archive of `entryCount` entries.
inline constexpr uint64_t BigHeaderFileSize(size_t entryCount)
{
    return 16 + 8 * uint64_t{entryCount};
}
