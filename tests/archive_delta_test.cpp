// The kept archive delta: the old archive must come back byte for byte from
// the archive as a change left it, after every kind of change an install
// makes and over archives laid out as no writer of ours lays them out; and
// every damaged delta or changed archive must be refused with the file
// that is to be rebuilt left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "InstallFixtures.h"
#include "archive/ByteOrder.h"
#include "archive/StreamedBigArchive.h"
#include "gameindex/FileIndex.h"
#include "history/ArchiveDelta.h"
#include "history/FileHash.h"
#include "os/FileError.h"

namespace {

using fixtures::B;
using fixtures::Bytes;
using fixtures::ReadFile;
using fixtures::TempFolder;
using fixtures::WriteFile;

Bytes Pattern(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// An archive laid out by hand: each entry's bytes at the offset given,
// `fill` everywhere nothing is placed (gaps, padding, bytes past the last
// entry), entries free to share bytes.
struct HandEntry {
    std::string name;
    uint32_t offset;
    Bytes bytes;
};
Bytes HandBuiltArchive(const std::vector<HandEntry>& entries, size_t fileSize, uint8_t fill)
{
    Bytes out(fileSize, fill);
    std::memcpy(out.data(), "BIGF", 4);
    StoreLE32(&out[4], static_cast<uint32_t>(fileSize));
    StoreBE32(&out[8], static_cast<uint32_t>(entries.size()));
    size_t at = 16;
    for (const HandEntry& e : entries) {
        StoreBE32(&out[at], e.offset);
        StoreBE32(&out[at + 4], static_cast<uint32_t>(e.bytes.size()));
        std::memcpy(&out[at + 8], e.name.c_str(), e.name.size() + 1);
        at += 8 + e.name.size() + 1;
    }
    StoreBE32(&out[12], static_cast<uint32_t>(at + 8));
    std::memcpy(&out[at], "L253\0\0\0\0", 8);
    for (const HandEntry& e : entries)
        std::copy(e.bytes.begin(), e.bytes.end(), out.begin() + e.offset);
    return out;
}

class ArchiveDeltaTest : public ::testing::Test {
protected:
    std::string Old() const { return temp.Str() + "old.big"; }
    std::string Now() const { return temp.Str() + "now.big"; }
    std::string Delta() const { return temp.Str() + "old.delta"; }
    std::string Rebuilt() const { return temp.Str() + "rebuilt.big"; }

    // The old archive, changed by `change` as an install changes it
    // (opened, changed, written to another file), then its delta made.
    void ChangeAndKeep(const std::function<void(StreamedBigArchive&)>& change)
    {
        StreamedBigArchive archive = StreamedBigArchive::Open(Old());
        change(archive);
        archive.SetPath(Now());
        ASSERT_TRUE(archive.Write()) << archive.LastError()->Describe();
        Keep();
    }
    void Keep() { oldHash = WriteArchiveDelta(Old(), Now(), HashFile(Now()), Delta()); }

    // The rebuild gives the old archive byte for byte.
    void ExpectRebuilt()
    {
        RebuildArchive(Now(), Delta(), Rebuilt());
        EXPECT_EQ(ReadFile(Rebuilt()), ReadFile(Old()));
        EXPECT_EQ(oldHash, HashFile(Old()));
    }

    // The rebuild refuses with `says` in its cause, and a file already
    // where the rebuilt one would go stays as it was.
    void ExpectRefused(const std::string& says)
    {
        WriteFile(Rebuilt(), B("before"));
        try {
            RebuildArchive(Now(), Delta(), Rebuilt());
            ADD_FAILURE() << "rebuilt from a bad delta or base";
        } catch (const FileError& e) {
            EXPECT_NE(e.Describe().find(says), std::string::npos) << e.Describe();
        }
        EXPECT_EQ(ReadFile(Rebuilt()), B("before"));
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
            EXPECT_EQ(entry.path().string().find(".bptmp"), std::string::npos) << entry.path();
    }

    uint64_t DeltaSize() const { return std::filesystem::file_size(Delta()); }

    TempFolder temp;
    std::string oldHash;
};

// Ten entries of 20 KB each: 200 KB and a directory of ten names.
constexpr size_t kEntry = 20000;
void WriteTenEntries(const std::string& path)
{
    fixtures::NamedBytes entries;
    for (int i = 0; i < 10; ++i)
        entries.emplace_back("data/e" + std::to_string(i) + ".bin", Pattern(kEntry, i + 1));
    fixtures::WriteBig(path, entries);
}

// Each change an install makes, alone and together: the delta holds the
// directory and the entries that changed, never the ones left as they were.
TEST_F(ArchiveDeltaTest, RebuildsTheOldArchiveAfterEachChange)
{
    struct Case {
        const char* what;
        std::function<void(StreamedBigArchive&)> change;
        size_t changedEntries;  // whose old bytes the delta must keep
    };
    const std::vector<Case> cases = {
        {"nothing", [](StreamedBigArchive&) {}, 0},
        {"add", [](StreamedBigArchive& a) { a.AddEntry({"data/new.bin", 0, 5000, Pattern(5000, 99)}); }, 0},
        {"replace", [](StreamedBigArchive& a) { a.ReplaceEntry(3, "data/e3.bin", Pattern(7000, 98)); }, 1},
        {"replace with same size", [](StreamedBigArchive& a) { a.ReplaceEntry(4, "data/e4.bin", Pattern(kEntry, 97)); }, 1},
        {"delete", [](StreamedBigArchive& a) { a.DeleteEntry(0); }, 1},
        {"rename", [](StreamedBigArchive& a) { a.RenameEntry(9, "data/renamed.bin"); }, 1},
        {"all four", [](StreamedBigArchive& a) {
             a.RenameEntry(1, "data/moved.bin");
             a.ReplaceEntry(5, "DATA/E5.BIN", Pattern(30000, 96));
             a.DeleteEntry(7);
             a.AddEntry({"data/e2.bin", 0, 100, Pattern(100, 95)});  // a second of that name
         }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTenEntries(Old());
        ChangeAndKeep(c.change);
        ExpectRebuilt();
        const uint64_t directory = 16 + 10 * (8 + 12 + 1);
        EXPECT_LE(DeltaSize(), directory + c.changedEntries * kEntry + 1024) << c.what;
        EXPECT_GE(DeltaSize(), c.changedEntries * kEntry);
    }
}

// A game's archive as another tool left it: gaps of zeros and of other
// bytes between entries, an entry out of order, two entries sharing bytes,
// bytes after the last entry. The change is rewritten as our writer lays
// archives out (no gaps), and the old layout still comes back.
TEST_F(ArchiveDeltaTest, RebuildsGapsPaddingAndSharedBytes)
{
    for (const uint8_t fill : {uint8_t{0}, uint8_t{0xCD}}) {
        SCOPED_TRACE(fill);
        const std::vector<HandEntry> entries = {
            {"a.fsh", 200, Pattern(3000, 1)},
            {"c.fsh", 9000, Pattern(2500, 3)},   // after a gap, before b in the file
            {"b.fsh", 4096, Pattern(4000, 2)},   // aligned, after padding
            {"shared.fsh", 9500, Pattern(500, 3)},  // inside c.fsh's bytes
        };
        const Bytes old = HandBuiltArchive(entries, 16000, fill);
        WriteFile(Old(), old);
        ChangeAndKeep([](StreamedBigArchive& a) { a.ReplaceEntry(a.FindEntry("b.fsh"), "b.fsh", Pattern(10, 7)); });
        ExpectRebuilt();
        // Kept: the directory, b's 4000 bytes, and the fill where it is not zero.
        const uint64_t gaps = 16000 - 3000 - 2500 - 4000 - 200;
        EXPECT_LE(DeltaSize(), 200 + 4000 + (fill ? gaps : 8) + 1024);
    }
}

// Random archives under random changes: byte for byte.
TEST_F(ArchiveDeltaTest, RandomChangesRoundTrip)
{
    std::mt19937 random(2005);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        fixtures::NamedBytes entries;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            entries.emplace_back("e" + std::to_string(random() % 6), Pattern(random() % 3000, random()));
        fixtures::WriteBig(Old(), entries);
        ChangeAndKeep([&](StreamedBigArchive& a) {
            for (int step = static_cast<int>(random() % 5); step > 0; --step) {
                const int32_t n = a.EntryCount();
                switch (random() % 4) {
                case 0: a.AddEntry({"e" + std::to_string(random() % 6), 0, 50, Pattern(50, random())}); break;
                case 1: if (n) a.ReplaceEntry(random() % n, "e" + std::to_string(random() % 6), Pattern(random() % 2000, random())); break;
                case 2: if (n) a.DeleteEntry(random() % n); break;
                case 3: if (n) a.RenameEntry(random() % n, "e" + std::to_string(random() % 6)); break;
                }
            }
        });
        ExpectRebuilt();
    }
}

// The bad inputs: each refused before anything is written.
TEST_F(ArchiveDeltaTest, RefusesDamagedDeltasAndChangedArchives)
{
    const auto fresh = [&] {
        WriteTenEntries(Old());
        ChangeAndKeep([](StreamedBigArchive& a) { a.ReplaceEntry(2, "data/e2.bin", Pattern(500, 50)); });
        return ReadFile(Delta());
    };
    Bytes delta = fresh();
    const size_t footer = delta.size() - kArchiveDeltaFooterSize;

    // Cut short: by one byte, to half, to nothing but its magic.
    for (size_t keep : {delta.size() - 1, delta.size() / 2, size_t{8}}) {
        WriteFile(Delta(), Bytes(delta.begin(), delta.begin() + keep));
        ExpectRefused("cut short");
    }
    // Not a delta at all.
    WriteFile(Delta(), Pattern(delta.size(), 5));
    ExpectRefused("does not begin with \"BPDELTA1\"");

    // A kept entry of the wrong size: the piece keeps one byte more than the
    // delta holds.
    const auto pieceAt = [&](const Bytes& d, size_t i) {
        const uint64_t header = LoadLE32(&d[footer + 96]), kept = LoadLE32(&d[footer + 104]);
        return static_cast<size_t>(8 + header + kept + i * kArchiveDeltaPieceSize);
    };
    const uint64_t pieces = LoadLE32(&delta[footer + 112]);
    ASSERT_GE(pieces, 2u);
    size_t keptPiece = 0;
    while (keptPiece < pieces && delta[pieceAt(delta, keptPiece)] != 1)
        ++keptPiece;
    ASSERT_LT(keptPiece, pieces);
    Bytes wrongSize = delta;
    StoreLE32(&wrongSize[pieceAt(delta, keptPiece) + 8], LoadLE32(&delta[pieceAt(delta, keptPiece) + 8]) + 1);
    WriteFile(Delta(), wrongSize);
    ExpectRefused("reaches past the archive's");
    // ... and one whose sizes all agree but its bytes are not what was kept.
    Bytes wrongBytes = delta;
    wrongBytes[8 + LoadLE32(&delta[footer + 96]) + 10] ^= 0x55;
    WriteFile(Delta(), wrongBytes);
    ExpectRefused("is not the one that was kept");
    // A piece that points past the end of the archive it is kept over.
    Bytes pastEnd = delta;
    size_t fromBase = 0;
    while (fromBase < pieces && delta[pieceAt(delta, fromBase)] != 2)
        ++fromBase;
    ASSERT_LT(fromBase, pieces);
    StoreLE32(&pastEnd[pieceAt(delta, fromBase) + 16], 0x7FFFFFFF);
    WriteFile(Delta(), pastEnd);
    ExpectRefused("reaches past the end of the archive it is kept over");
    // A piece one byte short: the pieces give less than the archive, which
    // is the delta's damage, not a change of the archive it is kept over.
    Bytes shortPiece = delta;
    ASSERT_GT(LoadLE32(&delta[pieceAt(delta, fromBase) + 8]), 0u);
    StoreLE32(&shortPiece[pieceAt(delta, fromBase) + 8], LoadLE32(&delta[pieceAt(delta, fromBase) + 8]) - 1);
    WriteFile(Delta(), shortPiece);
    ExpectRefused("its pieces give");

    // The archive changed behind bigpatch's back: one byte of an entry the
    // delta takes from it, or a byte more.
    WriteFile(Delta(), delta);
    Bytes now = ReadFile(Now());
    now[now.size() - 100] ^= 1;
    WriteFile(Now(), now);
    ExpectRefused("changed since its kept copy was made");
    now.push_back(0);
    WriteFile(Now(), now);
    ExpectRefused("holds " + std::to_string(now.size()) + " bytes");
}

// The game's index: records of archives one after another, each archive's
// in directory order. An install changes the records of the archives it
// rewrites and shifts every later one; the delta keeps what changed.
Bytes IndexOf(const std::vector<IndexRecord>& records)
{
    Bytes out = Pattern(kIndexHeaderSize, 5);
    std::memcpy(out.data(), "BFAT", 4);
    StoreLE32(&out[kIndexHeaderSize - 4], static_cast<uint32_t>(records.size()));
    for (const IndexRecord& r : records) {
        out.resize(out.size() + kIndexRecordSize);
        StoreIndexRecord(r, &out[out.size() - kIndexRecordSize]);
    }
    out.insert(out.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    return out;
}

TEST_F(ArchiveDeltaTest, KeepsOfTheIndexTheRecordsAChangeTouched)
{
    std::vector<IndexRecord> records;
    for (uint8_t archive = 1; archive <= 3; ++archive)
        for (uint32_t i = 0; i < 400; ++i)
            records.push_back({{0x1000u * archive + i * 7, static_cast<uint8_t>(i)}, i, 100 + i, archive, i % 3 == 0});
    const size_t secondArchive = 400, thirdArchive = 800;
    struct Change {
        const char* what;
        std::function<void(std::vector<IndexRecord>&)> apply;
        uint64_t keptAtMost;  // records' bytes the delta may keep beside the header
    };
    const std::vector<Change> changes = {
        {"nothing", [](std::vector<IndexRecord>&) {}, 0},
        {"an entry replaced by one of another size", [&](std::vector<IndexRecord>& r) { r[secondArchive + 10].size = 7; },
         kIndexRecordSize},
        {"an entry added to the second archive", [&](std::vector<IndexRecord>& r) {
             r.insert(r.begin() + thirdArchive, IndexRecord{{0xABCDEF, 1}, 400, 9, 2, false});
         }, 0},
        {"entries replaced in the first and the last archive", [&](std::vector<IndexRecord>& r) {
             r[3].size = 1;
             r[thirdArchive + 399].compressed = !r[thirdArchive + 399].compressed;
         }, 2 * kIndexRecordSize},
        {"an entry deleted: the rest of its archive renumbered", [&](std::vector<IndexRecord>& r) {
             r.erase(r.begin() + secondArchive + 5);
             for (size_t i = secondArchive + 5; i < thirdArchive - 1; ++i)
                 --r[i].entryIndex;
         }, 395 * kIndexRecordSize},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        std::vector<IndexRecord> changed = records;
        change.apply(changed);
        WriteFile(Old(), IndexOf(records));
        WriteFile(Now(), IndexOf(changed));
        oldHash = WriteIndexDelta(Old(), Now(), HashFile(Now()), Delta());
        ExpectRebuilt();
        const ArchiveDelta delta = ReadArchiveDelta(Delta());
        EXPECT_EQ(delta.headerLength, kIndexHeaderSize);
        EXPECT_LE(delta.keptLength, change.keptAtMost + 4);  // and the end marker, if it moved
        EXPECT_LT(DeltaSize(), kIndexHeaderSize + change.keptAtMost + 1024);
    }
    // An index of any bytes at all (too short for a record, no records,
    // cut in the middle of one) comes back as it was.
    for (size_t size : {size_t{0}, size_t{10}, kIndexHeaderSize, kIndexHeaderSize + 30}) {
        SCOPED_TRACE(size);
        WriteFile(Old(), Pattern(size, 9));
        WriteFile(Now(), IndexOf(records));
        oldHash = WriteIndexDelta(Old(), Now(), HashFile(Now()), Delta());
        ExpectRebuilt();
    }
    // Rebuilt over an index changed since, it is refused.
    WriteFile(Old(), IndexOf(records));
    std::vector<IndexRecord> changed = records;
    changed[1].size = 2;
    WriteFile(Now(), IndexOf(changed));
    oldHash = WriteIndexDelta(Old(), Now(), HashFile(Now()), Delta());
    changed[2].size = 3;
    WriteFile(Now(), IndexOf(changed));
    ExpectRefused("has changed since");
}

TEST(ArchiveDeltaName, MarksKeptCopiesKeptAsDeltas)
{
    EXPECT_EQ(ArchiveDeltaName("old\\3"), "old\\3.delta");
    EXPECT_TRUE(IsArchiveDeltaName("old\\3.delta"));
    EXPECT_TRUE(IsArchiveDeltaName("old\\r2-3.delta"));
    EXPECT_FALSE(IsArchiveDeltaName("old\\3"));
    EXPECT_FALSE(IsArchiveDeltaName(".delta"));
    EXPECT_FALSE(IsArchiveDeltaName("old\\3.DELTA.big"));
}

TEST(ContentHasher, PiecesOfAnySizeHashAsTheWholeFile)
{
    TempFolder temp;
    for (size_t size : {0, 1, 31, 32, 33, 65, 100000, 1048577}) {
        const Bytes bytes = Pattern(size, static_cast<uint32_t>(size));
        WriteFile(temp.Str() + "f", bytes);
        ContentHasher pieces;
        std::mt19937 random(static_cast<uint32_t>(size));
        for (size_t at = 0; at < size;) {
            const size_t n = std::min<size_t>(size - at, random() % 70 + 1);
            pieces.Add(bytes.data() + at, n);
            at += n;
        }
        EXPECT_EQ(pieces.Text(), HashFile(temp.Str() + "f")) << size;
    }
    // The hash journals on disk hold, as the hasher has always made it.
    const Bytes text = B("bigpatch");
    ContentHasher known;
    known.Add(text.data(), text.size());
    EXPECT_EQ(known.Text(), "b5b98f1890c63278-8");
}

}  // namespace
