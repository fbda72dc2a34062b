// The rebuild of the game's file index (layout in FileIndex.h): a counting
// pass over the archives' headers, then an entry pass that writes one record
// per entry.

#include "gameindex/FileIndex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "archive/BigArchive.h"
#include "archive/BigDirectory.h"
#include "archive/BigLayout.h"
#include "archive/ByteOrder.h"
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

// Threads that walk a batch's streams; the main one is one of them.
unsigned WalkThreads()
{
    return std::max(1u, std::min(4u, os::ProcessorCount()));
}

// The streamed read of one archive. The directory gives each entry's place;
// two bytes tell whether it is RefPack, and only then is the rest of it read.
// RefPack entries are gathered into a batch of at most the archive's largest
// entry (4 MiB at most, or the one entry alone when it is larger), so that
// memory stays at one entry's worth; a batch's streams are walked on worker
// threads (their commands only, which gives the decoder's size and warning
// without its output), and then the batch's records and warnings go out on
// this thread in directory order, exactly as one-by-one decoding gives them.
template <class Sink>
class StreamedArchivePass {
public:
    StreamedArchivePass(const os::InputFile& file, const BigDirectory& directory, uint8_t archiveNumber, Sink& sink)
        : file_(file), directory_(directory), archiveNumber_(archiveNumber), sink_(sink)
    {
        uint32_t largest = 0;
        for (const BigDirectoryEntry& entry : directory.entries)
            largest = std::max(largest, entry.size);
        budget_ = std::min<size_t>(largest, kMaxBatchBytes);
    }

    void Run()
    {
        for (size_t j = 0; j < directory_.entries.size(); ++j) {
            try {
                Gather(j);
            } catch (...) {
                // What came before the failing read goes out first, as it
                // would have one entry at a time.
                Flush();
                throw;
            }
        }
        Flush();
    }

private:
    static constexpr size_t kMaxBatchBytes = size_t{4} << 20;

    struct Pending {
        IndexRecord record;
        bool compressed = false;
        size_t at = 0;  // the stream's place in the batch
        size_t length = 0;
        size_t reached = 0;
        bool fixedSize = false;
    };

    void Gather(size_t j)
    {
        const BigDirectoryEntry& entry = directory_.entries[j];
        uint8_t firstTwo[2];
        const size_t available = entry.size < 2 ? entry.size : 2;
        if (available != 0)
            file_.ReadAt(static_cast<uint64_t>(entry.offset), firstTwo, available);
        Pending p;
        p.record = MakeIndexRecordWith(entry.name, entry.size, firstTwo, 0, static_cast<uint32_t>(j),
                                       archiveNumber_, [](const uint8_t*, int32_t) { return 0u; });
        if (LooksLikeRefPack(firstTwo, available)) {
            if (used_ != 0 && used_ + entry.size > budget_)
                Flush();
            if (used_ + entry.size > capacity_) {
                // Only ever the first entry of a batch: the budget, or one
                // entry larger than it. Not cleared: every byte is read in.
                capacity_ = std::max<size_t>(budget_, entry.size);
                batch_.reset(new uint8_t[capacity_]);
            }
            p.compressed = true;
            p.fixedSize = entry.name.rfind(kFixedSizeModelPrefix, 0) == 0;
            p.at = used_;
            p.length = entry.size;
            file_.ReadAt(static_cast<uint64_t>(entry.offset), batch_.get() + p.at, entry.size);
            used_ += entry.size;
        }
        pending_.push_back(std::move(p));
    }

    void Walk(Pending& p)
    {
        const uint8_t* stream = batch_.get() + p.at;
        // The length the game's call takes is signed; see MakeIndexRecordWith.
        const size_t length = std::min<size_t>(p.length, INT32_MAX);
        const RefPackHeader header = ReadRefPackHeader(stream, length);
        p.reached = RefPackMeasure({stream, length}, header.declaredSize).reached;
        p.record.compressed = true;
        p.record.size = header.declaredSize;
    }

    void Flush()
    {
        std::vector<Pending*> streams;
        for (Pending& p : pending_)
            if (p.compressed)
                streams.push_back(&p);
        const unsigned threads = streams.size() < 2 ? 1 : std::min<unsigned>(WalkThreads(), streams.size());
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t k = next++; k < streams.size(); k = next++)
                Walk(*streams[k]);
        };
        os::RunOnThreads(threads, work);

        uint8_t record[kIndexRecordSize];
        for (Pending& p : pending_) {
            if (p.compressed) {
                RefPackWarnOfLength(p.reached, p.record.size);
                if (p.fixedSize)
                    p.record.size = kFixedSizeModelSize;
            }
            StoreIndexRecord(p.record, record);
            sink_.Write(record, sizeof record);
        }
        pending_.clear();
        used_ = 0;
    }

    const os::InputFile& file_;
    const BigDirectory& directory_;
    uint8_t archiveNumber_;
    Sink& sink_;
    size_t budget_ = 0;
    std::unique_ptr<uint8_t[]> batch_;
    size_t capacity_ = 0;
    size_t used_ = 0;
    std::vector<Pending> pending_;
};

struct MemorySink {
    std::vector<uint8_t>& bytes;
    void Write(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

// Writes the whole index to `sink` (anything with Write(data, size)), over
// the archive `archivePath(number)` names for each number (empty: none).
// The records of an archive that `cache` holds are taken from there.
template <class Sink>
void WriteFileIndex(const std::function<std::string(int number)>& archivePath, IndexReadMode mode, Sink& sink,
                    IndexRecordCache* cache = nullptr)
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

    // Entry pass, one archive at a time. Each archive must hold exactly the
    // entries its header counted, so that N is always the number of records
    // that follow it.
    uint8_t record[kIndexRecordSize];
    for (int number = kFirstIndexedArchive; number <= kLastIndexedArchive; ++number) {
        if (!present[number])
            continue;
        const std::string path = archivePath(number);
        const auto archiveNumber = static_cast<uint8_t>(number);
        if (mode == IndexReadMode::WholeArchive) {
            const BigArchive archive = BigArchive::Open(path);
            if (static_cast<uint32_t>(archive.EntryCount()) != counted[number])
                ThrowCountChanged(path, counted[number], static_cast<size_t>(archive.EntryCount()));
            for (int32_t j = 0; j < archive.EntryCount(); ++j) {
                const BigEntry& entry = archive.GetEntry(j);
                StoreIndexRecord(MakeIndexRecord(entry.name, entry.size, entry.data.data(), entry.data.size(),
                                                 static_cast<uint32_t>(j), archiveNumber),
                                 record);
                sink.Write(record, sizeof record);
            }
        } else {
            const std::vector<uint8_t>* cached = cache ? cache->Find(path) : nullptr;
            if (cached && cached->size() == uint64_t{counted[number]} * kIndexRecordSize) {
                sink.Write(cached->data(), cached->size());
                continue;
            }
            const os::InputFile file(path);
            const BigDirectory directory = ReadBigDirectory(file);
            if (directory.entries.size() != counted[number])
                ThrowCountChanged(path, counted[number], directory.entries.size());
            if (!cache) {
                StreamedArchivePass<Sink>(file, directory, archiveNumber, sink).Run();
                continue;
            }
            std::vector<uint8_t> records;
            MemorySink memory{records};
            StreamedArchivePass<MemorySink>(file, directory, archiveNumber, memory).Run();
            sink.Write(records.data(), records.size());
            cache->Keep(path, std::move(records));
        }
    }
    sink.Write(kMarker, sizeof kMarker);
}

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

std::vector<uint8_t> BuildFileIndex(const std::string& dataFolder, IndexReadMode mode)
{
    return BuildFileIndexOf([&](int number) { return IndexedArchivePath(dataFolder, number); }, mode);
}

std::vector<uint8_t> BuildFileIndexOf(const std::function<std::string(int number)>& archivePath, IndexReadMode mode,
                                      IndexRecordCache* cache)
{
    std::vector<uint8_t> bytes;
    MemorySink sink{bytes};
    WriteFileIndex(archivePath, mode, sink, cache);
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
    WriteFileIndex([&](int number) { return IndexedArchivePath(dataFolder, number); }, IndexReadMode::Streamed,
                   file);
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
