/*
 * Hands out entries' bytes on demand from one of two sources: Open keeps a file open, Over borrows
 * an archive in memory. Both fill the same entry list, and ReadPart picks the source by whether
 * archive_ is set. Callers pass an index from 0 to EntryCount() - 1.
 */
#include "archive/BigReader.h"

#include <algorithm>

#include "archive/StreamedBigArchive.h"
#include "os/File.h"

BigReader BigReader::Open(const std::string& path)
{
    BigReader reader;
    reader.path_ = path;
    reader.file_ = std::make_unique<os::InputFile>(path);
    reader.entries_ = ReadBigDirectory(*reader.file_).entries;
    return reader;
}

BigReader BigReader::Over(const BigArchive& archive)
{
    BigReader reader;
    reader.path_ = archive.Path();
    reader.archive_ = &archive;
    reader.entries_.reserve(static_cast<size_t>(archive.EntryCount()));
    for (int32_t i = 0; i < archive.EntryCount(); ++i) {
        const BigEntry& e = archive.GetEntry(i);
        // Copies name, offset and size as they are now; the bytes are still fetched from the
        // archive at each read.
        reader.entries_.push_back({e.name, e.offset, e.size});
    }
    return reader;
}

// Defaulted here because destroying file_ needs the complete os::InputFile, which the header only
// forward-declares.
BigReader::BigReader(BigReader&&) noexcept = default;
BigReader& BigReader::operator=(BigReader&&) noexcept = default;
BigReader::~BigReader() = default;

std::vector<uint8_t> BigReader::Read(int32_t index) const { return ReadPart(index, Entry(index).size); }

std::vector<uint8_t> BigReader::ReadStart(int32_t index, size_t count) const
{
    // Clamped so that a file read stops at the entry's end: 64 bytes asked of a 10-byte entry give
    // 10.
    return ReadPart(index, std::min<size_t>(count, Entry(index).size));
}

void BigReader::WriteEntryTo(int32_t index, const std::string& path) const
{
    os::ReplacementFile out(path);
    const BigDirectoryEntry& entry = Entry(index);
    // An archive in memory must take this branch whatever the entry's size, since file_ is null
    // then.
    if (archive_ || entry.size <= kStreamChunkSize) {
        const std::vector<uint8_t> bytes = Read(index);
        out.Write(bytes.data(), bytes.size());
    } else {
        std::unique_ptr<uint8_t[]> chunk(new uint8_t[kStreamChunkSize]);
        for (uint64_t at = 0; at < entry.size;) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(entry.size - at, kStreamChunkSize));
            file_->ReadAt(static_cast<uint64_t>(entry.offset) + at, chunk.get(), take);
            out.Write(chunk.get(), take);
            at += take;
        }
    }
    // A failed read or write throws before this point, so a partial entry is never committed.
    out.Commit();
}

std::vector<uint8_t> BigReader::ReadPart(int32_t index, size_t count) const
{
    if (archive_) {
        const std::vector<uint8_t>& data = archive_->GetEntry(index).data;
        return std::vector<uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(count, data.size())));
    }
    std::vector<uint8_t> bytes(count);
    if (count > 0)
        file_->ReadAt(static_cast<uint64_t>(Entry(index).offset), bytes.data(), count);
    return bytes;
}
