// The rebuild of the game's file index (layout in FileIndex.h): a counting
// pass over the archives' headers, then an entry pass that writes one record
// per entry.

#include "gameindex/FileIndex.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "archive/BigArchive.h"
#include "archive/BigDirectory.h"
#include "archive/BigLayout.h"
#include "archive/ByteOrder.h"
#include "gameindex/FileIndexPipeline.h"
#include "gameindex/RefPack.h"
#include "os/File.h"
#include "os/Parallel.h"

namespace {

constexpr uint8_t kIndexMagic[4] = {'B', 'F', 'A', 'T'};
constexpr uint8_t kIndexFixedBytes[4] = {0x62, 0x2C, 0x02, 0x00};
constexpr uint8_t kMarker[4] = {0xFF, 0xFF, 0xFF, 0xFF};
constexpr size_t kSlotTableOffset = 12;
constexpr size_t kCountOffset = 1604;

std::array<uint8_t, kIndexHeaderSize> IndexHeader(uint32_t count)
{
    std::array<uint8_t, kIndexHeaderSize> header{};
    std::memcpy(&header[0], kIndexMagic, 4);
    std::memcpy(&header[4], kIndexFixedBytes, 4);
    StoreLE32(&header[8], kIndexSlotCount);
    for (size_t slot = 0; slot < kIndexSlotCount; ++slot) {
        const std::string name = IndexedArchiveName(static_cast<int>(slot));
        std::memcpy(&header[kSlotTableOffset + slot * kIndexSlotSize], name.data(), name.size());
    }
    std::memcpy(&header[kSlotTableOffset + kIndexSlotCount * kIndexSlotSize], kMarker, 4);
    StoreLE32(&header[1600], kIndexRecordSize);
    StoreLE32(&header[kCountOffset], count);
    return header;
}

// The entry count in an archive's header: 4 big-endian bytes at offset 8.
uint32_t HeaderEntryCount(const std::string& path)
{
    const os::InputFile file(path);
    if (file.Size() < kBigEntryCountOffset + 4) {
        // Let the reader say what is wrong in its own words ("Bad ID", or
        // where the file ends).
        ReadBigDirectory(file);
        throw FormatError(path, "damaged BIG archive: too short to hold its entry count");
    }
    uint8_t count[4];
    file.ReadAt(kBigEntryCountOffset, count, sizeof count);
    return LoadBE32(count);
}

[[noreturn]] void ThrowCountChanged(const std::string& path, uint32_t counted, size_t found)
{
    throw FormatError(path, "the archive changed during the index rebuild: its header counted " +
                                std::to_string(counted) + " entries, its directory holds " +
                                std::to_string(found));
}

// `sizeOf(bytes, length)` gives a RefPack stream's declared size and writes
// its warning, if any.
template <class SizeOf>
IndexRecord MakeIndexRecordWith(const std::string& name, uint32_t storedSize, const uint8_t* bytes,
                                size_t available, uint32_t entryIndex, uint8_t archiveNumber, SizeOf sizeOf)
{
    IndexRecord record;
    record.key = MakeEntryKey(name);
    record.entryIndex = entryIndex;
    record.archiveNumber = archiveNumber;
    record.size = storedSize;
    if (LooksLikeRefPack(bytes, available)) {
        record.compressed = true;
        // The decoder takes a signed length; a stream never needs more than
        // that much input for its 16 MiB of output.
        const int32_t length = available > INT32_MAX ? INT32_MAX : static_cast<int32_t>(available);
        record.size = sizeOf(bytes, length);
        if (name.rfind(kFixedSizeModelPrefix, 0) == 0)
            record.size = kFixedSizeModelSize;
    }
    return record;
}

// An archive file for the streamed entry pass, its directory read and
// checked against the count its header gave.
class ArchiveFile : public IndexedArchive {
public:
    ArchiveFile(const std::string& path, uint32_t counted) : file_(path), directory_(ReadBigDirectory(file_))
    {
        if (directory_.entries.size() != counted)
            ThrowCountChanged(path, counted, directory_.entries.size());
    }
    const BigDirectory& Directory() const override { return directory_; }
    void ReadAt(uint64_t offset, void* buffer, size_t count) const override { file_.ReadAt(offset, buffer, count); }

private:
    os::InputFile file_;
    BigDirectory directory_;
};

// Writes the whole index to `sink` (anything with Write(data, size)).
template <class Sink>
void WriteFileIndex(const std::function<std::string(int number)>& archivePath, IndexReadMode mode, unsigned threads,
                    IndexRecordCache* cache, Sink& sink, const IndexProgress& progress = {})
{
    // Counting pass: the headers' counts, for N.
    std::array<uint32_t, kLastIndexedArchive + 1> counted{};
    std::array<bool, kLastIndexedArchive + 1> present{};
    uint32_t total = 0;
    for (int number = kFirstIndexedArchive; number <= kLastIndexedArchive; ++number) {
        const std::string path = archivePath(number);
        if (path.empty() || !os::FileExists(path))
            continue;
        present[number] = true;
        counted[number] = HeaderEntryCount(path);
        total += counted[number];  // modulo 2^32, like the game's own count
    }
    const auto header = IndexHeader(total);
    sink.Write(header.data(), header.size());
    uint64_t written = 0;
    const auto wrote = [&](uint64_t records) {
        written += records;
        if (progress)
            progress(written, total);
    };

    // Entry pass, one archive at a time. Each archive must hold exactly the
    // entries its header counted, so that N is always the number of records
    // that follow it.
    if (mode == IndexReadMode::Streamed) {
        const unsigned walkers = threads == 0 ? os::ProcessorCount() : threads;
        const auto toIndex = [&](int number) {
            const std::string path = archivePath(number);
            const uint32_t count = counted[number];
            return ArchiveToIndex{static_cast<uint8_t>(number),
                                  [path, count] { return std::make_unique<ArchiveFile>(path, count); }};
        };
        if (!cache) {
            // All archives in one pipeline, so that the next is read while
            // the last is walked; for a caller who follows the progress, in
            // two, split where half the records are written, so that it
            // hears of that half on its own thread.
            std::vector<ArchiveToIndex> first, second;
            uint64_t firstRecords = 0, secondRecords = 0;
            for (int number = kFirstIndexedArchive; number <= kLastIndexedArchive; ++number) {
                if (!present[number])
                    continue;
                if (!progress || 2 * firstRecords < total) {
                    first.push_back(toIndex(number));
                    firstRecords += counted[number];
                } else {
                    second.push_back(toIndex(number));
                    secondRecords += counted[number];
                }
            }
            const auto write = [&sink](const uint8_t* data, size_t size) { sink.Write(data, size); };
            WriteIndexEntries(first, walkers, write);
            wrote(firstRecords);
            if (!second.empty()) {
                WriteIndexEntries(second, walkers, write);
                wrote(secondRecords);
            }
        } else {
            // Archive by archive: those the cache holds (as many records as
            // their header counts) go out as kept, the others are read.
            for (int number = kFirstIndexedArchive; number <= kLastIndexedArchive; ++number) {
                if (!present[number])
                    continue;
                const std::string path = archivePath(number);
                const std::vector<uint8_t>* kept = cache->Find(path);
                if (!kept || kept->size() != size_t{counted[number]} * kIndexRecordSize) {
                    std::vector<uint8_t> records;
                    WriteIndexEntries({toIndex(number)}, walkers, [&records](const uint8_t* data, size_t size) {
                        records.insert(records.end(), data, data + size);
                    });
                    cache->Keep(path, std::move(records));
                    kept = cache->Find(path);
                }
                sink.Write(kept->data(), kept->size());
                wrote(counted[number]);
            }
        }
        sink.Write(kMarker, sizeof kMarker);
        return;
    }
    uint8_t record[kIndexRecordSize];
    for (int number = kFirstIndexedArchive; number <= kLastIndexedArchive; ++number) {
        if (!present[number])
            continue;
        const std::string path = archivePath(number);
        const BigArchive archive = BigArchive::Open(path);
        if (static_cast<uint32_t>(archive.EntryCount()) != counted[number])
            ThrowCountChanged(path, counted[number], static_cast<size_t>(archive.EntryCount()));
        for (int32_t j = 0; j < archive.EntryCount(); ++j) {
            const BigEntry& entry = archive.GetEntry(j);
            StoreIndexRecord(MakeIndexRecord(entry.name, entry.size, entry.data.data(), entry.data.size(),
                                             static_cast<uint32_t>(j), static_cast<uint8_t>(number)),
                             record);
            sink.Write(record, sizeof record);
        }
        wrote(counted[number]);
    }
    sink.Write(kMarker, sizeof kMarker);
}

struct MemorySink {
    std::vector<uint8_t>& bytes;
    void Write(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

}  // namespace

std::string IndexedArchiveName(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "zdata_%2.2d.big", number);
    return name;
}

std::string IndexedArchivePath(const std::string& dataFolder, int number)
{
    return dataFolder + IndexedArchiveName(number);
}

void StoreIndexRecord(const IndexRecord& record, uint8_t* out)
{
    std::memset(out, 0, kIndexRecordSize);
    StoreLE32(out + 0, record.key.nameHash);
    out[4] = static_cast<uint8_t>(record.key.keyByte);
    StoreLE32(out + 8, record.entryIndex);
    StoreLE32(out + 12, record.size);
    out[16] = record.archiveNumber;
    out[17] = record.compressed ? 1 : 0;
}

IndexRecord LoadIndexRecord(const uint8_t* in)
{
    IndexRecord record;
    record.key.nameHash = LoadLE32(in + 0);
    record.key.keyByte = in[4];
    record.entryIndex = LoadLE32(in + 8);
    record.size = LoadLE32(in + 12);
    record.archiveNumber = in[16];
    record.compressed = in[17] != 0;
    return record;
}

IndexRecord MakeIndexRecord(const std::string& name, uint32_t storedSize, const uint8_t* bytes,
                            size_t available, uint32_t entryIndex, uint8_t archiveNumber)
{
    return MakeIndexRecordWith(name, storedSize, bytes, available, entryIndex, archiveNumber,
                               [](const uint8_t* stream, int32_t length) {
                                   int32_t size = length;
                                   RefPackDecompress(stream, size);  // only the size is needed
                                   return static_cast<uint32_t>(size);
                               });
}

std::vector<uint8_t> BuildFileIndex(const std::string& dataFolder, IndexReadMode mode, unsigned threads,
                                    const IndexProgress& progress)
{
    std::vector<uint8_t> bytes;
    MemorySink sink{bytes};
    WriteFileIndex([&](int number) { return IndexedArchivePath(dataFolder, number); }, mode, threads, nullptr, sink,
                   progress);
    return bytes;
}

std::vector<uint8_t> BuildFileIndexOf(const std::function<std::string(int number)>& archivePath, IndexReadMode mode,
                                      IndexRecordCache* cache, unsigned threads, const IndexProgress& progress)
{
    std::vector<uint8_t> bytes;
    MemorySink sink{bytes};
    WriteFileIndex(archivePath, mode, threads, mode == IndexReadMode::Streamed ? cache : nullptr, sink, progress);
    return bytes;
}

const std::vector<uint8_t>* IndexRecordCache::Find(const std::string& path) const
{
    const auto found = records_.find(path);
    return found == records_.end() ? nullptr : &found->second;
}

void IndexRecordCache::Keep(const std::string& path, std::vector<uint8_t> records)
{
    records_[path] = std::move(records);
}

void RebuildFileIndex(std::string indexPath, std::string dataFolder)
{
    os::ReplacementFile file(indexPath);
    WriteFileIndex([&](int number) { return IndexedArchivePath(dataFolder, number); }, IndexReadMode::Streamed, 0,
                   nullptr, file);
    file.Commit();
}

ParsedFileIndex ParseFileIndex(const std::vector<uint8_t>& bytes, const std::string& path)
{
    auto bad = [&](const std::string& what) { return FormatError(path, "not a game file index: " + what); };
    if (bytes.size() < kIndexEmptySize)
        throw bad("only " + std::to_string(bytes.size()) + " bytes, at least " + std::to_string(kIndexEmptySize) +
                  " needed");
    if (std::memcmp(bytes.data(), kIndexMagic, 4) != 0)
        throw bad("it does not start with \"BFAT\"");

    ParsedFileIndex index;
    std::memcpy(index.fixedBytes, &bytes[4], 4);
    index.slotCount = LoadLE32(&bytes[8]);
    if (index.slotCount != kIndexSlotCount)
        throw bad("its archive table has " + std::to_string(index.slotCount) + " slots, not 99");
    for (size_t slot = 0; slot < kIndexSlotCount; ++slot) {
        const char* name = reinterpret_cast<const char*>(&bytes[kSlotTableOffset + slot * kIndexSlotSize]);
        index.slotNames.emplace_back(name, strnlen(name, kIndexSlotSize));
    }
    if (std::memcmp(&bytes[kSlotTableOffset + kIndexSlotCount * kIndexSlotSize], kMarker, 4) != 0)
        throw bad("its archive table does not end in FF FF FF FF");
    index.recordSize = LoadLE32(&bytes[1600]);
    if (index.recordSize != kIndexRecordSize)
        throw bad("its records are " + std::to_string(index.recordSize) + " bytes, not 20");
    index.declaredCount = LoadLE32(&bytes[kCountOffset]);
    const uint64_t expected = kIndexEmptySize + uint64_t{kIndexRecordSize} * index.declaredCount;
    if (bytes.size() != expected)
        throw bad("it counts " + std::to_string(index.declaredCount) + " records, which makes " +
                  std::to_string(expected) + " bytes, but it has " + std::to_string(bytes.size()));
    if (std::memcmp(&bytes[bytes.size() - 4], kMarker, 4) != 0)
        throw bad("it does not end in FF FF FF FF");
    index.records.reserve(index.declaredCount);
    for (size_t k = 0; k < index.declaredCount; ++k)
        index.records.push_back(LoadIndexRecord(&bytes[kIndexHeaderSize + k * kIndexRecordSize]));
    return index;
}
