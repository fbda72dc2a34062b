// Archives under the magic "BIG4" (the layout of "BIGF", as other EA games
// and their tools write it): read by every reader, kept by both writers and
// by the install, and every other magic still refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "InstallFixtures.h"
#include "archive/BigArchive.h"
#include "archive/BigDirectory.h"
#include "archive/BigHeaderFile.h"
#include "archive/BigReader.h"
#include "archive/StreamedBigArchive.h"
#include "gameindex/FileIndex.h"
#include "install/InstallRun.h"
#include "os/CodePage.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

// The same bytes with another magic.
Bytes WithMagic(Bytes file, const char* magic)
{
    std::memcpy(file.data(), magic, 4);
    return file;
}

// A two-entry archive as the writer lays it out, in BIGF.
Bytes TwoEntriesBigf(const std::string& path)
{
    WriteBig(path, {{"one.txt", B("hello")}, {"sub\\two.dat", B("abc")}});
    return ReadFile(path);
}

class ArchiveMagicTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(os::SetAnsiCodePage(1252)); }
    std::string PathOf(const std::string& name) const { return (folder.Path() / name).string(); }
    TempFolder folder;
};

TEST_F(ArchiveMagicTest, EveryReaderReadsBig4AsItReadsBigf)
{
    const Bytes bigf = TwoEntriesBigf(PathOf("f.big"));
    const Bytes big4 = WithMagic(bigf, "BIG4");
    const std::string path = PathOf("4.big");
    WriteFile(path, big4);

    // Each reader gives the magic it read and the entries' names and bytes.
    struct Read {
        BigMagic magic;
        NamedBytes entries;
    };
    const std::pair<const char*, std::function<Read()>> readers[] = {
        {"ReadBigDirectory(path)",
         [&] {
             const BigDirectory d = ReadBigDirectory(path);
             NamedBytes entries;
             for (const BigDirectoryEntry& e : d.entries)
                 entries.emplace_back(e.name, Bytes(big4.begin() + e.offset, big4.begin() + e.offset + e.size));
             return Read{d.magic, entries};
         }},
        {"ReadBigDirectory(bytes)",
         [&] {
             const BigDirectory d = ReadBigDirectory(big4.data(), big4.size(), path);
             NamedBytes entries;
             for (const BigDirectoryEntry& e : d.entries)
                 entries.emplace_back(e.name, Bytes(big4.begin() + e.offset, big4.begin() + e.offset + e.size));
             return Read{d.magic, entries};
         }},
        {"BigArchive::Open",
         [&] {
             const BigArchive a = BigArchive::Open(path);
             NamedBytes entries;
             for (int32_t i = 0; i < a.EntryCount(); ++i)
                 entries.emplace_back(a.GetEntry(i).name, a.GetEntry(i).data);
             return Read{a.Magic(), entries};
         }},
        {"StreamedBigArchive::Open",
         [&] {
             const StreamedBigArchive a = StreamedBigArchive::Open(path);
             NamedBytes entries;
             for (int32_t i = 0; i < a.EntryCount(); ++i)
                 entries.emplace_back(a.GetEntry(i).name, a.ReadEntry(i));
             return Read{a.Magic(), entries};
         }},
        {"BigReader::Open",
         [&] {
             const BigReader r = BigReader::Open(path);
             NamedBytes entries;
             for (int32_t i = 0; i < r.EntryCount(); ++i)
                 entries.emplace_back(r.Entry(i).name, r.Read(i));
             // The reader keeps no magic; what it reads must still be right.
             return Read{BigMagic::Big4, entries};
         }},
    };
    const NamedBytes expected = {{"one.txt", B("hello")}, {"sub\\two.dat", B("abc")}};
    for (const auto& [label, read] : readers) {
        SCOPED_TRACE(label);
        try {
            const Read got = read();
            EXPECT_EQ(got.magic, BigMagic::Big4);
            EXPECT_EQ(got.entries, expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // And the BIGF original reads as BIGF.
    EXPECT_EQ(ReadBigDirectory(PathOf("f.big")).magic, BigMagic::Bigf);
    EXPECT_EQ(BigArchive::Open(PathOf("f.big")).Magic(), BigMagic::Bigf);
}

TEST_F(ArchiveMagicTest, BothWritersKeepTheMagicTheyOpened)
{
    const Bytes bigf = TwoEntriesBigf(PathOf("f.big"));
    for (const char* magic : {"BIGF", "BIG4"}) {
        SCOPED_TRACE(magic);
        const Bytes original = WithMagic(bigf, magic);

        // Rewritten whole, one entry added: the writer's layout of the three
        // entries, under the magic read.
        WriteBig(PathOf("expected.big"), {{"one.txt", B("hello")}, {"sub\\two.dat", B("abc")}, {"new", B("n")}});
        const Bytes expected = WithMagic(ReadFile(PathOf("expected.big")), magic);
        BigEntry added;
        added.name = "new";
        added.data = B("n");
        added.size = 1;

        WriteFile(PathOf("whole.big"), original);
        BigArchive whole = BigArchive::Open(PathOf("whole.big"));
        whole.AddEntry(added);
        ASSERT_TRUE(whole.Write()) << whole.LastError()->Describe();
        EXPECT_EQ(ReadFile(PathOf("whole.big")), expected);

        // The streamed writer, in place and to another path (as the install
        // stages it).
        WriteFile(PathOf("streamed.big"), original);
        StreamedBigArchive streamed = StreamedBigArchive::Open(PathOf("streamed.big"));
        streamed.AddEntry(added);
        ASSERT_TRUE(streamed.Write()) << streamed.LastError()->Describe();
        EXPECT_EQ(ReadFile(PathOf("streamed.big")), expected);
        // Written again from its new self: still the same magic.
        ASSERT_TRUE(streamed.Write()) << streamed.LastError()->Describe();
        EXPECT_EQ(ReadFile(PathOf("streamed.big")), expected);

        WriteFile(PathOf("source.big"), original);
        StreamedBigArchive moved = StreamedBigArchive::Open(PathOf("source.big"));
        moved.AddEntry(added);
        moved.SetPath(PathOf("staged.big"));
        ASSERT_TRUE(moved.Write()) << moved.LastError()->Describe();
        EXPECT_EQ(ReadFile(PathOf("staged.big")), expected);
        EXPECT_EQ(ReadFile(PathOf("source.big")), original);
    }
}

TEST_F(ArchiveMagicTest, ANewArchiveIsBigfUnlessToldOtherwise)
{
    // The one-entry archive of a.txt = "abc" is BIGF, or BIG4 when set.
    const Bytes aTxt = {'B', 'I', 'G', 'F', 0x29, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x26, 0, 0, 0, 0x26, 0, 0, 0, 3,
                        'a', '.', 't', 'x', 't', 0, 'L', '2', '5', '3', 0, 0, 0, 0, 'a', 'b', 'c'};
    BigEntry entry;
    entry.name = "a.txt";
    entry.data = B("abc");
    entry.size = 3;

    BigArchive plain(PathOf("plain.big"));
    EXPECT_EQ(plain.Magic(), BigMagic::Bigf);
    plain.AddEntry(entry);
    ASSERT_TRUE(plain.Write());
    EXPECT_EQ(ReadFile(PathOf("plain.big")), aTxt);

    BigArchive four(PathOf("four.big"));
    four.SetMagic(BigMagic::Big4);
    four.AddEntry(entry);
    ASSERT_TRUE(four.Write());
    EXPECT_EQ(ReadFile(PathOf("four.big")), WithMagic(aTxt, "BIG4"));

    StreamedBigArchive streamed(PathOf("streamed.big"));
    EXPECT_EQ(streamed.Magic(), BigMagic::Bigf);
    streamed.AddEntry(entry);
    ASSERT_TRUE(streamed.Write());
    EXPECT_EQ(ReadFile(PathOf("streamed.big")), aTxt);

    // Opening the BIG4 file and setting BIGF writes BIGF: the magic is the
    // archive's to choose.
    BigArchive back = BigArchive::Open(PathOf("four.big"));
    back.SetMagic(BigMagic::Bigf);
    ASSERT_TRUE(back.Write());
    EXPECT_EQ(ReadFile(PathOf("four.big")), aTxt);
}

TEST_F(ArchiveMagicTest, AStreamedSourceWhoseMagicChangedIsNotWrittenFrom)
{
    const Bytes bigf = TwoEntriesBigf(PathOf("f.big"));
    WriteFile(PathOf("a.big"), WithMagic(bigf, "BIG4"));
    StreamedBigArchive archive = StreamedBigArchive::Open(PathOf("a.big"));
    // Another program writes the same directory under the other magic.
    WriteFile(PathOf("a.big"), bigf);
    archive.SetPath(PathOf("out.big"));
    EXPECT_FALSE(archive.Write());
    ASSERT_TRUE(archive.LastError());
    EXPECT_NE(archive.LastError()->Describe().find("changed since it was opened"), std::string::npos)
        << archive.LastError()->Describe();
    EXPECT_FALSE(fs::exists(PathOf("out.big")));
}

TEST_F(ArchiveMagicTest, TheIndexOfBig4ArchivesIsTheIndexOfTheirBigfTwins)
{
    fs::create_directories(folder.Path() / "f" / "data");
    fs::create_directories(folder.Path() / "4" / "data");
    const std::string f = (folder.Path() / "f" / "data").string() + "/";
    const std::string four = (folder.Path() / "4" / "data").string() + "/";
    // A plain entry and a RefPack one (10 FB, declaring 8: "abcd" and a
    // copy of four), which the index measures.
    const Bytes stream = {0x10, 0xFB, 0, 0, 8, 0xE0, 'a', 'b', 'c', 'd', 0x04, 0x00, 0xFC};
    WriteBig(f + "zdata_01.big", {{"data\\plain.txt", B("plain")}, {"data\\kit.fsh", stream}});
    WriteBig(f + "zdata_03.big", {{"x.o", B("xx")}});
    WriteFile(four + "zdata_01.big", WithMagic(ReadFile(f + "zdata_01.big"), "BIG4"));
    WriteFile(four + "zdata_03.big", ReadFile(f + "zdata_03.big"));  // the two magics mixed
    for (IndexReadMode mode : {IndexReadMode::WholeArchive, IndexReadMode::Streamed}) {
        const Bytes expected = BuildFileIndex(f, mode);
        EXPECT_EQ(BuildFileIndex(four, mode), expected);
        EXPECT_EQ(expected.size(), kIndexEmptySize + 3 * kIndexRecordSize);
    }
}

TEST_F(ArchiveMagicTest, OtherMagicsAreStillBadId)
{
    const Bytes bigf = TwoEntriesBigf(PathOf("f.big"));
    for (const char* magic : {"BIG3", "BIG5", "big4", "Big4", "BIG ", "BIG\0", "4GIB", "BIF4", "BINF", "BIGE"}) {
        SCOPED_TRACE(magic);
        const std::string path = PathOf("x.big");
        WriteFile(path, WithMagic(bigf, magic));
        try {
            ReadBigDirectory(path);
            ADD_FAILURE() << "read";
        } catch (const FormatError& e) {
            EXPECT_STREQ(e.what(), "Bad ID");
        }
        EXPECT_THROW(BigArchive::Open(path), FormatError);
        EXPECT_THROW(StreamedBigArchive::Open(path), FormatError);
    }
}

// --- The install into a BIG4 archive ----------------------------------------

class InstallIntoBig4Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(game.Path() / "data");
        request.gameFolder = game.Str();
        request.packPath = (packFolder.Path() / "files.data").string();
    }
    std::string Data(const std::string& name) const { return (game.Path() / "data" / name).string(); }

    TempFolder game, packFolder;
    InstallRequest request;
    InstallRecordList records;
};

TEST_F(InstallIntoBig4Test, AddAndReplaceKeepBig4AndTheHeaderFileDescribesIt)
{
    // zdata_02.big in BIG4, zdata_03.big in BIGF: each keeps its own.
    WriteBig(Data("zdata_02.big"), {{"kit.fsh", B("old kit")}, {"ball.fsh", B("ball")}});
    WriteFile(Data("zdata_02.big"), WithMagic(ReadFile(Data("zdata_02.big")), "BIG4"));
    WriteBig(Data("zdata_03.big"), {{"x.o", B("x")}});
    WriteBig(request.packPath, {{"install.exec", Script({{"KIT.FSH", "data\\zdata_02.big", 1, 1},
                                                         {"new.fsh", "data\\zdata_02.big", 1, 0},
                                                         {"y.o", "data\\zdata_03.big", 1, 0}})},
                                {"kit.fsh", B("new kit, longer")},
                                {"new.fsh", B("added")},
                                {"y.o", B("y")}});
    RecordingUi ui;
    ASSERT_EQ(RunInstall(request, records, ui), InstallOutcome::Complete) << ui.boxText << ui.fileErrorCause;

    const Bytes big4 = ReadFile(Data("zdata_02.big"));
    ASSERT_GE(big4.size(), 4u);
    EXPECT_EQ(std::string(big4.begin(), big4.begin() + 4), "BIG4");
    // Byte for byte the writer's layout of the result, under BIG4.
    WriteBig((packFolder.Path() / "expected.big").string(),
             {{"kit.fsh", B("new kit, longer")}, {"ball.fsh", B("ball")}, {"new.fsh", B("added")}});
    EXPECT_EQ(big4, WithMagic(ReadFile(packFolder.Path() / "expected.big"), "BIG4"));
    EXPECT_EQ(ReadFile(Data("zdata_02.bh")), BigHeaderFileBytes(ReadBigDirectory(Data("zdata_02.big")).entries));
    EXPECT_EQ(ReadBigDirectory(Data("zdata_03.big")).magic, BigMagic::Bigf);
    // The index covers the BIG4 archive as any other.
    EXPECT_EQ(ReadFile(Data("fifa.fat")), BuildFileIndex(game.Str() + "data\\"));
    EXPECT_EQ(ReadFile(Data("fifa.fat")).size(), kIndexEmptySize + 5 * kIndexRecordSize);
}

}  // namespace
