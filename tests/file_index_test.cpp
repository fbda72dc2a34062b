#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "InstallFixtures.h"
#include "archive/BigDirectory.h"
#include "archive/ByteOrder.h"
#include "gameindex/FileIndex.h"
#include "gameindex/RefPack.h"
#include "os/FaultInjection.h"
#include "os/FileError.h"

namespace {

using fixtures::B;
using fixtures::Bytes;
using fixtures::NamedBytes;

// A game's data folder in a fresh temporary folder.
class GameData {
public:
    GameData() { std::filesystem::create_directories(folder_.Path() / "data"); }

    std::string DataFolder() const { return folder_.Str() + "data\\"; }
    std::string IndexPath() const { return folder_.Str() + "data\\fifa.fat"; }
    std::filesystem::path Host(const std::string& name) const { return folder_.Path() / "data" / name; }
    std::filesystem::path ArchiveHost(int number) const { return Host(IndexedArchiveName(number)); }

    void Archive(int number, const NamedBytes& entries) const
    {
        fixtures::WriteBig(IndexedArchivePath(DataFolder(), number), entries);
    }
    void RawFile(const std::string& name, const Bytes& bytes) const { fixtures::WriteFile(Host(name), bytes); }
    std::map<std::string, Bytes> Snapshot() const { return fixtures::Snapshot(folder_.Path()); }

private:
    fixtures::TempFolder folder_;
};

Bytes Record(const Bytes& index, size_t k)
{
    const size_t at = kIndexHeaderSize + k * kIndexRecordSize;
    return Bytes(index.begin() + static_cast<ptrdiff_t>(at), index.begin() + static_cast<ptrdiff_t>(at + kIndexRecordSize));
}

Bytes Compressed(const Bytes& data) { return RefPackCompress(data); }

// The index of a game without data archives, laid out by hand.
Bytes EmptyIndex()
{
    Bytes b = {0x42, 0x46, 0x41, 0x54, 0x62, 0x2C, 0x02, 0x00, 0x63, 0x00, 0x00, 0x00};
    for (int slot = 0; slot < 99; ++slot) {
        const std::string name = "zdata_" + std::string(slot < 10 ? "0" : "") + std::to_string(slot) + ".big";
        b.insert(b.end(), name.begin(), name.end());
        b.insert(b.end(), 4, 0);
    }
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x14, 0x00, 0x00, 0x00});  // table end, record size
    b.insert(b.end(), {0x00, 0x00, 0x00, 0x00});                          // N = 0
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF});                          // end marker
    return b;
}

TEST(FileIndex, EmptyGame)
{
    const GameData game;
    RebuildFileIndex(game.IndexPath(), game.DataFolder());
    const Bytes index = fixtures::ReadFile(game.Host("fifa.fat"));
    ASSERT_EQ(index.size(), 1612u);
    EXPECT_EQ(index, EmptyIndex());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&index[12 + 98 * 16]), 12), "zdata_98.big");
}

TEST(FileIndex, WorkedRecord)
{
    const GameData game;
    game.Archive(3, {{"abc.fsh", Bytes(100, 0x20)}});
    const Bytes index = BuildFileIndex(game.DataFolder());
    ASSERT_EQ(index.size(), 1612u + 20u);
    EXPECT_EQ(LoadLE32(&index[1604]), 1u);
    EXPECT_EQ(Record(index, 0), Bytes({0x37, 0x5C, 0x37, 0xC4, 0x17, 0x00, 0x00, 0x00,  // key of abc.fsh
                                       0x00, 0x00, 0x00, 0x00,                          // entry 0
                                       0x64, 0x00, 0x00, 0x00,                          // 100 bytes
                                       0x03, 0x00, 0x00, 0x00}));                       // archive 3, plain
    EXPECT_EQ(Bytes(index.end() - 4, index.end()), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(FileIndex, OnlyArchivesOneToEighteen)
{
    const GameData game;
    // Not even BIG archives: reading them would fail the rebuild.
    game.RawFile("zdata_00.big", B("not an archive"));
    game.RawFile("zdata_19.big", B("not an archive"));
    game.RawFile("zdata_99.big", B("not an archive"));
    game.Archive(18, {{"last.txt", B("x")}});
    const Bytes index = BuildFileIndex(game.DataFolder());
    ASSERT_EQ(index.size(), 1612u + 20u);
    EXPECT_EQ(Record(index, 0)[16], 18);
}

TEST(FileIndex, RecordOrderFollowsArchivesThenDirectories)
{
    const GameData game;
    game.Archive(7, {{"seven.dat", B("7777")}});
    game.Archive(3, {{"b.fsh", B("bb")}, {"a.fsh", B("a")}});
    game.Archive(5, {});  // no entries: nothing, and 0 to N
    const Bytes index = BuildFileIndex(game.DataFolder());
    ASSERT_EQ(index.size(), 1612u + 3 * 20u);
    EXPECT_EQ(LoadLE32(&index[1604]), 3u);
    const std::tuple<const char*, uint32_t, uint32_t, uint8_t> expected[] = {
        {"b.fsh", 0, 2, 3}, {"a.fsh", 1, 1, 3}, {"seven.dat", 0, 4, 7}};
    for (size_t k = 0; k < 3; ++k) {
        const auto& [name, entryIndex, size, archive] = expected[k];
        const IndexRecord r = LoadIndexRecord(Record(index, k).data());
        EXPECT_EQ(r.key.nameHash, MakeEntryKey(name).nameHash) << k;
        EXPECT_EQ(r.key.keyByte, MakeEntryKey(name).keyByte) << k;
        EXPECT_EQ(r.entryIndex, entryIndex) << k;
        EXPECT_EQ(r.size, size) << k;
        EXPECT_EQ(r.archiveNumber, archive) << k;
        EXPECT_FALSE(r.compressed) << k;
    }
}

TEST(FileIndex, CompressionTestAndSizes)
{
    const Bytes text = B(std::string(3000, 'q') + "some text that repeats, some text that repeats");
    Bytes longHeader = RefPackCompress(text, RefPackHeaderForm::Long);
    const struct {
        const char* name;
        Bytes data;
        uint32_t size;
        bool compressed;
    } cases[] = {
        {"a.fsh", Compressed(text), static_cast<uint32_t>(text.size()), true},
        {"b.fsh", longHeader, static_cast<uint32_t>(text.size()), true},  // 11 FB
        {"c.fsh", {0x12, 0xFB, 0x00, 0x00, 0x05}, 5, false},
        {"d.fsh", {0x10, 0xFA, 0x00, 0x00, 0x05}, 5, false},
        {"e.fsh", {0x90, 0xFB, 0x00, 0x00, 0x05}, 5, false},
        {"f.fsh", {0x10}, 1, false},  // too short to say; not compressed
        {"g.fsh", {}, 0, false},
        {"player____model60__abc.fsh", Compressed(text), 73552, true},
        {"player____model60__abc.fsh", B("player model stored plainly"), 27, false},
        {"abc_player____model60__.fsh", Compressed(text), static_cast<uint32_t>(text.size()), true},
        {"a.fsh", B("same name again"), 15, false},  // repeated names each get a record
    };
    NamedBytes entries;
    for (const auto& c : cases)
        entries.emplace_back(c.name, c.data);
    const GameData game;
    game.Archive(2, entries);
    const Bytes index = BuildFileIndex(game.DataFolder());
    ASSERT_EQ(index.size(), 1612u + 20u * std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].name);
        const IndexRecord r = LoadIndexRecord(Record(index, k).data());
        EXPECT_EQ(r.size, cases[k].size);
        EXPECT_EQ(r.compressed, cases[k].compressed);
        EXPECT_EQ(r.entryIndex, k);
        EXPECT_EQ(r.key.nameHash, MakeEntryKey(cases[k].name).nameHash);
    }
}

TEST(FileIndex, DeclaredSizeAndWarningOfDamagedStreams)
{
    const GameData game;
    // Declares 9 bytes, holds 4 and no stop command.
    game.Archive(1, {{"bad.fsh", {0x10, 0xFB, 0x00, 0x00, 0x09, 0xE0, 0x61, 0x62, 0x63, 0x64}},
                     {"good.fsh", Compressed(B("abcabcabcabc"))}});
    for (IndexReadMode mode : {IndexReadMode::Streamed, IndexReadMode::WholeArchive}) {
        testing::internal::CaptureStdout();
        const Bytes index = BuildFileIndex(game.DataFolder(), mode);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: bad length ? 4 instead of 9\n");
        EXPECT_EQ(LoadIndexRecord(Record(index, 0).data()).size, 9u);
        EXPECT_EQ(LoadIndexRecord(Record(index, 1).data()).size, 12u);
    }
}

TEST(FileIndex, ReadModesAgree)
{
    const GameData game;
    game.Archive(1, {{"a.txt", B("plain")}, {"b.fsh", Compressed(Bytes(20000, 3))}, {"e", {}}});
    game.Archive(9, {{"c.big", {0x11}}, {"player____model60__x.fsh", Compressed(B("xyzxyzxyzxyz"))}});
    game.Archive(12, {{"d.ini", {0x10, 0xFB, 0x00, 0x00}}});  // compressed, cut inside its header
    testing::internal::CaptureStdout();
    const Bytes streamed = BuildFileIndex(game.DataFolder(), IndexReadMode::Streamed);
    const std::string streamedOut = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    const Bytes whole = BuildFileIndex(game.DataFolder(), IndexReadMode::WholeArchive);
    const std::string wholeOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(streamed, whole);
    EXPECT_EQ(streamedOut, wholeOut);
    EXPECT_EQ(LoadLE32(&streamed[1604]), 6u);
}

// Following a build changes nothing of what it builds, and the follower
// hears on its own thread, forward only, of half the records (streamed) or
// of each archive (whole), ending with all of them.
TEST(FileIndex, ProgressIsHeardOnTheCallersThreadUpToTheEnd)
{
    const GameData game;
    game.Archive(2, {{"a", B("1")}, {"b", B("2")}, {"c", B("3")}, {"d", B("4")}});
    game.Archive(5, {{"e", Compressed(Bytes(5000, 7))}});
    game.Archive(7, {{"f", B("6")}, {"g", B("7")}, {"h", B("8")}});
    struct Case {
        IndexReadMode mode;
        unsigned threads;
        std::vector<uint64_t> heard;
    };
    const Case cases[] = {
        {IndexReadMode::Streamed, 1, {4, 8}},  // zdata_02 alone reaches half of 8
        {IndexReadMode::Streamed, 4, {4, 8}},
        {IndexReadMode::WholeArchive, 1, {4, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "whole archives " << (c.mode == IndexReadMode::WholeArchive) << ", threads "
                                        << c.threads);
        std::vector<uint64_t> heard;
        bool elsewhere = false;
        const auto caller = std::this_thread::get_id();
        const Bytes followed = BuildFileIndex(game.DataFolder(), c.mode, c.threads, [&](uint64_t written, uint64_t total) {
            EXPECT_EQ(total, 8u);
            elsewhere |= std::this_thread::get_id() != caller;
            heard.push_back(written);
        });
        EXPECT_EQ(heard, c.heard);
        EXPECT_FALSE(elsewhere);
        EXPECT_EQ(followed, BuildFileIndex(game.DataFolder(), c.mode, c.threads));
    }
}

// An index built over archives lying elsewhere, with records kept from an
// earlier build, is the index of a folder holding those archives: the
// cache answers only for the very files it read.
TEST(FileIndex, ArchivesElsewhereAndKeptRecordsGiveTheSameIndex)
{
    const GameData game, other;
    game.Archive(1, {{"a.txt", B("plain")}, {"b.fsh", Compressed(Bytes(20000, 3))}});
    game.Archive(4, {{"c.ini", B("c")}});
    other.Archive(4, {{"c.ini", B("other c")}, {"d.ini", Compressed(Bytes(3000, 5))}});
    other.Archive(1, {{"a.txt", B("plain")}, {"b.fsh", Compressed(Bytes(20000, 3))}});
    IndexRecordCache cache;
    const auto in = [](const GameData& data) {
        return [&data](int number) { return IndexedArchivePath(data.DataFolder(), number); };
    };
    EXPECT_EQ(BuildFileIndexOf(in(game), IndexReadMode::Streamed, &cache), BuildFileIndex(game.DataFolder()));
    EXPECT_EQ(BuildFileIndexOf(in(game), IndexReadMode::Streamed, &cache), BuildFileIndex(game.DataFolder()));
    // Archive 4 from the other folder, archive 1 from the cache; then none at all.
    const auto mixed = [&](int number) {
        return number == 4 ? IndexedArchivePath(other.DataFolder(), 4) : IndexedArchivePath(game.DataFolder(), number);
    };
    EXPECT_EQ(BuildFileIndexOf(mixed, IndexReadMode::Streamed, &cache), BuildFileIndex(other.DataFolder()));
    EXPECT_EQ(BuildFileIndexOf([](int) { return std::string(); }), EmptyIndex());
}

// Each damaged archive fails the rebuild with a FileError naming it and what
// is wrong, and the index already on disk stays byte for byte as it was.
TEST(FileIndex, DamagedArchiveKeepsPreviousIndex)
{
    Bytes negativeCount = B("BIGF");
    negativeCount.insert(negativeCount.end(), {0, 0, 0, 0, 0x80, 0, 0, 1, 0, 0, 0, 16});
    Bytes cutInDirectory = B("BIGF");
    cutInDirectory.insert(cutInDirectory.end(), {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 40, 0, 0, 0, 40, 0, 0});
    const struct {
        const char* what;
        Bytes bytes;
        const char* cause;  // a part of the error's text
    } cases[] = {
        {"not a BIG archive", B("PK\3\4 something else entirely"), "Bad ID"},
        {"shorter than its magic", B("BI"), "Bad ID"},
        {"too short for its count", B("BIGF\0\0\0\0\0"), "damaged"},
        {"a negative count", negativeCount, "negative"},
        {"cut short in its directory", cutInDirectory, "damaged"},
    };
    for (IndexReadMode mode : {IndexReadMode::Streamed, IndexReadMode::WholeArchive}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const GameData game;
            game.Archive(2, {{"fine.txt", B("fine")}});
            game.RawFile("fifa.fat", B("the previous index"));
            game.RawFile("zdata_04.big", c.bytes);
            const auto before = game.Snapshot();
            try {
                if (mode == IndexReadMode::Streamed)
                    RebuildFileIndex(game.IndexPath(), game.DataFolder());
                else
                    BuildFileIndex(game.DataFolder(), mode);
                ADD_FAILURE() << "no error";
            } catch (const FileError& e) {
                EXPECT_EQ(e.Path(), IndexedArchivePath(game.DataFolder(), 4));
                EXPECT_NE(e.Cause().find(c.cause), std::string::npos) << e.Cause();
            }
            EXPECT_EQ(game.Snapshot(), before);  // no temporary left behind either
        }
    }
}

TEST(FileIndex, FailedWriteKeepsPreviousIndex)
{
    for (os::FileOp failing : {os::FileOp::Create, os::FileOp::Write, os::FileOp::Flush, os::FileOp::Rename}) {
        SCOPED_TRACE(os::FileOpName(failing));
        const GameData game;
        game.Archive(1, {{"a.txt", Bytes(300000, 1)}});
        game.RawFile("fifa.fat", B("the previous index"));
        const auto before = game.Snapshot();
        os::SetFaultInjector([failing](os::FileOp op, const std::string& path) {
            if (op == failing)
                throw FileError(path, "injected failure", FileErrorKind::DiskFull);
        });
        EXPECT_THROW(RebuildFileIndex(game.IndexPath(), game.DataFolder()), FileError);
        os::SetFaultInjector(nullptr);
        EXPECT_EQ(game.Snapshot(), before);
    }
}

TEST(FileIndex, RebuildReplacesIndexAndLeavesNothingElse)
{
    const GameData game;
    game.Archive(1, {{"a.txt", B("abc")}});
    game.RawFile("fifa.fat", B("the previous index"));
    RebuildFileIndex(game.IndexPath(), game.DataFolder());
    const auto after = game.Snapshot();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at("data/fifa.fat"), BuildFileIndex(game.DataFolder()));
}

TEST(FileIndex, ParseTakesApartWhatTheRebuildWrites)
{
    const GameData game;
    game.Archive(6, {{"x.tvb", B("12345")}, {"y.fsh", Compressed(Bytes(777, 9))}});
    const Bytes index = BuildFileIndex(game.DataFolder());
    const ParsedFileIndex parsed = ParseFileIndex(index, "fifa.fat");
    EXPECT_EQ(parsed.declaredCount, 2u);
    ASSERT_EQ(parsed.records.size(), 2u);
    EXPECT_EQ(parsed.slotNames.front(), "zdata_00.big");
    EXPECT_EQ(parsed.slotNames.back(), "zdata_98.big");
    IndexRecord y;
    y.key = MakeEntryKey("y.fsh");
    y.entryIndex = 1;
    y.size = 777;
    y.archiveNumber = 6;
    y.compressed = true;
    EXPECT_EQ(parsed.records[1], y);
    uint8_t stored[kIndexRecordSize];
    StoreIndexRecord(y, stored);
    EXPECT_EQ(Bytes(stored, stored + 20), Record(index, 1));
}

TEST(FileIndex, ParseRefusesWhatIsNotAnIndex)
{
    const Bytes good = EmptyIndex();
    auto changed = [&](size_t at, uint8_t value) { Bytes b = good; b[at] = value; return b; };
    const std::pair<const char*, Bytes> cases[] = {
        {"too short", Bytes(good.begin(), good.end() - 1)},
        {"magic", changed(0, 'b')},
        {"slot count", changed(8, 98)},
        {"table marker", changed(1596, 0)},
        {"record size", changed(1600, 21)},
        {"count without records", changed(1604, 1)},
        {"end marker", changed(1611, 0)},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_THROW(ParseFileIndex(bytes, "fifa.fat"), FormatError) << what;
    EXPECT_NO_THROW(ParseFileIndex(good, "fifa.fat"));
}

}  // namespace

// The small demo game, with some of its RefPack entries damaged in place so
// that warnings appear: the streamed rebuild (which walks the streams'
// commands) on 1, 2, 3 and 8 threads and the whole-archive one (which
// decodes them) give the same index and the same warnings in the same order,
// and so does the rebuild written to disk.
TEST(FileIndex, ReadModesAgreeOnTheDemoGame)
{
    const fixtures::TempFolder folder;
    const std::string command =
        std::string("\"") + BIGPATCH_CLI + "\" demo \"" + folder.Str() + "demo\" --no-pack >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string data = folder.Str() + "demo\\game\\data\\";
    int damaged = 0;
    for (int number = 1; number <= 2; ++number) {
        const std::string path = IndexedArchivePath(data, number);
        const BigDirectory directory = ReadBigDirectory(path);
        const auto host = folder.Path() / "demo" / "game" / "data" / IndexedArchiveName(number);
        std::fstream file(host, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.good());
        for (size_t j = 0; j < directory.entries.size(); j += 3) {
            const BigDirectoryEntry& entry = directory.entries[j];
            uint8_t head[2] = {};
            file.seekg(entry.offset);
            file.read(reinterpret_cast<char*>(head), 2);
            if (entry.size < 64 || !LooksLikeRefPack(head, 2))
                continue;
            // A command byte in the middle, or the declared size's low byte.
            const uint32_t at = (damaged % 2 == 0) ? entry.size / 2 : 4;
            file.seekp(entry.offset + at);
            const char changed = static_cast<char>(0xC3 + damaged);
            file.write(&changed, 1);
            ++damaged;
        }
    }
    ASSERT_GE(damaged, 4);

    testing::internal::CaptureStdout();
    const Bytes whole = BuildFileIndex(data, IndexReadMode::WholeArchive);
    const std::string wholeOut = testing::internal::GetCapturedStdout();
    EXPECT_NE(wholeOut.find("Warning: bad length"), std::string::npos);
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        testing::internal::CaptureStdout();
        const Bytes streamed = BuildFileIndex(data, IndexReadMode::Streamed, threads);
        const std::string streamedOut = testing::internal::GetCapturedStdout();
        EXPECT_EQ(streamed, whole);
        EXPECT_EQ(streamedOut, wholeOut);
    }
    testing::internal::CaptureStdout();
    RebuildFileIndex(data + "fifa.fat", data);
    const std::string rebuiltOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rebuiltOut, wholeOut);
    EXPECT_EQ(fixtures::ReadFile(folder.Path() / "demo" / "game" / "data" / "fifa.fat"), whole);
}
