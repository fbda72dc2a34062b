// The streamed entry pass (FileIndexPipeline.h): reading ahead, walking and
// writing shared by a fixed set of threads started once for the whole pass.

#include "gameindex/FileIndexPipeline.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <exception>
#include <span>

#include "gameindex/EntryKey.h"
#include "gameindex/FileIndex.h"
#include "gameindex/RefPack.h"
#include "os/Parallel.h"

namespace {

// Bytes between two entries that a read takes with them rather than being
// split in two.
constexpr uint64_t kReadThroughGap = 4096;

// What the pass knows of one entry, from its reading to its record.
struct EntrySlot {
    uint8_t head[2] = {};  // its first bytes, when it is not read whole
    bool whole = false;    // all its bytes are in its read's buffer, at `at`
    bool refPack = false;
    size_t at = 0;
    uint32_t declared = 0;  // a RefPack stream's declared size, and the count
    size_t reached = 0;     // its commands reach
    uint8_t record[kIndexRecordSize] = {};
};

struct OpenArchive {
    uint8_t number = 0;
    std::unique_ptr<IndexedArchive> archive;
    std::vector<EntrySlot> slots;
};

// One file range read with one call, into the buffer at `at`.
struct Run {
    uint64_t offset = 0;
    size_t at = 0;
    size_t length = 0;
};

// A stretch of one archive's entries read together: what is read, walked
// and written as one.
struct Stretch {
    OpenArchive* archive = nullptr;  // none for an archive that could not be opened
    size_t first = 0, last = 0;      // its entries [first, last)
    uint8_t* bytes = nullptr;  // in the window, or in `alone`
    size_t capacity = 0;
    std::unique_ptr<uint8_t[]> alone;  // one entry larger than the window
    bool lastOfArchive = false;
    bool walked = false;
    std::exception_ptr failure;  // met right after its last entry
};

// The entries the next read covers, found from the directory and the first
// bytes of the large entries.
struct ReadPlan {
    bool ready = false;
    size_t first = 0, last = 0;
    size_t capacity = 0;  // the bytes it reads; 0: only large entries' first bytes
    std::vector<Run> runs;
    std::exception_ptr failure;  // reading the first bytes of entry `last`
};

// The read-ahead window: one buffer that the reads take in turn and give
// back in the same order (they are written in order), used as a ring.
class ReadWindow {
public:
    bool Fits(size_t count) const { return Place(count) != kNowhere; }

    // `count` bytes (Fits(count) must hold), the newest taken.
    uint8_t* Take(size_t count)
    {
        if (!buffer_)
            buffer_.reset(new uint8_t[kPipelineWindowBytes]);  // every byte used is read in
        const size_t at = Place(count);
        taken_.push_back({at, count});
        return buffer_.get() + at;
    }

    void GiveBackOldest() { taken_.pop_front(); }

private:
    static constexpr size_t kNowhere = SIZE_MAX;
    struct Taken {
        size_t at, count;
    };

    size_t Place(size_t count) const
    {
        if (count > kPipelineWindowBytes)
            return kNowhere;
        if (taken_.empty())
            return 0;
        const size_t oldest = taken_.front().at;
        const size_t end = taken_.back().at + taken_.back().count;
        if (taken_.back().at >= oldest) {
            // In one piece: room after it, else before it.
            if (kPipelineWindowBytes - end >= count)
                return end;
            return oldest >= count ? 0 : kNowhere;
        }
        return oldest - end >= count ? end : kNowhere;  // wrapped round
    }

    std::unique_ptr<uint8_t[]> buffer_;
    std::deque<Taken> taken_;
};

// Every failure a thread of the pass meets is a std::exception (a
// FileError of a read or an open, bad_alloc of a buffer): each is caught
// where it happens and carried to the thread that reports it, in order.
class Pipeline {
public:
    Pipeline(const std::vector<ArchiveToIndex>& archives, const std::function<void(const uint8_t*, size_t)>& write)
        : archives_(archives), write_(write)
    {
    }

    // Each thread's loop: the first job that is ready, until none is left.
    void Work()
    {
        os::SharedLock::Hold hold(lock_);
        for (;;) {
            if (failed_ || (readAll_ && !reading_ && stretches_.empty()))
                return;
            if (!writing_ && !stretches_.empty() && stretches_.front().walked)
                WriteWalked();
            else if (CanRead())
                ReadNext();
            else if (nextWalk_ < stretches_.size())
                WalkNext();
            else
                lock_.Wait();
        }
    }

    std::exception_ptr Failure() const { return failure_; }

private:
    // --- jobs, each entered and left holding the lock ---------------------

    bool CanRead() const
    {
        if (reading_ || readAll_ || failed_)
            return false;
        if (!current_)
            return openArchives_ < 2;  // the one being written and the next
        return WindowAllows(plan_.ready ? plan_.capacity : kPipelineReadBytes);
    }

    // Whether a read of `capacity` bytes may start now: room in the window,
    // or for an entry larger than the window, no other such entry held.
    bool WindowAllows(size_t capacity) const
    {
        if (capacity == 0)
            return true;
        return capacity <= kPipelineWindowBytes ? window_.Fits(capacity) : !holdingAlone_;
    }

    void ReadNext()
    {
        reading_ = true;
        if (!current_)
            OpenNext();
        else
            ReadStretch();
        reading_ = false;
        lock_.WakeAll();
    }

    void OpenNext()
    {
        if (nextArchive_ == archives_.size()) {
            readAll_ = true;
            return;
        }
        const ArchiveToIndex& next = archives_[nextArchive_++];
        auto opened = std::make_unique<OpenArchive>();
        opened->number = next.number;
        std::exception_ptr failure;
        {
            os::SharedLock::Release release(lock_);
            try {
                opened->archive = next.open();
                opened->slots.resize(opened->archive->Directory().entries.size());
            } catch (const std::exception&) {
                failure = std::current_exception();
            }
        }
        Stretch stretch;
        if (failure) {
            stretch.failure = failure;
            readAll_ = true;
        } else {
            current_ = opened.get();
            nextEntry_ = 0;
            probed_ = SIZE_MAX;
            open_.push_back(std::move(opened));
            ++openArchives_;
            if (current_->slots.empty()) {
                // Nothing to read: a stretch of no entries ends it in turn.
                stretch.archive = current_;
                stretch.lastOfArchive = true;
                current_ = nullptr;
            }
        }
        if (failure || stretch.lastOfArchive)
            stretches_.push_back(std::move(stretch));
    }

    void ReadStretch()
    {
        OpenArchive& archive = *current_;
        if (!plan_.ready) {
            os::SharedLock::Release release(lock_);
            Plan(archive, nextEntry_);
        }
        const size_t capacity = plan_.capacity;
        if (!WindowAllows(capacity))
            return;  // the plan waits for room

        Stretch stretch;
        stretch.archive = &archive;
        stretch.capacity = capacity;
        std::exception_ptr noMemory;
        try {
            if (capacity != 0 && capacity <= kPipelineWindowBytes)
                stretch.bytes = window_.Take(capacity);
        } catch (const std::exception&) {
            noMemory = std::current_exception();
        }
        {
            os::SharedLock::Release release(lock_);
            try {
                if (capacity > kPipelineWindowBytes) {
                    stretch.alone.reset(new uint8_t[capacity]);  // every byte used is read in
                    stretch.bytes = stretch.alone.get();
                }
            } catch (const std::exception&) {
                noMemory = std::current_exception();
            }
            if (!noMemory)
                ReadPlanned(archive, stretch.bytes);
        }
        if (noMemory) {
            // The failure comes at the first entry that needed the buffer.
            size_t j = plan_.first;
            while (j < plan_.last && !archive.slots[j].whole)
                ++j;
            plan_.last = j;
            plan_.failure = noMemory;
        }
        holdingAlone_ = holdingAlone_ || stretch.alone;
        stretch.first = plan_.first;
        stretch.last = plan_.last;
        stretch.failure = plan_.failure;
        nextEntry_ = plan_.last;
        if (stretch.failure) {
            readAll_ = true;
        } else if (nextEntry_ == archive.slots.size()) {
            stretch.lastOfArchive = true;
            current_ = nullptr;
        }
        plan_.ready = false;
        stretches_.push_back(std::move(stretch));
    }

    // Walks the next stretch, and the one after it when it is read too:
    // their streams walked together keep both of the walk's lanes busy
    // where one stretch's last (or only, large) stream would walk alone.
    void WalkNext()
    {
        Stretch* taken[2] = {&stretches_[nextWalk_++], nullptr};
        size_t count = 1;
        if (nextWalk_ < stretches_.size())
            taken[count++] = &stretches_[nextWalk_++];
        {
            os::SharedLock::Release release(lock_);
            try {
                Walk({taken, count});
            } catch (const std::exception&) {
                // Nothing in a walk throws; should it, the pass still ends
                // with a failure rather than with the process.
                for (size_t k = 0; k < count; ++k) {
                    taken[k]->failure = std::current_exception();
                    taken[k]->last = taken[k]->first;
                }
            }
        }
        for (size_t k = 0; k < count; ++k)
            taken[k]->walked = true;
        if (taken[0] == &stretches_.front())
            lock_.WakeAll();
    }

    void WriteWalked()
    {
        writing_ = true;
        while (!failed_ && !stretches_.empty() && stretches_.front().walked) {
            Stretch& stretch = stretches_.front();
            std::exception_ptr failure;
            {
                os::SharedLock::Release release(lock_);
                try {
                    Write(stretch);
                } catch (const std::exception&) {
                    failure = std::current_exception();
                }
            }
            if (!failure)
                failure = stretch.failure;
            if (failure) {
                failed_ = true;
                failure_ = failure;
                break;
            }
            Retire();
            lock_.WakeAll();  // room in the window
        }
        writing_ = false;
        lock_.WakeAll();
    }

    // The front stretch is written: its buffer and, at its archive's end,
    // the archive go.
    void Retire()
    {
        Stretch& stretch = stretches_.front();
        if (stretch.alone)
            holdingAlone_ = false;
        else if (stretch.capacity != 0 && stretch.bytes)
            window_.GiveBackOldest();
        if (stretch.lastOfArchive) {
            open_.pop_front();
            --openArchives_;
        }
        stretches_.pop_front();
        --nextWalk_;
    }

    // --- the work itself, without the lock ------------------------------

    // Which entries the next read covers and where each one's bytes go:
    // entries in file order are read in runs that span them; a large entry
    // has its first two bytes read first, and is read whole only when they
    // say RefPack.
    void Plan(OpenArchive& archive, size_t first)
    {
        ReadPlan& plan = plan_;
        plan.ready = true;
        plan.first = first;
        plan.runs.clear();
        plan.failure = nullptr;
        const std::vector<BigDirectoryEntry>& entries = archive.archive->Directory().entries;
        size_t used = 0;
        size_t limit = kPipelineReadBytes;
        size_t j = first;
        for (; j < entries.size(); ++j) {
            const BigDirectoryEntry& entry = entries[j];
            EntrySlot& slot = archive.slots[j];
            slot.whole = false;
            if (entry.size == 0)
                continue;
            const auto offset = static_cast<uint64_t>(entry.offset);
            if (!plan.runs.empty()) {
                // Bytes this read takes already (entries may share bytes).
                const Run& run = plan.runs.back();
                if (offset >= run.offset && offset + entry.size <= run.offset + run.length) {
                    slot.whole = true;
                    slot.at = run.at + static_cast<size_t>(offset - run.offset);
                    continue;
                }
            }
            if (entry.size > kPipelineSmallEntryBytes) {
                if (probed_ != j) {
                    try {
                        archive.archive->ReadAt(offset, slot.head, 2);
                    } catch (const std::exception&) {
                        plan.failure = std::current_exception();
                        break;
                    }
                }
                probed_ = SIZE_MAX;
                if (!LooksLikeRefPack(slot.head, 2))
                    continue;  // plain: its first two bytes are all it needs
            }
            if (!plan.runs.empty()) {
                Run& run = plan.runs.back();
                const uint64_t end = run.offset + run.length;
                if (offset >= end && offset - end <= kReadThroughGap &&
                    used + (offset - end) + entry.size <= limit) {
                    slot.whole = true;
                    slot.at = used + static_cast<size_t>(offset - end);
                    run.length += static_cast<size_t>(offset - end) + entry.size;
                    used = run.at + run.length;
                    continue;
                }
            }
            if (used + entry.size > limit) {
                if (used != 0) {
                    if (entry.size > kPipelineSmallEntryBytes)
                        probed_ = j;  // its first bytes stay in its slot for the next read
                    break;
                }
                limit = entry.size;  // an entry larger than a read, alone
            }
            plan.runs.push_back({offset, used, entry.size});
            slot.whole = true;
            slot.at = used;
            used += entry.size;
        }
        plan.last = j;
        plan.capacity = used;
    }

    void ReadPlanned(OpenArchive& archive, uint8_t* bytes)
    {
        try {
            for (const Run& run : plan_.runs)
                archive.archive->ReadAt(run.offset, bytes + run.at, run.length);
        } catch (const std::exception&) {
            ReadEntryByEntry(archive, bytes);
        }
    }

    // After a failed read: the plan's entries read as one at a time would
    // (two bytes, then the rest of a RefPack entry), so that the failure is
    // the first one that reading meets.
    void ReadEntryByEntry(OpenArchive& archive, uint8_t* bytes)
    {
        const std::vector<BigDirectoryEntry>& entries = archive.archive->Directory().entries;
        for (size_t j = plan_.first; j < plan_.last; ++j) {
            const BigDirectoryEntry& entry = entries[j];
            EntrySlot& slot = archive.slots[j];
            if (entry.size == 0)
                continue;
            const auto offset = static_cast<uint64_t>(entry.offset);
            try {
                const size_t available = entry.size < 2 ? entry.size : 2;
                archive.archive->ReadAt(offset, slot.head, available);
                if (!LooksLikeRefPack(slot.head, available)) {
                    slot.whole = false;
                    continue;
                }
                if (!slot.whole) {
                    // It changed since its first bytes were read and has no
                    // room here: the next read starts with it.
                    plan_.last = j;
                    plan_.failure = nullptr;
                    return;
                }
                archive.archive->ReadAt(offset, bytes + slot.at, entry.size);
            } catch (const std::exception&) {
                plan_.last = j;
                plan_.failure = std::current_exception();
                return;
            }
        }
    }

    // The records of the stretches' entries; a RefPack stream's commands
    // are walked for the size and warning the decoder would give, all of
    // the streams in one call, which walks them two at a time, largest
    // first so that the two lanes end together.
    static void Walk(std::span<Stretch* const> stretches)
    {
        std::vector<RefPackMeasureJob> walks;
        std::vector<size_t*> reached;  // where each of them goes
        for (Stretch* stretch : stretches)
            Record(*stretch, walks, reached);
        std::vector<size_t> order(walks.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return walks[a].input.size() > walks[b].input.size(); });
        std::vector<RefPackMeasureJob> ordered;
        ordered.reserve(walks.size());
        for (size_t k : order)
            ordered.push_back(walks[k]);
        RefPackMeasureEach(ordered);
        for (size_t k = 0; k < order.size(); ++k)
            *reached[order[k]] = ordered[k].result.reached;
    }

    // The records of a stretch's entries, and a walk for each RefPack one.
    static void Record(Stretch& stretch, std::vector<RefPackMeasureJob>& walks, std::vector<size_t*>& reached)
    {
        if (!stretch.archive)
            return;
        OpenArchive& archive = *stretch.archive;
        const std::vector<BigDirectoryEntry>& entries = archive.archive->Directory().entries;
        for (size_t j = stretch.first; j < stretch.last; ++j) {
            const BigDirectoryEntry& entry = entries[j];
            EntrySlot& slot = archive.slots[j];
            // A RefPack entry is always whole: its first bytes decide both.
            const uint8_t* bytes = slot.whole ? stretch.bytes + slot.at : slot.head;
            IndexRecord record;
            record.key = MakeEntryKey(entry.name);
            record.entryIndex = static_cast<uint32_t>(j);
            record.archiveNumber = archive.number;
            record.size = entry.size;
            slot.refPack = LooksLikeRefPack(bytes, entry.size < 2 ? entry.size : 2);
            if (slot.refPack) {
                // The length the game's call takes is signed; a stream never
                // needs more than that much input for its 16 MiB of output.
                const size_t length = std::min<size_t>(entry.size, INT32_MAX);
                const RefPackHeader header = ReadRefPackHeader(bytes, length);
                slot.declared = header.declaredSize;
                walks.push_back({{bytes, length}, header.declaredSize, {}});
                reached.push_back(&slot.reached);
                record.compressed = true;
                record.size = entry.name.rfind(kFixedSizeModelPrefix, 0) == 0 ? kFixedSizeModelSize
                                                                               : header.declaredSize;
            }
            StoreIndexRecord(record, slot.record);
        }
    }

    void Write(const Stretch& stretch) const
    {
        if (!stretch.archive)
            return;
        for (size_t j = stretch.first; j < stretch.last; ++j) {
            const EntrySlot& slot = stretch.archive->slots[j];
            if (slot.refPack)
                RefPackWarnOfLength(slot.reached, slot.declared);
            write_(slot.record, sizeof slot.record);
        }
    }

    const std::vector<ArchiveToIndex>& archives_;
    const std::function<void(const uint8_t*, size_t)>& write_;

    os::SharedLock lock_;
    // Under the lock:
    std::deque<Stretch> stretches_;  // read and not yet written, in order
    size_t nextWalk_ = 0;            // the first of them no thread has taken to walk
    std::deque<std::unique_ptr<OpenArchive>> open_;
    size_t openArchives_ = 0;
    ReadWindow window_;        // the stretches' bytes, read and not yet written
    bool holdingAlone_ = false;  // a stretch of one entry larger than the window
    bool reading_ = false, writing_ = false;
    bool readAll_ = false;
    bool failed_ = false;
    std::exception_ptr failure_;
    // The reading thread's own, handed on under the lock:
    size_t nextArchive_ = 0;
    OpenArchive* current_ = nullptr;
    size_t nextEntry_ = 0;
    ReadPlan plan_;
    size_t probed_ = SIZE_MAX;  // the entry whose first bytes are in its slot already
};

}  // namespace

void WriteIndexEntries(const std::vector<ArchiveToIndex>& archives, unsigned threads,
                       const std::function<void(const uint8_t*, size_t)>& write)
{
    Pipeline pipeline(archives, write);
    os::RunOnThreads(std::max(1u, threads), [&] { pipeline.Work(); });
    if (pipeline.Failure())
        std::rethrow_exception(pipeline.Failure());
}
