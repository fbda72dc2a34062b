#pragma once
// Where everything lies in a BIG archive and its ".bh" header file. The
// reader, both writers and the install's planner take sizes and offsets from
// here, so that what is planned is what is written.
//
// Archive (numbers 32-bit; BE big-endian, LE little-endian):
//
//   offset  width  order  field
//        0      4         magic "BIGF" (the game's), or "BIG4"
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
#include <cstring>
#include <optional>

// The first four bytes. The game reads and writes "BIGF"; other EA games,
// and the tools made around them, write "BIG4" over the very same layout.
// An archive keeps the magic it was read with; a new one is "BIGF".
enum class BigMagic : uint8_t { Bigf, Big4 };
inline constexpr size_t kBigMagicSize = 4;
inline constexpr char kBigfMagic[kBigMagicSize] = {'B', 'I', 'G', 'F'};
inline constexpr char kBig4Magic[kBigMagicSize] = {'B', 'I', 'G', '4'};

// The four bytes of `magic`; also its name ("BIGF", "BIG4") when shown.
inline const char* BigMagicBytes(BigMagic magic) { return magic == BigMagic::Big4 ? kBig4Magic : kBigfMagic; }

// The magic the four bytes at `first` spell; none for any other four bytes,
// letter case included.
inline std::optional<BigMagic> BigMagicOf(const uint8_t* first)
{
    if (std::memcmp(first, kBigfMagic, kBigMagicSize) == 0)
        return BigMagic::Bigf;
    if (std::memcmp(first, kBig4Magic, kBigMagicSize) == 0)
        return BigMagic::Big4;
    return std::nullopt;
}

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
