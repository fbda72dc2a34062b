// Writing a delta (layout in ArchiveDelta.h). The old archive is read once,
// from its first byte to its last, and hashed on the way; of the base only
// the runs that stand for an old entry are read, to compare them.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "archive/BigDirectory.h"
#include "archive/BigLayout.h"
#include "gameindex/FileIndex.h"
#include "history/ArchiveDelta.h"
#include "history/FileHash.h"
#include "os/File.h"

namespace {

constexpr size_t kChunk = size_t{1} << 20;

void StoreLE64(uint8_t* p, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool AllZero(const uint8_t* bytes, size_t count)
{
    return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

// Bytes of the old archive that may be found in the base: an old entry and
// the entry of the same name and size there.
struct Run {
    uint64_t old = 0, base = 0, length = 0;
};

// The runs, each old entry matched to the base entry of the same name in the
// same place among those of that name (the second "a" to the second "a"),
// in the old archive's order, overlaps cut away, within old bytes
// `from` .. the end.
std::vector<Run> CandidateRuns(const BigDirectory& old, const BigDirectory& base, uint64_t from)
{
    std::unordered_map<std::string, std::vector<size_t>> baseByName;
    for (size_t i = 0; i < base.entries.size(); ++i)
        baseByName[base.entries[i].name].push_back(i);
    std::unordered_map<std::string, size_t> taken;
    std::vector<Run> runs;
    for (const BigDirectoryEntry& entry : old.entries) {
        auto found = baseByName.find(entry.name);
        if (found == baseByName.end())
            continue;
        size_t& next = taken[entry.name];
        if (next >= found->second.size())
            continue;
        const BigDirectoryEntry& there = base.entries[found->second[next++]];
        if (there.size == entry.size && entry.size > 0)
            runs.push_back({static_cast<uint64_t>(entry.offset), static_cast<uint64_t>(there.offset), entry.size});
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.old < b.old; });
    // Entries may share bytes; each old byte is taken from one run, the
    // first that holds it.
    std::vector<Run> disjoint;
    uint64_t covered = from;
    for (Run run : runs) {
        const uint64_t end = run.old + run.length;
        if (end <= covered)
            continue;
        if (run.old < covered) {
            const uint64_t cut = covered - run.old;
            run.old += cut;
            run.base += cut;
            run.length -= cut;
        }
        disjoint.push_back(run);
        covered = end;
    }
    return disjoint;
}

class DeltaWriter {
public:
    // `boundaries`: where each old entry begins and ends, in order, so that
    // the bytes between entries are told apart from an entry's own.
    DeltaWriter(const os::InputFile& old, const os::InputFile& base, os::ReplacementFile& out,
                std::vector<uint64_t> boundaries)
        : old_(old), base_(base), out_(out), boundaries_(std::move(boundaries)), oldChunk_(new uint8_t[kChunk]),
          baseChunk_(new uint8_t[kChunk])
    {
    }

    // Old bytes `from` .. `to` kept verbatim (the header and directory).
    void Header(uint64_t to)
    {
        for (uint64_t at = 0; at < to;) {
            const size_t n = ReadOld(at, to);
            out_.Write(oldChunk_.get(), n);
            at += n;
        }
        headerLength_ = to;
    }

    // Old bytes that no base entry stands for: kept, unless they are zeros
    // (an entry's, or those between entries, taken apart).
    void Uncovered(uint64_t from, uint64_t to)
    {
        for (uint64_t at = from; at < to;) {
            auto boundary = std::upper_bound(boundaries_.begin(), boundaries_.end(), at);
            const uint64_t end = boundary == boundaries_.end() ? to : std::min(to, *boundary);
            const size_t n = ReadOld(at, end);
            KeepOrZeros(n);
            at += n;
        }
    }

    // Old bytes a base run may stand for: taken from the base where they are
    // the same, kept where not.
    void Covered(const Run& run)
    {
        for (uint64_t done = 0; done < run.length;) {
            const size_t n = ReadOld(run.old + done, run.old + run.length);
            base_.ReadAt(run.base + done, baseChunk_.get(), n);
            if (std::memcmp(oldChunk_.get(), baseChunk_.get(), n) == 0)
                Add(ArchiveDeltaPiece::Kind::FromBase, n, run.base + done);
            else
                KeepOrZeros(n);
            done += n;
        }
    }

    // The pieces and the footer after the kept bytes.
    void Finish(const std::string& baseHash)
    {
        std::vector<uint8_t> table(pieces_.size() * kArchiveDeltaPieceSize);
        for (size_t i = 0; i < pieces_.size(); ++i) {
            uint8_t* p = table.data() + i * kArchiveDeltaPieceSize;
            StoreLE64(p, static_cast<uint32_t>(pieces_[i].kind));  // and the 4 zero bytes after the kind
            StoreLE64(p + 8, pieces_[i].length);
            StoreLE64(p + 16, pieces_[i].baseOffset);
        }
        if (!table.empty())
            out_.Write(table.data(), table.size());
        uint8_t footer[kArchiveDeltaFooterSize] = {};
        uint8_t* at = footer;
        const auto hash = [&](uint64_t size, const std::string& text) {
            StoreLE64(at, size);
            std::memcpy(at + 8, text.data(), std::min<size_t>(text.size(), kArchiveDeltaHashField - 1));
            at += 8 + kArchiveDeltaHashField;
        };
        hash(old_.Size(), oldHash_.Text());
        hash(base_.Size(), baseHash);
        StoreLE64(at, headerLength_);
        StoreLE64(at + 8, keptLength_);
        StoreLE64(at + 16, pieces_.size());
        std::memcpy(at + 24, kArchiveDeltaEndMagic, sizeof kArchiveDeltaEndMagic);
        out_.Write(footer, sizeof footer);
    }

    std::string OldHash() const { return oldHash_.Text(); }

private:
    // The next old bytes from `at`, up to a chunk and never past `to`, in
    // oldChunk_ and into the hash: the old archive is read in order once.
    size_t ReadOld(uint64_t at, uint64_t to)
    {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, to - at));
        old_.ReadAt(at, oldChunk_.get(), n);
        oldHash_.Add(oldChunk_.get(), n);
        return n;
    }

    void KeepOrZeros(size_t n)
    {
        if (AllZero(oldChunk_.get(), n)) {
            Add(ArchiveDeltaPiece::Kind::Zeros, n, 0);
        } else {
            out_.Write(oldChunk_.get(), n);
            keptLength_ += n;
            Add(ArchiveDeltaPiece::Kind::Kept, n, 0);
        }
    }

    void Add(ArchiveDeltaPiece::Kind kind, uint64_t length, uint64_t baseOffset)
    {
        if (!pieces_.empty()) {
            ArchiveDeltaPiece& last = pieces_.back();
            if (last.kind == kind &&
                (kind != ArchiveDeltaPiece::Kind::FromBase || last.baseOffset + last.length == baseOffset)) {
                last.length += length;
                return;
            }
        }
        pieces_.push_back({kind, length, baseOffset});
    }

    const os::InputFile& old_;
    const os::InputFile& base_;
    os::ReplacementFile& out_;
    const std::vector<uint64_t> boundaries_;
    std::unique_ptr<uint8_t[]> oldChunk_, baseChunk_;  // filled before read: not cleared
    ContentHasher oldHash_;
    std::vector<ArchiveDeltaPiece> pieces_;
    uint64_t headerLength_ = 0, keptLength_ = 0;
};

// The delta of `old` over `base` at `deltaPath`: its first `headerLength`
// bytes verbatim, then each run (in order, apart) taken from the base where
// its bytes are the same there, and everything between kept. Returns the
// old file's hash.
std::string WriteDelta(const os::InputFile& old, const os::InputFile& base, const std::string& baseHash,
                       const std::string& deltaPath, uint64_t headerLength, const std::vector<Run>& runs,
                       std::vector<uint64_t> boundaries)
{
    os::ReplacementFile out(deltaPath);
    out.Write(kArchiveDeltaMagic, sizeof kArchiveDeltaMagic);
    DeltaWriter writer(old, base, out, std::move(boundaries));
    writer.Header(headerLength);
    uint64_t at = headerLength;
    for (const Run& run : runs) {
        writer.Uncovered(at, run.old);
        writer.Covered(run);
        at = run.old + run.length;
    }
    writer.Uncovered(at, old.Size());
    writer.Finish(baseHash);
    out.Commit();
    return writer.OldHash();
}

}  // namespace

std::string WriteArchiveDelta(const std::string& oldArchive, const std::string& baseArchive,
                              const std::string& baseHash, const std::string& deltaPath)
{
    const os::InputFile old(oldArchive);
    const os::InputFile base(baseArchive);
    const BigDirectory oldDirectory = ReadBigDirectory(old);
    const BigDirectory baseDirectory = ReadBigDirectory(base);
    // The fixed header and the directory as the reader found them (each
    // name up to its 0 byte); everything after is pieces, the trailer and
    // any bytes between entries too.
    uint64_t headerLength = kBigFixedHeaderSize;
    for (const BigDirectoryEntry& entry : oldDirectory.entries)
        headerLength += BigDirectoryEntrySize(entry.name.size());
    headerLength = std::min(headerLength, old.Size());

    std::vector<uint64_t> boundaries;
    for (const BigDirectoryEntry& entry : oldDirectory.entries) {
        boundaries.push_back(static_cast<uint64_t>(entry.offset));
        boundaries.push_back(static_cast<uint64_t>(entry.offset) + entry.size);
    }
    std::sort(boundaries.begin(), boundaries.end());
    return WriteDelta(old, base, baseHash, deltaPath, headerLength,
                      CandidateRuns(oldDirectory, baseDirectory, headerLength), std::move(boundaries));
}

std::string WriteIndexDelta(const std::string& oldIndex, const std::string& baseIndex, const std::string& baseHash,
                            const std::string& deltaPath)
{
    const os::InputFile old(oldIndex);
    const os::InputFile base(baseIndex);
    // An index is a directory of its own: both are read whole.
    const auto records = [](const os::InputFile& file) {
        std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
        if (!bytes.empty())
            file.ReadAt(0, bytes.data(), bytes.size());
        return bytes;
    };
    const std::vector<uint8_t> oldBytes = records(old), baseBytes = records(base);
    const auto recordAt = [](const std::vector<uint8_t>& bytes, size_t at) {
        return std::string(reinterpret_cast<const char*>(bytes.data() + at), kIndexRecordSize);
    };
    // Where each record of the base lies, by its bytes: a record names its
    // archive and its place there, so one the install left alone is found
    // once, wherever the records before it moved to.
    std::unordered_map<std::string, uint64_t> baseAt;
    for (size_t at = kIndexHeaderSize; at + kIndexRecordSize <= baseBytes.size(); at += kIndexRecordSize)
        baseAt.emplace(recordAt(baseBytes, at), at);
    const uint64_t headerLength = std::min<uint64_t>(kIndexHeaderSize, old.Size());
    std::vector<Run> runs;
    for (size_t at = headerLength; at + kIndexRecordSize <= oldBytes.size(); at += kIndexRecordSize) {
        const auto found = baseAt.find(recordAt(oldBytes, at));
        if (found == baseAt.end())
            continue;
        if (!runs.empty() && runs.back().old + runs.back().length == at &&
            runs.back().base + runs.back().length == found->second)
            runs.back().length += kIndexRecordSize;
        else
            runs.push_back({at, found->second, kIndexRecordSize});
    }

    return WriteDelta(old, base, baseHash, deltaPath, headerLength, runs, {});
}
