// BIG archives: the reader, both writers, name lookup, and the refusal of
// damaged files, against hand-built byte vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "archive/BigDirectory.h"
#include "archive/ByteOrder.h"
#include "os/CodePage.h"
#include "os/FaultInjection.h"
#include "os/FileError.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Be(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes Le(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// The one-entry archive holding a.txt = "abc", as the writer lays it out.
const Bytes kATxtArchive = {
    0x42, 0x49, 0x47, 0x46,              // "BIGF"
    0x29, 0x00, 0x00, 0x00,              // total size 41, LE
    0x00, 0x00, 0x00, 0x01,              // 1 entry, BE
    0x00, 0x00, 0x00, 0x26,              // header length 38, BE
    0x00, 0x00, 0x00, 0x26,              // entry 0: offset 38
    0x00, 0x00, 0x00, 0x03,              //          size 3
    0x61, 0x2E, 0x74, 0x78, 0x74, 0x00,  //          "a.txt" and its 0 byte
    0x4C, 0x32, 0x35, 0x33, 0x00, 0x00, 0x00, 0x00,  // trailer "L253" 0 0 0 0
    0x61, 0x62, 0x63,                    // "abc"
};
const Bytes kATxtHeaderFile = {
    0x42, 0x49, 0x4E, 0x46,  // "BINF"
    0x18, 0x00, 0x00, 0x00,  // length 24, LE
    0x00, 0x00, 0x00, 0x01,  // 1 entry, BE
    0x00, 0x00, 0x00, 0x18,  // length 24, BE
    0x00, 0x00, 0x00, 0x26,  // entry 0: offset 38
    0x00, 0x00, 0x00, 0x03,  //          size 3
};

BigEntry MakeEntry(const std::string& name, const std::string& bytes)
{
    BigEntry entry;
    entry.name = name;
    entry.size = static_cast<uint32_t>(bytes.size());
    entry.data.assign(bytes.begin(), bytes.end());
    return entry;
}

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(os::SetAnsiCodePage(1252));
        char pattern[] = "/tmp/bigpatch-archive-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        os::SetFaultInjector({});
        fs::remove_all(dir_);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    std::string Put(const std::string& name, const Bytes& bytes) const
    {
        const std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static Bytes Get(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in.good()) << path;
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // Every name in the test folder, so a leftover temporary shows up.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// --- Reading --------------------------------------------------------------

TEST_F(ArchiveTest, SixteenByteArchiveHasNoEntries)
{
    // Total size and header length are read and believed nowhere.
    const std::string path = Put("empty.big", Cat({Text("BIGF"), Le(0x12345678), Be(0), Be(0xCAFEF00D)}));
    const BigArchive archive = BigArchive::Open(path);
    EXPECT_EQ(archive.EntryCount(), 0);
    EXPECT_EQ(archive.HeaderLength(), static_cast<int32_t>(0xCAFEF00D));
    EXPECT_EQ(archive.Path(), path);
    EXPECT_EQ(archive.FindEntry(""), -1);
    EXPECT_EQ(archive.FindEntry("a.txt"), -1);
}

TEST_F(ArchiveTest, OpensTheATxtArchive)
{
    const std::string path = Put("a.big", kATxtArchive);
    const BigArchive archive = BigArchive::Open(path);
    ASSERT_EQ(archive.EntryCount(), 1);
    EXPECT_EQ(archive.HeaderLength(), 38);
    const BigEntry& e = archive.GetEntry(0);
    EXPECT_EQ(e.name, "a.txt");
    EXPECT_EQ(e.offset, 38);
    EXPECT_EQ(e.size, 3u);
    EXPECT_EQ(e.data, Text("abc"));
}

TEST_F(ArchiveTest, EntriesAreReadByOffsetInDirectoryOrderWithOwnCopies)
{
    // Three entries: the second points before the first, the third overlaps
    // the first, and an empty one points at the very end of the file. The
    // total size and header length fields lie.
    const Bytes directory = Cat({
        Be(84), Be(4), Text("first"), {0},   // 16..30
        Be(80), Be(4), Text("second"), {0},  // 30..45
        Be(82), Be(4), Text("third"), {0},   // 45..59
        Be(88), Be(0), Text("empty"), {0},   // 59..73
    });
    Bytes file = Cat({Text("BIGF"), Le(1), Be(4), Be(7), directory});
    file.resize(80, 'x');
    file.insert(file.end(), {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'});
    ASSERT_EQ(file.size(), 88u);
    const BigArchive archive = BigArchive::Open(Put("odd.big", file));
    ASSERT_EQ(archive.EntryCount(), 4);
    EXPECT_EQ(archive.HeaderLength(), 7);
    EXPECT_EQ(archive.GetEntry(0).data, Text("EFGH"));
    EXPECT_EQ(archive.GetEntry(1).data, Text("ABCD"));
    EXPECT_EQ(archive.GetEntry(2).data, Text("CDEF"));
    EXPECT_EQ(archive.GetEntry(3).name, "empty");
    EXPECT_EQ(archive.GetEntry(3).offset, 88);
    EXPECT_TRUE(archive.GetEntry(3).data.empty());
}

TEST_F(ArchiveTest, MissingFileIsTheFileLayersOpenError)
{
    const std::string path = PathOf("nowhere.big");
    try {
        BigArchive::Open(path);
        FAIL() << "opened a missing file";
    } catch (const FormatError&) {
        FAIL() << "a missing file is no format error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Path(), path);
        EXPECT_EQ(e.Kind(), FileErrorKind::NotFound);
        EXPECT_NE(e.Describe().find(path), std::string::npos);
    }
}

// --- Damaged files ----------------------------------------------------------

// What a damaged file's error must say: the path, and where it is damaged.
struct Damage {
    std::string label;
    Bytes file;
    std::vector<std::string> words;  // one of these must appear in the text
    bool badId = false;              // then the text is exactly "Bad ID"
};

// Every way an archive's directory is read: from its file, with the
// entries' bytes (BigArchive::Open) or without, and from its bytes held in
// memory, as a pack brings an archive. Each gives the number of entries.
struct DirectoryReader {
    const char* label;
    size_t (*read)(const std::string& path, const Bytes& file);
};
const DirectoryReader kReaders[] = {
    {"BigArchive::Open",
     [](const std::string& path, const Bytes&) { return size_t(BigArchive::Open(path).EntryCount()); }},
    {"ReadBigDirectory(path)",
     [](const std::string& path, const Bytes&) { return ReadBigDirectory(path).entries.size(); }},
    {"ReadBigDirectory(bytes)",
     [](const std::string& path, const Bytes& file) {
         // An exact copy, so that a read past its end is a read past the
         // allocation (caught by the sanitizer build).
         const std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size()]);
         std::copy(file.begin(), file.end(), exact.get());
         return ReadBigDirectory(exact.get(), file.size(), path).entries.size();
     }},
};

// `path` holds d.file. Every reader refuses it with the same text.
void ExpectRefused(const std::string& path, const Damage& d)
{
    SCOPED_TRACE(d.label);
    std::vector<std::string> texts;
    for (const DirectoryReader& reader : kReaders) {
        SCOPED_TRACE(reader.label);
        try {
            const size_t entries = reader.read(path, d.file);
            ADD_FAILURE() << "read with " << entries << " entries";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.Path(), path);
            EXPECT_NE(e.Describe().find(path), std::string::npos);
            if (d.badId) {
                EXPECT_STREQ(e.what(), "Bad ID");
            } else {
                bool named = false;
                for (const std::string& w : d.words)
                    named = named || std::string(e.what()).find(w) != std::string::npos;
                EXPECT_TRUE(named) << "unclear: " << e.what();
            }
            texts.push_back(e.what());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a format error: " << e.what();
        }
    }
    for (const std::string& text : texts)
        EXPECT_EQ(text, texts.front());
}

// A valid archive of two entries, as the writer makes it; its last entry is
// not empty, so every proper prefix of it is damaged.
Bytes TwoEntryArchive()
{
    return Cat({Text("BIGF"), Le(16 + 9 + 7 + 9 + 11 + 8 + 5 + 3), Be(2), Be(16 + 9 + 7 + 9 + 11 + 8),
                Be(60), Be(5), Text("one.txt"), {0},
                Be(65), Be(3), Text("sub\\two.dat"), {0},
                Text("L253"), {0, 0, 0, 0},
                Text("hello"), Text("abc")});
}

// The memory reader finds in valid archives exactly what the file reader
// finds: header length, size, every name, offset and size.
TEST_F(ArchiveTest, BytesInMemoryReadAsTheirFile)
{
    const Bytes empty = Cat({Text("BIGF"), Le(0x12345678), Be(0), Be(0xCAFEF00D)});
    // A directory longer than the file reader's window of 64 KiB, names
    // crossing its edges.
    std::vector<std::pair<std::string, Bytes>> many;
    for (int i = 0; i < 6000; ++i)
        many.emplace_back("folder\\entry number " + std::to_string(i) + ".dat", Text(std::to_string(i)));
    BigArchive manyArchive(PathOf("many.big"));
    for (const auto& [name, bytes] : many)
        manyArchive.AddEntry(MakeEntry(name, std::string(bytes.begin(), bytes.end())));
    ASSERT_TRUE(manyArchive.Write()) << manyArchive.LastError()->Describe();
    ASSERT_GT(manyArchive.HeaderLength(), 2 << 16);
    const Bytes manyFile = Get(PathOf("many.big"));

    const std::pair<const char*, Bytes> cases[] = {
        {"empty", empty}, {"a.txt", kATxtArchive}, {"two entries", TwoEntryArchive()}, {"6000 entries", manyFile}};
    for (const auto& [label, file] : cases) {
        SCOPED_TRACE(label);
        const std::string path = Put("valid.big", file);
        const BigDirectory fromFile = ReadBigDirectory(path);
        const BigDirectory fromBytes = ReadBigDirectory(file.data(), file.size(), path);
        EXPECT_EQ(fromBytes.headerLength, fromFile.headerLength);
        EXPECT_EQ(fromBytes.fileSize, file.size());
        EXPECT_EQ(fromFile.fileSize, file.size());
        ASSERT_EQ(fromBytes.entries.size(), fromFile.entries.size());
        for (size_t i = 0; i < fromFile.entries.size(); ++i) {
            EXPECT_EQ(fromBytes.entries[i].name, fromFile.entries[i].name) << i;
            EXPECT_EQ(fromBytes.entries[i].offset, fromFile.entries[i].offset) << i;
            EXPECT_EQ(fromBytes.entries[i].size, fromFile.entries[i].size) << i;
        }
    }
    EXPECT_EQ(ReadBigDirectory(kATxtArchive.data(), kATxtArchive.size(), "a.big").entries.at(0).name, "a.txt");
}

TEST_F(ArchiveTest, TheTwoEntryFixtureIsValid)
{
    const Bytes file = TwoEntryArchive();
    ASSERT_EQ(file.size(), 68u);
    const BigArchive archive = BigArchive::Open(Put("two.big", file));
    ASSERT_EQ(archive.EntryCount(), 2);
    EXPECT_EQ(archive.GetEntry(0).data, Text("hello"));
    EXPECT_EQ(archive.GetEntry(1).name, "sub\\two.dat");
    EXPECT_EQ(archive.GetEntry(1).data, Text("abc"));
}

TEST_F(ArchiveTest, EveryTruncationIsRefused)
{
    const Bytes whole = TwoEntryArchive();
    for (size_t length = 0; length < whole.size(); ++length) {
        Damage d;
        d.label = "first " + std::to_string(length) + " bytes";
        d.file.assign(whole.begin(), whole.begin() + static_cast<long>(length));
        if (length < 4)
            d.badId = true;  // no magic at all
        else if (length < 16)
            d.words = {"header"};
        else if (length < 52)  // inside the directory (entry 0's bytes are then missing too)
            d.words = {"directory", "too short", "past the end"};
        else  // trailer or entry bytes missing
            d.words = {"past the end"};
        ExpectRefused(Put("cut.big", d.file), d);
    }
}

TEST_F(ArchiveTest, DamagedHeadersAndDirectoriesAreRefused)
{
    const Bytes whole = TwoEntryArchive();
    const auto with = [&](size_t at, const Bytes& field) {
        Bytes copy = whole;
        std::copy(field.begin(), field.end(), copy.begin() + static_cast<long>(at));
        return copy;
    };
    std::vector<Damage> cases;
    // Any byte of the magic, letter case included.
    const char* magics[] = {"bIGF", "BiGF", "BIgF", "BIGf", "big", "BIGG", "AIGF", "BIG\0", "\0IGF", "BINF"};
    for (const char* m : magics) {
        Bytes magic(m, m + 4);
        cases.push_back({std::string("magic ") + m, with(0, magic), {}, true});
    }
    cases.push_back({"only BIG", Text("BIG"), {}, true});
    for (uint32_t count : {0x80000000u, 0xFFFFFFFFu, 0x80000002u})
        cases.push_back({"count " + std::to_string(count), with(8, Be(count)), {"count", "negative"}});
    cases.push_back({"count beyond the file", with(8, Be(3)), {"directory", "too short"}});
    cases.push_back({"count far beyond the file", with(8, Be(0x7FFFFFFF)), {"too short"}});
    // Entry 1's offset and size fields sit at 32 and 36.
    cases.push_back({"offset past the end", with(32, Be(68)), {"past the end"}});
    cases.push_back({"offset far past the end", with(32, Be(0x10000000)), {"past the end"}});
    cases.push_back({"negative offset", with(32, Be(0x80000000)), {"offset", "2 GiB"}});
    cases.push_back({"offset -1", with(32, Be(0xFFFFFFFF)), {"offset", "2 GiB"}});
    cases.push_back({"one byte too many", with(36, Be(4)), {"past the end"}});
    cases.push_back({"size near 4 GiB", with(36, Be(0xFFFFFFF0)), {"past the end"}});
    cases.push_back({"size 4 GiB - 1 on entry 0", with(20, Be(0xFFFFFFFF)), {"past the end"}});
    cases.push_back({"offset and size wrap 32 bits", with(32, Cat({Be(0x7FFFFFFF), Be(0x80000002)})),
                     {"past the end"}});
    // A name whose 0 byte is missing runs into the rest of the file.
    cases.push_back({"name without its 0 byte",
                     Cat({Text("BIGF"), Le(0), Be(1), Be(0), Be(16), Be(0), Text("abcdefghijklmnop")}),
                     {"directory"}});

    for (const Damage& d : cases)
        ExpectRefused(Put("bad.big", d.file), d);
}

// --- Writing --------------------------------------------------------------

TEST_F(ArchiveTest, WritesTheEmptyArchiveAndItsHeaderFile)
{
    BigArchive archive(PathOf("empty.big"));
    ASSERT_TRUE(archive.Write()) << archive.LastError()->Describe();
    ASSERT_TRUE(archive.WriteHeaderFile()) << archive.LastError()->Describe();
    EXPECT_EQ(Get(PathOf("empty.big")),
              (Bytes{0x42, 0x49, 0x47, 0x46, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x18,
                     0x4C, 0x32, 0x35, 0x33, 0, 0, 0, 0}));
    EXPECT_EQ(Get(PathOf("empty.bh")),
              (Bytes{0x42, 0x49, 0x4E, 0x46, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10}));
    EXPECT_EQ(archive.HeaderLength(), 24);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"empty.bh", "empty.big"}));
}

TEST_F(ArchiveTest, WritesTheATxtArchiveAndItsHeaderFile)
{
    BigArchive archive(PathOf("a.big"));
    archive.AddEntry(MakeEntry("a.txt", "abc"));
    ASSERT_EQ(archive.GetEntry(0).offset, 0);
    ASSERT_TRUE(archive.Write()) << archive.LastError()->Describe();
    EXPECT_EQ(archive.HeaderLength(), 38);
    EXPECT_EQ(archive.GetEntry(0).offset, 38);
    ASSERT_TRUE(archive.WriteHeaderFile()) << archive.LastError()->Describe();
    EXPECT_EQ(Get(PathOf("a.big")), kATxtArchive);
    EXPECT_EQ(Get(PathOf("a.bh")), kATxtHeaderFile);
}

TEST_F(ArchiveTest, HeaderFileBeforeAnyWriteListsOffsetZero)
{
    BigArchive archive(PathOf("a.big"));
    archive.AddEntry(MakeEntry("a.txt", "abc"));
    ASSERT_TRUE(archive.WriteHeaderFile()) << archive.LastError()->Describe();
    EXPECT_EQ(Get(PathOf("a.bh")), Cat({Text("BINF"), Le(24), Be(1), Be(24), Be(0), Be(3)}));
}

TEST_F(ArchiveTest, AnEmptyEntrySharesItsOffsetWithTheNext)
{
    BigArchive archive(PathOf("three.big"));
    archive.AddEntry(MakeEntry("ten", "0123456789"));
    archive.AddEntry(MakeEntry("zero", ""));
    archive.AddEntry(MakeEntry("five", "ABCDE"));
    ASSERT_TRUE(archive.Write()) << archive.LastError()->Describe();
    const int32_t h = 16 + (3 + 9) + (4 + 9) + (4 + 9) + 8;
    EXPECT_EQ(archive.HeaderLength(), h);
    EXPECT_EQ(archive.GetEntry(0).offset, h);
    EXPECT_EQ(archive.GetEntry(1).offset, h + 10);
    EXPECT_EQ(archive.GetEntry(2).offset, h + 10);
    ASSERT_TRUE(archive.WriteHeaderFile()) << archive.LastError()->Describe();
    EXPECT_EQ(Get(PathOf("three.bh")),
              Cat({Text("BINF"), Le(40), Be(3), Be(40), Be(h), Be(10), Be(h + 10), Be(0), Be(h + 10), Be(5)}));
    const Bytes file = Get(PathOf("three.big"));
    ASSERT_EQ(file.size(), static_cast<size_t>(h + 15));
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), Cat({Text("BIGF"), Le(h + 15), Be(3), Be(h)}));
    EXPECT_EQ(Bytes(file.begin() + h, file.end()), Text("0123456789ABCDE"));
}

TEST_F(ArchiveTest, WriteThenOpenGivesBackTheSameEntries)
{
    // Names as archives hold them: backslashes, upper case, bytes >= 0x80,
    // blanks; sizes 0 included (last, so its offset is the file's end).
    std::vector<BigEntry> made;
    uint32_t seed = 12345;
    const std::string names[] = {"data\\Fifa.fat", "A", "a", "caf\xE9 menu.txt", " ", "sub\\deeper\\x.bin",
                                 "last-empty"};
    for (size_t i = 0; i < std::size(names); ++i) {
        std::string bytes;
        const size_t size = i + 1 == std::size(names) ? 0 : (i * 997) % 5000;
        for (size_t k = 0; k < size; ++k) {
            seed = seed * 1103515245 + 12345;
            bytes += static_cast<char>(seed >> 16);
        }
        made.push_back(MakeEntry(names[i], bytes));
    }
    BigArchive archive(PathOf("round.big"));
    for (const BigEntry& e : made)
        archive.AddEntry(MakeEntry(e.name, std::string(e.data.begin(), e.data.end())));
    ASSERT_TRUE(archive.Write()) << archive.LastError()->Describe();

    const BigArchive back = BigArchive::Open(PathOf("round.big"));
    ASSERT_EQ(back.EntryCount(), archive.EntryCount());
    EXPECT_EQ(back.HeaderLength(), archive.HeaderLength());
    for (int32_t i = 0; i < back.EntryCount(); ++i) {
        SCOPED_TRACE(made[i].name);
        EXPECT_EQ(back.GetEntry(i).name, made[i].name);
        EXPECT_EQ(back.GetEntry(i).size, made[i].size);
        EXPECT_EQ(back.GetEntry(i).data, made[i].data);
        EXPECT_EQ(back.GetEntry(i).offset, archive.GetEntry(i).offset);
    }
    EXPECT_EQ(Get(PathOf("round.big")).size(),
              static_cast<size_t>(archive.GetEntry(back.EntryCount() - 1).offset));
}

TEST_F(ArchiveTest, ALongerReplacementShiftsLaterOffsets)
{
    BigArchive archive(PathOf("r.big"));
    archive.AddEntry(MakeEntry("one", "1111"));
    archive.AddEntry(MakeEntry("two", "22"));
    archive.AddEntry(MakeEntry("three", "333"));
    archive.AddEntry(MakeEntry("four", "4"));
    ASSERT_TRUE(archive.Write()) << archive.LastError()->Describe();

    BigArchive opened = BigArchive::Open(PathOf("r.big"));
    std::vector<int32_t> before;
    for (int32_t i = 0; i < opened.EntryCount(); ++i)
        before.push_back(opened.GetEntry(i).offset);
    // Replace the bytes of "two" in place, as an install does.
    BigEntry& two = opened.GetEntry(opened.FindEntry("TWO"));
    two.data = Text("222222222");
    two.size = 9;
    ASSERT_TRUE(opened.Write()) << opened.LastError()->Describe();

    const BigArchive back = BigArchive::Open(PathOf("r.big"));
    ASSERT_EQ(back.EntryCount(), 4);
    EXPECT_EQ(back.GetEntry(0).offset, before[0]);
    EXPECT_EQ(back.GetEntry(1).offset, before[1]);
    EXPECT_EQ(back.GetEntry(2).offset, before[2] + 7);
    EXPECT_EQ(back.GetEntry(3).offset, before[3] + 7);
    EXPECT_EQ(back.GetEntry(1).data, Text("222222222"));
    EXPECT_EQ(back.GetEntry(2).data, Text("333"));
    EXPECT_EQ(back.GetEntry(3).data, Text("4"));
}

TEST_F(ArchiveTest, AnEntryWhoseBufferDisagreesWithItsSizeIsNotWritten)
{
    const std::string path = Put("a.big", kATxtArchive);
    BigArchive archive = BigArchive::Open(path);
    archive.GetEntry(0).size = 10;  // but only 3 bytes held
    EXPECT_FALSE(archive.Write());
    // Not the file layer's failure, but kept as one of the archive.
    ASSERT_TRUE(archive.LastError());
    EXPECT_EQ(archive.LastError()->Path(), path);
    EXPECT_NE(archive.LastError()->Cause().find("a.txt"), std::string::npos) << archive.LastError()->Cause();
    EXPECT_EQ(Get(path), kATxtArchive);
    EXPECT_EQ(Listing(), std::vector<std::string>{"a.big"});
}

// --- Failing writes ---------------------------------------------------------

// A writer's failure names the file it was writing (or the temporary beside
// it, whose name starts with the file's) and, apart, the cause.
void ExpectFailureOf(const std::optional<FileError>& failure, const std::string& path)
{
    ASSERT_TRUE(failure) << "no failure kept";
    EXPECT_EQ(failure->Path().rfind(path, 0), 0u) << failure->Path();
    EXPECT_FALSE(failure->Cause().empty());
    EXPECT_EQ(failure->Cause().find(path), std::string::npos) << "the path again in " << failure->Cause();
}

// Runs `write` once with every file operation recorded, then once per
// operation with that operation failing. `check(op, afterRename, ok)` judges
// each run; afterRename tells that the failing operation comes after the
// new file was renamed into place (the flush of the folder).
template <typename Write, typename Reset, typename Check>
void ForEachFailingOp(Write write, Reset reset, Check check)
{
    std::vector<std::pair<os::FileOp, std::string>> ops;
    reset();
    os::SetFaultInjector([&](os::FileOp op, const std::string& path) { ops.emplace_back(op, path); });
    ASSERT_TRUE(write());
    os::SetFaultInjector({});
    ASSERT_GE(ops.size(), 3u);  // at least create, write, rename

    size_t renameAt = ops.size();
    for (size_t k = 0; k < ops.size(); ++k)
        if (ops[k].first == os::FileOp::Rename && renameAt == ops.size())
            renameAt = k;
    ASSERT_LT(renameAt, ops.size());

    for (size_t k = 0; k < ops.size(); ++k) {
        reset();
        size_t seen = 0;
        os::SetFaultInjector([&](os::FileOp op, const std::string& path) {
            if (seen++ == k)
                throw FileError(path, std::string("injected ") + os::FileOpName(op) + " failure",
                                FileErrorKind::DiskFull);
        });
        const bool ok = write();
        os::SetFaultInjector({});
        SCOPED_TRACE("failing op " + std::to_string(k) + " (" + os::FileOpName(ops[k].first) +
                     " " + ops[k].second + ")");
        check(ops[k].first, k > renameAt, ok);
    }
}

TEST_F(ArchiveTest, AFailedWriteLeavesTheOldArchiveAndNoTemporary)
{
    const std::string path = PathOf("game.big");
    BigArchive archive(path);
    archive.AddEntry(MakeEntry("a.txt", "abc"));
    archive.AddEntry(MakeEntry("big.bin", std::string(200000, 'z')));  // several buffer flushes
    const Bytes old = TwoEntryArchive();
    ForEachFailingOp(
        [&] { return archive.Write(); },
        [&] { Put("game.big", old); },
        [&](os::FileOp op, bool afterRename, bool ok) {
            EXPECT_FALSE(ok);
            const Bytes now = Get(path);
            if (afterRename) {
                // The new file is in place but may not survive a crash; it
                // is whole, and the failure is still reported.
                EXPECT_EQ(op, os::FileOp::Flush);
                EXPECT_EQ(now.size(), 16u + 9 + 5 + 9 + 7 + 8 + 3 + 200000);
            } else {
                EXPECT_EQ(now, old);
                ExpectFailureOf(archive.LastError(), path);
            }
            EXPECT_EQ(Listing(), std::vector<std::string>{"game.big"});
        });
}

TEST_F(ArchiveTest, AFailedHeaderFileWriteLeavesTheOldHeaderFile)
{
    const std::string path = PathOf("game.big");
    BigArchive archive(path);
    archive.AddEntry(MakeEntry("a.txt", "abc"));
    const Bytes oldHeader = Text("old header file");
    ForEachFailingOp(
        [&] { return archive.WriteHeaderFile(); },
        [&] { Put("game.bh", oldHeader); },
        [&](os::FileOp op, bool afterRename, bool ok) {
            EXPECT_FALSE(ok);
            const Bytes now = Get(PathOf("game.bh"));
            if (afterRename) {
                EXPECT_EQ(op, os::FileOp::Flush);
                EXPECT_EQ(now, Cat({Text("BINF"), Le(24), Be(1), Be(24), Be(0), Be(3)}));
            } else {
                EXPECT_EQ(now, oldHeader);
                ExpectFailureOf(archive.LastError(), PathOf("game.bh"));
            }
            EXPECT_EQ(Listing(), std::vector<std::string>{"game.bh"});
        });
}

TEST_F(ArchiveTest, WritingIntoAMissingFolderFailsAndCreatesNothing)
{
    const std::string path = PathOf("no such folder/x.big");
    BigArchive archive(path);
    archive.AddEntry(MakeEntry("a.txt", "abc"));
    EXPECT_FALSE(archive.Write());
    ExpectFailureOf(archive.LastError(), path);
    EXPECT_EQ(archive.LastError()->Kind(), FileErrorKind::NotFound);
    EXPECT_FALSE(archive.WriteHeaderFile());
    ExpectFailureOf(archive.LastError(), PathOf("no such folder/x.bh"));
    EXPECT_TRUE(Listing().empty());
    // Once the folder is there, the writes succeed and keep no failure.
    fs::create_directory(dir_ / "no such folder");
    EXPECT_TRUE(archive.Write());
    EXPECT_FALSE(archive.LastError());
    EXPECT_TRUE(archive.WriteHeaderFile());
    EXPECT_FALSE(archive.LastError());
}

TEST_F(ArchiveTest, ATargetThatCannotBeReplacedFailsAndLeavesNoTemporary)
{
    // A folder where the archive should be: the final rename is refused by
    // the system itself (this works as root too, unlike a read-only folder).
    fs::create_directory(dir_ / "game.big");
    std::ofstream(dir_ / "game.big" / "keep") << "x";
    BigArchive archive(PathOf("game.big"));
    archive.AddEntry(MakeEntry("a.txt", "abc"));
    EXPECT_FALSE(archive.Write());
    ExpectFailureOf(archive.LastError(), PathOf("game.big"));
    EXPECT_EQ(Listing(), std::vector<std::string>{"game.big"});
    EXPECT_TRUE(fs::is_directory(dir_ / "game.big"));
    EXPECT_TRUE(fs::exists(dir_ / "game.big" / "keep"));
}

// --- Lookup and the rest --------------------------------------------------

TEST_F(ArchiveTest, FindEntryMatchesWholeNamesIgnoringAsciiCase)
{
    BigArchive archive(PathOf("x.big"));
    for (const char* name : {"data\\fifa.txt", "A", "a", "x/y", "blank ", "caf\xE9", "sub\\file"})
        archive.AddEntry(MakeEntry(name, ""));
    struct Lookup {
        const char* name;
        int32_t index;
    };
    const Lookup cases[] = {
        {"DATA\\FIFA.TXT", 0}, {"data\\fifa.txt", 0}, {"Data\\Fifa.Txt", 0},
        {"data/fifa.txt", -1},  // a slash never matches a backslash
        {"data\\fifa.tx", -1}, {"data\\fifa.txt ", -1}, {"ata\\fifa.txt", -1},
        {"a", 1}, {"A", 1},  // of A and a, the first
        {"x/y", 3}, {"X/Y", 3}, {"x\\y", -1},
        {"blank ", 4}, {"blank", -1}, {"BLANK ", 4},
        {"caf\xE9", 5}, {"CAF\xE9", 5}, {"caf\xC9", -1},  // only ASCII folds under 1252
        {"sub/file", -1}, {"SUB\\FILE", 6},
        {"", -1},
    };
    for (const Lookup& c : cases)
        EXPECT_EQ(archive.FindEntry(c.name), c.index) << c.name;
}

TEST_F(ArchiveTest, AddEntryOfAnExistingNameKeepsBoth)
{
    BigArchive archive = BigArchive::Open(Put("a.big", kATxtArchive));
    archive.AddEntry(MakeEntry("A.TXT", "new"));
    ASSERT_EQ(archive.EntryCount(), 2);
    EXPECT_EQ(archive.GetEntry(1).name, "A.TXT");
    EXPECT_EQ(archive.GetEntry(1).data, Text("new"));
    EXPECT_EQ(archive.FindEntry("a.txt"), 0);
    EXPECT_EQ(archive.FindEntry("A.TXT"), 0);
    ASSERT_TRUE(archive.Write()) << archive.LastError()->Describe();
    const BigArchive back = BigArchive::Open(PathOf("a.big"));
    ASSERT_EQ(back.EntryCount(), 2);
    EXPECT_EQ(back.GetEntry(0).data, Text("abc"));
    EXPECT_EQ(back.GetEntry(1).data, Text("new"));
}

TEST(HeaderFilePath, ReplacesTheFileNamesExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"data\\zdata_03.big", "data\\zdata_03.bh"},
        {"C:\\Games\\FIFA 2005\\data\\zdata_03.big", "C:\\Games\\FIFA 2005\\data\\zdata_03.bh"},
        {"/tmp/game/data/cmn.BIG", "/tmp/game/data/cmn.bh"},
        {"archive", "archive.bh"},
        {"sub.dir\\archive", "sub.dir\\archive.bh"},  // the folder's dot is no extension
        {"sub.dir/archive", "sub.dir/archive.bh"},
        {"a.b.big", "a.b.bh"},  // only the last dot
        {"name.", "name.bh"},
        {"data\\x.big.bak", "data\\x.big.bh"},
        {"", ".bh"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(HeaderFilePath(in), out) << in;
}

TEST(ReverseBytes, ReversesInPlace)
{
    struct Case {
        Bytes in;
        int32_t n;
        Bytes out;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 4, {4, 3, 2, 1}},
        {{1, 2, 3, 4, 5}, 5, {5, 4, 3, 2, 1}},  // the middle byte stays
        {{1, 2, 3, 4}, 2, {2, 1, 3, 4}},        // only the first n bytes
        {{1, 2}, 1, {1, 2}},
        {{1, 2}, 0, {1, 2}},
        {{1, 2}, -2, {1, 2}},
        {{1, 2}, INT32_MIN, {1, 2}},
    };
    for (const Case& c : cases) {
        Bytes b = c.in;
        ReverseBytes(b.data(), c.n);
        EXPECT_EQ(b, c.out) << "n = " << c.n;
    }
    // Applied to a machine value, it gives the big-endian field.
    uint32_t value = 0x11223344;
    ReverseBytes(&value, 4);
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    EXPECT_EQ(Bytes(bytes, bytes + 4), Be(0x11223344));
    EXPECT_EQ(LoadBE32(bytes), 0x11223344u);
}

}  // namespace
