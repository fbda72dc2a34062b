// Pack manifests: every line form, every fault named by its line, the joining
// of records into entries, the script and pack they make, and the checks of
// record order, of a built pack and against a game folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "InstallFixtures.h"
#include "archive/BigArchive.h"
#include "archive/BigReader.h"
#include "gameindex/RefPack.h"
#include "pack/PackBuilder.h"
#include "install/InstallPlan.h"
#include "packfile/PackIdentity.h"
#include "pack/PackCheck.h"
#include "pack/PackManifest.h"
#include "os/CodePage.h"
#include "os/FileError.h"

namespace {

using fixtures::B;
using Bytes = std::vector<uint8_t>;

class PackManifestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = os::AnsiCodePage();
        ASSERT_TRUE(os::SetAnsiCodePage(1252));
    }
    void TearDown() override { os::SetAnsiCodePage(saved_); }

private:
    int saved_ = 1252;
};

// Every case is one line after a good first line, so a diagnostic must name
// line 2 to match.
const char kFirstLine[] = "copy first.txt \"\" first.txt\n";

struct LineCase {
    const char* text;
    const char* error;    // part of the one expected error, or null
    const char* warning;  // part of the one expected warning, or null
};

const LineCase kLineCases[] = {
    // Good lines: no diagnostic at all.
    {"copy readme.txt \"\" files/readme.txt", nullptr, nullptr},
    {"  add\tdata\\ini\\x.ini\tdata\\zdata_02.big  src\\x.ini compress   # a comment", nullptr, nullptr},
    {"replace \"name with blanks.fsh\" \"data\\zdata 03.big\" \"my src.fsh\" raw", nullptr, nullptr},
    {"add a#b.ini data\\zdata_02.big a.ini", nullptr, nullptr},
    {"# copy nothing at all", nullptr, nullptr},
    {"compress all", nullptr, nullptr},
    {"copy caf\xC3\xA9.txt docs\\ cafe.txt", nullptr, nullptr},  // é is in code page 1252
    {"copy a.txt \"\" \xC5\x82.txt", nullptr, nullptr},  // a source is the host's file, in any script
    // Unknown or malformed lines.
    {"move a.txt \"\" a.txt", "unknown kind \"move\"", nullptr},
    {"Copy a.txt \"\" a.txt", "unknown kind \"Copy\"", nullptr},
    {"copy a.txt \"\"", "copy needs a name, a folder and a source file; the line has 2", nullptr},
    {"add a.ini data\\zdata_02.big", "add needs a name, an archive and a source file", nullptr},
    {"copy a b.txt c.txt d e", "too many fields", nullptr},
    {"copy a.txt \"\" a.txt compress", "compress is for entries that go into an archive", nullptr},
    {"add a.ini data\\zdata_02.big a.ini fast", "unknown word \"fast\"", nullptr},
    // A texture from a PNG: format=F, once, on textures alone.
    {"replace kit.fsh data\\zdata_03.big kit.png compress format=dxt1", nullptr, nullptr},
    {"add kit.fsh data\\zdata_03.big kit.png format=dxt9", "unknown texture format \"dxt9\"", nullptr},
    {"add kit.ini data\\zdata_03.big kit.png format=dxt1", "format= is for textures", nullptr},
    {"add kit.fsh data\\zdata_03.big kit.png format=p8 format=8888", "comes once more than it may", nullptr},
    {"copy kit.fsh \"\" kit.png format=p8", "format= is for textures that go into an archive", nullptr},
    {"copy \"a.txt docs\\ a.txt", "a double quote is not closed", nullptr},
    {"copy \"a\"b.txt \"\" a.txt", "closing double quote must be followed by a blank", nullptr},
    {"copy a\"b.txt \"\" a.txt", "a double quote inside a field", nullptr},
    {"compress", "\"compress all\"", nullptr},
    {"compress everything", "\"compress all\"", nullptr},
    // Names and targets.
    {"copy \"\" \"\" a.txt", "the name is empty", nullptr},
    {"copy INSTALL.EXEC \"\" a.txt", "install.exec is the name of the pack's install script", nullptr},
    {"add a.ini \"\" a.ini", "add needs the archive it works on", nullptr},
    {"copy a.txt \"\" \"\"", "the source file is empty", nullptr},
    {"copy \xC5\x82.txt \"\" a.txt", "not representable in the ANSI code page 1252", nullptr},
    {"add a.ini data\\\xE2\x82\xAC\xC5\x82.big a.ini", "the target", nullptr},
    {"add a.ini ..\\zdata_02.big a.ini", "the archive \"..\\zdata_02.big\" leaves the game folder", nullptr},
    {"add a.ini \"data\\.. \\x.big\" a.ini", "leaves the game folder", nullptr},
    {"add a.ini C:\\x.big a.ini", "leaves the game folder", nullptr},
    {"copy a.txt ..\\ a.txt", "the file \"..\\a.txt\" leaves the game folder", nullptr},
    {"copy ..\\..\\a.txt docs\\ a.txt", "leaves the game folder", nullptr},
    {"copy journal bigpatch-backup\\0001\\ a.txt", "lies in bigpatch-backup\\, the folder where installs keep", nullptr},
    {"copy Bigpatch-Backup.\\0001\\journal \"\" a.txt", "lies in bigpatch-backup\\", nullptr},
    {"add a.ini bigpatch-backup\\0001\\new\\f0.big a.ini", "the archive \"bigpatch-backup\\0001\\new\\f0.big\" lies in", nullptr},
    // The pack's identity.
    {"name \"Kit A\"", nullptr, nullptr},
    {"author \"J\xC3\xBCrgen \xE2\x82\xAC\"", nullptr, nullptr},  // UTF-8 beyond the code page is kept
    {"name Kit A", "name takes one text", nullptr},
    {"version", "version takes one text", nullptr},
    {"version \"\"", "the pack's version is empty", nullptr},
    {"author \"\xFF\xFE\"", "the pack's author is not UTF-8 text", nullptr},
    {"copy bigpatch.pack \"\" a.txt", "bigpatch.pack is the name of the entry holding the pack's name", nullptr},
    {"add BigPatch.Pack data\\zdata_02.big a.ini", "bigpatch.pack is the name of the entry", nullptr},
    // Installs, but probably not as meant.
    {"copy a.txt docs a.txt", nullptr, "the file becomes \"docsa.txt\""},
    {"add sub/a.ini data\\zdata_02.big a.ini", nullptr, "holds a slash"},
    {"add a.ini data/zdata_02.big a.ini", nullptr, "byte for byte"},
};

TEST_F(PackManifestTest, EachLineFormGivesItsDiagnosticOnItsLine)
{
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.text);
        const PackManifest manifest = ParsePackManifest(std::string(kFirstLine) + c.text + "\n");
        std::vector<PackIssue> errors, warnings;
        for (const PackIssue& d : manifest.diagnostics)
            (d.error ? errors : warnings).push_back(d);
        ASSERT_EQ(errors.size(), c.error ? 1u : 0u) << (errors.empty() ? "" : errors[0].text);
        ASSERT_EQ(warnings.size(), c.warning ? 1u : 0u) << (warnings.empty() ? "" : warnings[0].text);
        if (c.error) {
            EXPECT_EQ(errors[0].line, 2);
            EXPECT_NE(errors[0].text.find(c.error), std::string::npos) << errors[0].text;
            // A line with an error makes no record.
            EXPECT_EQ(manifest.records.size(), 1u);
        }
        if (c.warning) {
            EXPECT_EQ(warnings[0].line, 2);
            EXPECT_NE(warnings[0].text.find(c.warning), std::string::npos) << warnings[0].text;
        }
    }
}

TEST_F(PackManifestTest, RecordsKeepTheirFieldsExactly)
{
    const PackManifest manifest = ParsePackManifest(
        "\xEF\xBB\xBF# a pack\r\n"
        "copy readme.txt \"\" files/readme.txt\r\n"
        "\r\n"
        "  add\tdata\\ini\\x.ini\tdata\\zdata_02.big  src\\x.ini compress   # why\n"
        "replace \"name with blanks.fsh\" \"data\\zdata 03.big\" \"my src.fsh\" raw\n"
        "add \"#x\" data\\zdata_02.big a#b.ini\n"
        "copy caf\xC3\xA9.txt docs\\ cafe.txt\n"
        "copy a.txt \"\" \"\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B\\\xC5\x82.txt\"");
    ASSERT_TRUE(manifest.diagnostics.empty()) << manifest.diagnostics[0].text;
    EXPECT_FALSE(manifest.compressAll);
    struct Expected {
        int line;
        RecordKind kind;
        std::string name, target, source;
        PackCompression compression;
    };
    const Expected expected[] = {
        {2, RecordKind::Copy, "readme.txt", "", "files/readme.txt", PackCompression::Default},
        {4, RecordKind::Add, "data\\ini\\x.ini", "data\\zdata_02.big", "src\\x.ini", PackCompression::Compress},
        {5, RecordKind::Replace, "name with blanks.fsh", "data\\zdata 03.big", "my src.fsh", PackCompression::Raw},
        {6, RecordKind::Add, "#x", "data\\zdata_02.big", "a#b.ini", PackCompression::Default},
        {7, RecordKind::Copy, "caf\xE9.txt", "docs\\", "cafe.txt", PackCompression::Default},  // ANSI é
        // The source as written, UTF-8: no code page need spell it.
        {8, RecordKind::Copy, "a.txt", "", "\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B\\\xC5\x82.txt", PackCompression::Default},
    };
    ASSERT_EQ(manifest.records.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ManifestRecord& r = manifest.records[i];
        EXPECT_EQ(r.line, expected[i].line) << i;
        EXPECT_EQ(r.kind, expected[i].kind) << i;
        EXPECT_EQ(r.name, expected[i].name) << i;
        EXPECT_EQ(r.target, expected[i].target) << i;
        EXPECT_EQ(r.source, expected[i].source) << i;
        EXPECT_EQ(r.compression, expected[i].compression) << i;
    }
}

TEST_F(PackManifestTest, FieldsOf199BytesFitAnd200DoNot)
{
    const std::string fits(199, 'n'), over(200, 'n');
    for (const std::string& line : {"copy " + fits + " \"\" a", "add a " + fits + " a"})
        EXPECT_TRUE(ParsePackManifest(line).diagnostics.empty()) << line.substr(0, 10);
    const PackManifest name = ParsePackManifest("copy " + over + " \"\" a");
    ASSERT_EQ(name.diagnostics.size(), 1u);
    EXPECT_NE(name.diagnostics[0].text.find("the name \"" + over + "\" is 200 bytes; an install record holds at most 199"),
              std::string::npos);
    const PackManifest target = ParsePackManifest("add a " + over + " a");
    ASSERT_EQ(target.diagnostics.size(), 1u);
    EXPECT_NE(target.diagnostics[0].text.find("the target"), std::string::npos);
    // Bytes count, not characters: 100 é are 200 bytes in UTF-8 but 100 in ANSI.
    std::string accents;
    for (int i = 0; i < 100; ++i)
        accents += "\xC3\xA9";
    EXPECT_TRUE(ParsePackManifest("copy " + accents + " \"\" a").diagnostics.empty());
}

TEST_F(PackManifestTest, AManifestWithoutRecordsIsAnError)
{
    for (const char* text : {"", "\n\n", "# only a comment\n", "compress all\n", "\xEF\xBB\xBF"}) {
        const PackManifest manifest = ParsePackManifest(text);
        ASSERT_EQ(manifest.diagnostics.size(), 1u) << text;
        EXPECT_TRUE(manifest.diagnostics[0].error);
        EXPECT_EQ(manifest.diagnostics[0].line, 0);
        EXPECT_NE(manifest.diagnostics[0].text.find("no records"), std::string::npos);
    }
    // Lines that are all wrong are named themselves, not as an empty manifest.
    const PackManifest wrong = ParsePackManifest("move a b c\n");
    ASSERT_EQ(wrong.diagnostics.size(), 1u);
    EXPECT_EQ(wrong.diagnostics[0].line, 1);
}

// Sources from a table; a name not in it is missing.
PackSourceReader Sources(const std::map<std::string, Bytes>& files)
{
    return [files](const std::string& source) {
        const auto found = files.find(source);
        if (found == files.end())
            throw FileError("pack\\" + source, "No such file or directory", FileErrorKind::NotFound);
        return found->second;
    };
}

std::vector<PackIssue> Errors(const PackManifest& manifest)
{
    std::vector<PackIssue> errors;
    for (const PackIssue& d : manifest.diagnostics)
        if (d.error)
            errors.push_back(d);
    return errors;
}

TEST_F(PackManifestTest, EntriesComeInOrderOfFirstAppearanceOneSpellingPerName)
{
    PackManifest manifest = ParsePackManifest(
        "add B.ini data\\zdata_02.big b.ini\n"
        "copy a.txt \"\" a.txt\n"
        "add b.INI data\\zdata_03.big b-copy.ini\n"  // same name, same bytes: one entry
        "replace c.fsh data\\zdata_03.big c.fsh\n");
    const auto entries =
        GatherPackEntries(manifest, Sources({{"b.ini", B("bb")}, {"b-copy.ini", B("bb")}, {"a.txt", B("a")},
                                             {"c.fsh", B("ccc")}}));
    ASSERT_FALSE(manifest.HasErrors());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "B.ini");
    EXPECT_EQ(entries[0].bytes, B("bb"));
    EXPECT_EQ(entries[0].firstLine, 1);
    EXPECT_EQ(entries[1].name, "a.txt");
    EXPECT_EQ(entries[2].name, "c.fsh");
    EXPECT_EQ(entries[2].bytes, B("ccc"));
}

TEST_F(PackManifestTest, SourceFaultsAreNamedByTheirLine)
{
    struct Case {
        const char* manifest;
        int line;
        const char* error;
    };
    const Case cases[] = {
        {"copy a.txt \"\" a.txt\ncopy b.txt \"\" gone.txt\n", 2, "the source \"gone.txt\" is missing (pack\\gone.txt"},
        {"copy a.txt \"\" a.txt\nadd A.TXT data\\zdata_02.big other.txt\n", 2,
         "the name \"A.TXT\" has other bytes here (other.txt) than on line 1 (a.txt)"},
        {"copy a.txt \"\" a.txt\nadd a.txt data\\zdata_02.big a.txt compress\n", 2,
         "line 1 copies it as a loose file"},
        {"add a.txt data\\zdata_02.big a.txt compress\nadd a.txt data\\zdata_03.big a.txt raw\n", 2,
         "marked compress on line 1 and raw on line 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        PackManifest manifest = ParsePackManifest(c.manifest);
        ASSERT_FALSE(manifest.HasErrors());
        GatherPackEntries(manifest, Sources({{"a.txt", B("aaa")}, {"other.txt", B("other")}}));
        const auto errors = Errors(manifest);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].line, c.line);
        EXPECT_NE(errors[0].text.find(c.error), std::string::npos) << errors[0].text;
    }
}

TEST_F(PackManifestTest, CompressAllTakesArchiveEntriesOnly)
{
    PackManifest manifest = ParsePackManifest(
        "compress all\n"
        "add a.ini data\\zdata_02.big a\n"
        "copy b.txt \"\" b\n"
        "add b.txt data\\zdata_02.big b\n"      // also a loose file: stays as it is
        "replace c.fsh data\\zdata_02.big c raw\n"
        "add d.ini data\\zdata_02.big d\n");
    ASSERT_TRUE(manifest.compressAll);
    const auto entries = GatherPackEntries(manifest, Sources({{"a", B("a")}, {"b", B("b")}, {"c", B("c")}, {"d", B("d")}}));
    ASSERT_FALSE(manifest.HasErrors());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].compress);
    EXPECT_FALSE(entries[1].compress);
    EXPECT_FALSE(entries[2].compress);
    EXPECT_TRUE(entries[3].compress);
}

TEST_F(PackManifestTest, ScriptRecordsAre402BytesWithClearTails)
{
    const PackManifest manifest = ParsePackManifest(
        "copy a.txt docs\\ a\nadd b.ini data\\zdata_02.big b\nreplace c.fsh data\\zdata_03.big c\n");
    const Bytes script = MakeInstallScript(manifest.records);
    const Bytes expected = fixtures::Script({{"a.txt", "docs\\", 0, 0},
                                             {"b.ini", "data\\zdata_02.big", 1, 0},
                                             {"c.fsh", "data\\zdata_03.big", 1, 1}});
    EXPECT_EQ(script, expected);
}

Bytes Compressible(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>("goal keeper striker "[i % 20]);
    return bytes;
}

Bytes Noise(size_t size)
{
    Bytes bytes(size);
    uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245 + 12345;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

TEST_F(PackManifestTest, PackHasTheScriptFirstThenEntriesCompressedWhereAsked)
{
    const std::map<std::string, Bytes> files = {{"a", Compressible(3000)}, {"b", Compressible(3000)},
                                                {"n", Noise(500)}, {"s", Compressible(4000)}};
    PackManifest manifest = ParsePackManifest(
        "add a.ini data\\zdata_02.big a compress\n"
        "copy b.txt \"\" b\n"
        "add n.bin data\\zdata_02.big n compress\n"
        "add s.ini data\\zdata_02.big s\n");
    const auto entries = GatherPackEntries(manifest, Sources(files));
    ASSERT_FALSE(manifest.HasErrors());
    std::vector<PackIssue> notes;
    PackWriter packWriter = AssemblePack("files.data", manifest, entries, RefPackLevel::Fast, notes);
    const BigArchive& pack = packWriter.Assembled();
    EXPECT_TRUE(notes.empty());

    ASSERT_EQ(pack.EntryCount(), 5);
    EXPECT_EQ(pack.GetEntry(0).name, "install.exec");
    EXPECT_EQ(pack.GetEntry(0).data, MakeInstallScript(manifest.records));
    const char* names[] = {"a.ini", "b.txt", "n.bin", "s.ini"};
    const char* sources[] = {"a", "b", "n", "s"};
    const bool compressed[] = {true, false, false, false};  // noise does not get smaller
    for (int i = 0; i < 4; ++i) {
        const BigEntry& e = pack.GetEntry(i + 1);
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(e.name, names[i]);
        EXPECT_EQ(e.size, e.data.size());
        const Bytes& source = files.at(sources[i]);
        ASSERT_EQ(LooksLikeRefPack(e.data.data(), e.data.size()), compressed[i]);
        if (!compressed[i]) {
            EXPECT_EQ(e.data, source);
            continue;
        }
        EXPECT_LT(e.data.size(), source.size());
        Bytes decoded(source.size());
        const RefPackDecodeResult result = RefPackDecodeReference(e.data, decoded);
        EXPECT_EQ(result.produced, source.size());
        EXPECT_EQ(decoded, source);
    }

    // The same manifest again: the same entries, byte for byte.
    PackWriter againWriter = AssemblePack("files.data", manifest, GatherPackEntries(manifest, Sources(files)),
                                    RefPackLevel::Fast, notes);
    const BigArchive& again = againWriter.Assembled();
    ASSERT_EQ(again.EntryCount(), pack.EntryCount());
    for (int32_t i = 0; i < pack.EntryCount(); ++i)
        EXPECT_EQ(again.GetEntry(i).data, pack.GetEntry(i).data) << i;
}

TEST_F(PackManifestTest, TheIdentityGoesIntoAnEntryNoRecordNamesLast)
{
    const std::string records = "copy a.txt \"\" a\nadd b.ini data\\zdata_02.big b\n";
    const std::map<std::string, Bytes> files = {{"a", B("A")}, {"b", B("B")}};
    PackManifest manifest = ParsePackManifest("name \"Kit A\"\n" + records +
                                              "version 1.0\nauthor \"J\xC3\xBCrgen M.\"\n");
    ASSERT_TRUE(manifest.diagnostics.empty()) << manifest.diagnostics[0].text;
    EXPECT_EQ(manifest.identity, (PackIdentity{"Kit A", "1.0", "J\xC3\xBCrgen M."}));
    EXPECT_EQ(manifest.records.size(), 2u);
    std::vector<PackIssue> notes;
    PackWriter packWriter = AssemblePack("files.data", manifest, GatherPackEntries(manifest, Sources(files)),
                                         RefPackLevel::Fast, notes);
    const BigArchive& pack = packWriter.Assembled();
    ASSERT_EQ(pack.EntryCount(), 4);
    EXPECT_EQ(pack.GetEntry(3).name, kPackIdentityEntryName);
    EXPECT_EQ(ReadPackIdentity(BigReader::Over(pack)), manifest.identity);
    // No record names it, and the pack's own checks do not call it unused.
    InstallRecordList loaded;
    for (const PackIssue& issue : CheckPackConsistency(BigReader::Over(pack), loaded))
        ADD_FAILURE() << issue.text;

    // Without an identity the pack is laid out as before: no such entry.
    PackManifest plain = ParsePackManifest(records);
    PackWriter plainPackWriter = AssemblePack("files.data", plain, GatherPackEntries(plain, Sources(files)),
                                              RefPackLevel::Fast, notes);
    const BigArchive& plainPack = plainPackWriter.Assembled();
    EXPECT_EQ(plainPack.EntryCount(), 3);
    EXPECT_TRUE(ReadPackIdentity(BigReader::Over(plainPack)).Empty());

    // A field given twice names the line that gave it first.
    const PackManifest twice = ParsePackManifest(records + "name A\nname B\n");
    ASSERT_EQ(twice.diagnostics.size(), 1u);
    EXPECT_EQ(twice.diagnostics[0].line, 4);
    EXPECT_NE(twice.diagnostics[0].text.find("given twice (first on line 3)"), std::string::npos)
        << twice.diagnostics[0].text;
}

// The identity entry comes from a stranger: whatever it holds, what is read
// is short, valid UTF-8 without control characters.
TEST(PackIdentityTest, AnIdentityEntryIsReadAsSafeText)
{
    const std::string magic = "bigpatch pack 1\n";
    struct Case {
        const char* what;
        std::string text;
        PackIdentity expected;
    };
    const Case cases[] = {
        {"all three", magic + "name Kit A\nversion 1.0\nauthor Me\n", {"Kit A", "1.0", "Me"}},
        {"line ends CR LF, fields in any order", "bigpatch pack 1\r\nauthor Me\r\nname N\r\n", {"N", "", "Me"}},
        {"no magic line", "name Kit A\n", {}},
        {"another magic", "bigpatch pack 2\nname Kit A\n", {}},
        {"unknown fields and words alone", magic + "colour red\nname\nname X\n", {"X", "", ""}},
        {"control characters", magic + "name a\x1B[31mb\x07" "c\xC2\x9B\n", {"a[31mbc", "", ""}},
        {"invalid UTF-8", magic + "name \xFFok\xC3\n", {"ok", "", ""}},
        {"an overlong form and a surrogate", magic + "name \xC0\xAFx\xED\xA0\x80y\n", {"xy", "", ""}},
        {"cut at a character", magic + "name " + std::string(199, 'x') + "\xC3\xBC\n",
         {std::string(199, 'x'), "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParsePackIdentity(c.text), c.expected);
    }
    // What is written reads back.
    const PackIdentity identity{"Kit \xC3\xA9 A", "2.0 beta", "Someone"};
    const Bytes bytes = PackIdentityBytes(identity);
    EXPECT_EQ(ParsePackIdentity(std::string(bytes.begin(), bytes.end())), identity);
    EXPECT_EQ(DescribePackIdentity(identity), "Kit \xC3\xA9 A 2.0 beta by Someone");
    EXPECT_EQ(DescribePackIdentity(identity, false), "Kit \xC3\xA9 A 2.0 beta");
    EXPECT_EQ(DescribePackIdentity({"", "", "Me"}), "by Me");
}

// A manifest's pack, as `pack build` makes it; each source is one byte,
// the upper case of its name.
struct BuiltPack {
    PackManifest manifest;
    std::unique_ptr<PackWriter> writer;
    const BigArchive* pack = nullptr;  // the writer's, assembled
    InstallRecordList records;
};

BuiltPack Build(const char* text)
{
    BuiltPack built;
    built.manifest = ParsePackManifest(text);
    std::map<std::string, Bytes> files;
    for (const ManifestRecord& r : built.manifest.records)
        files[r.source] = B(std::string(1, static_cast<char>(std::toupper(r.source[0]))));
    const auto entries = GatherPackEntries(built.manifest, Sources(files));
    EXPECT_FALSE(built.manifest.HasErrors());
    std::vector<PackIssue> notes;
    built.writer = std::make_unique<PackWriter>(
        AssemblePack("files.data", built.manifest, entries, RefPackLevel::Fast, notes));
    built.pack = &built.writer->Assembled();
    const BigEntry& script = built.pack->GetEntry(0);
    LoadInstallScript(script.data.data(), script.data.size(), built.records);
    return built;
}

TEST_F(PackManifestTest, RecordOrderWarnings)
{
    struct Case {
        const char* manifest;
        std::vector<std::pair<std::string, std::string>> warnings;  // where, part of the text
    };
    const Case cases[] = {
        {"add a data\\zdata_02.big a\nreplace b data\\zdata_02.big b\nadd c data\\zdata_03.big c\n", {}},
        {"add a data\\zdata_02.big a\nadd c data\\zdata_03.big c\nreplace b data\\zdata_02.big b\n",
         {{"line 3", "are not consecutive (an earlier run of them ends at line 1)"}}},
        // A loose file between ends the run as well.
        {"add a data\\zdata_02.big a\ncopy x \"\" x\nadd b data\\zdata_02.big b\n", {{"line 3", "not consecutive"}}},
        {"replace a data\\mine.big a\n", {{"line 1", "no record before it makes"}}},
        // An archive the pack brings as a loose file first is made by then.
        {"copy mine.big data\\ m\nreplace a data\\MINE.big a\n", {}},
        {"add a DATA\\ZDATA_18.BIG a\n", {}},
        {"add a data\\zdata_19.big a\n", {{"line 1", "none of the game's data archives"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        const BuiltPack built = Build(c.manifest);
        const auto issues = CheckRecordOrder(built.records, OriginOf(built.manifest));
        ASSERT_EQ(issues.size(), c.warnings.size());
        for (size_t i = 0; i < issues.size(); ++i) {
            EXPECT_FALSE(issues[i].error);
            EXPECT_EQ(WhereOf(issues[i]), c.warnings[i].first);
            EXPECT_NE(issues[i].text.find(c.warnings[i].second), std::string::npos) << issues[i].text;
        }
    }
}

class PackGameTest : public PackManifestTest {
protected:
    void SetUp() override
    {
        PackManifestTest::SetUp();
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("pack_game_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / "data");
        fixtures::WriteBig((folder_ / "data" / "zdata_02.big").string(), {{"ini\\a.ini", B("a")}});
        std::filesystem::create_directories(folder_ / "data" / "bad.big");
        game_ = folder_.string() + "/";
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        PackManifestTest::TearDown();
    }

    std::filesystem::path folder_;
    std::string game_;
};

TEST_F(PackGameTest, ChecksFollowTheInstallRecordByRecord)
{
    struct Case {
        const char* manifest;
        std::vector<std::pair<std::string, std::string>> warnings;  // where, part of the text
    };
    const Case cases[] = {
        {"replace INI\\A.INI data\\zdata_02.big a\n", {}},
        {"replace ini\\b.ini data\\zdata_02.big b\n", {{"line 1", "does not hold and no add before this one"}}},
        {"add ini\\b.ini data\\zdata_02.big b\nreplace ini\\b.ini data\\zdata_02.big b\n", {}},
        {"add ini\\a.ini data\\zdata_02.big a\n", {{"line 1", "already holds"}}},
        {"add x data\\zdata_05.big x\nreplace y data\\zdata_05.big y\n",
         {{"line 1", "the game has no \"data\\zdata_05.big\""}}},
        {"add x data\\bad.big x\n", {{"line 1", "cannot be read"}}},
        // Made by the pack: its entries are what the pack brings, and here
        // that is no archive at all.
        {"copy new.big data\\ n\nreplace y data\\new.big y\n",
         {{"line 2", "\"data\\new.big\", as an earlier record of this pack writes it, is no archive"}}},
        // An archive that cannot be opened is named once, at its first record.
        {"add x data\\zdata_05.big x\nadd y data\\zdata_05.big y\ncopy a.txt \"\" a\nadd y data\\zdata_05.big y\n",
         {{"line 1", "the game has no \"data\\zdata_05.big\""}}},
        {"add x data\\zdata_02.big x\nadd x data\\zdata_02.big x\n", {{"line 2", "already holds"}}},
        {"copy a.txt \"\" a\n", {}},
        {"copy a.txt data\\ a\n", {}},
        {"copy a.txt docs\\ a\n", {{"line 1", "the game has no folder \"docs\\\""}}},
        {"copy a.txt \"\" a\ncopy ini\\a.txt data\\ a\n", {{"line 2", "no folder \"data\\ini\\\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        const BuiltPack built = Build(c.manifest);
        for (const bool asError : {true, false}) {
            const auto issues =
                CheckInstallIntoGame(BigReader::Over(*built.pack), built.records, game_, asError, OriginOf(built.manifest));
            ASSERT_EQ(issues.size(), c.warnings.size()) << (issues.empty() ? "" : issues[0].text);
            for (size_t i = 0; i < issues.size(); ++i) {
                EXPECT_EQ(WhereOf(issues[i]), c.warnings[i].first);
                EXPECT_NE(issues[i].text.find(c.warnings[i].second), std::string::npos) << issues[i].text;
                // What stops the install is an error where the author asks for it.
                const bool stops = issues[i].text.find("the install stops here") != std::string::npos;
                EXPECT_EQ(issues[i].error, stops && asError) << issues[i].text;
            }
        }
    }
}

BigArchive PackOf(const fixtures::NamedBytes& entries);

TEST_F(PackGameTest, EveryStopOfThePlanIsNamedByItsLine)
{
    PackManifest manifest = ParsePackManifest(
        "replace ini\\a.ini data\\zdata_02.big a\n"
        "replace ini\\b.ini data\\zdata_02.big b\n"   // the game's archive lacks it: the run stops
        "add ini\\a.ini data\\zdata_02.big a\n"       // already there: a warning of its own
        "add x data\\zdata_05.big x\n");             // would stop too, but after the first stop
    const auto entries = GatherPackEntries(manifest, Sources({{"a", B("A")}, {"b", B("B")}, {"x", B("X")}}));
    ASSERT_FALSE(manifest.HasErrors());
    std::vector<PackIssue> notes;
    PackWriter packWriter = AssemblePack("files.data", manifest, entries, RefPackLevel::Fast, notes);
    const BigArchive& pack = packWriter.Assembled();
    InstallRecordList records;
    LoadInstallScript(pack.GetEntry(0).data.data(), pack.GetEntry(0).data.size(), records);
    for (const bool asError : {true, false}) {
        const auto issues = CheckInstallIntoGame(BigReader::Over(pack), records, game_, asError, OriginOf(manifest));
        ASSERT_EQ(issues.size(), 3u);
        EXPECT_EQ(WhereOf(issues[0]), "line 2");
        EXPECT_EQ(issues[0].error, asError);
        EXPECT_NE(issues[0].text.find("the install stops here with the box"), std::string::npos) << issues[0].text;
        EXPECT_NE(issues[0].text.find("ini\\b.ini"), std::string::npos) << issues[0].text;
        EXPECT_EQ(WhereOf(issues[1]), "line 3");
        EXPECT_NE(issues[1].text.find("already holds"), std::string::npos);
        EXPECT_FALSE(issues[1].error);
        // Every stop is found, not only the first the run would meet.
        EXPECT_EQ(WhereOf(issues[2]), "line 4");
        EXPECT_EQ(issues[2].error, asError);
        EXPECT_NE(issues[2].text.find("the game has no \"data\\zdata_05.big\" and no record before this one "
                                      "makes it: the install stops here with the box \"error opening big!!!\""),
                  std::string::npos)
            << issues[2].text;
    }
    // The run's own plan stops at the first of them, with the same box.
    const InstallPlan run = PlanRecords(game_, BigReader::Over(pack), records);
    ASSERT_EQ(run.stops.size(), 1u);
    EXPECT_EQ(run.stops[0].record, 2u);
    // A pack that installs has nothing to say.
    PackManifest fine = ParsePackManifest("replace INI\\A.INI data\\zdata_02.big a\n");
    PackWriter finePackWriter = AssemblePack("files.data", fine, GatherPackEntries(fine, Sources({{"a", B("A")}})), RefPackLevel::Fast, notes);
    const BigArchive& finePack = finePackWriter.Assembled();
    InstallRecordList fineRecords;
    LoadInstallScript(finePack.GetEntry(0).data.data(), finePack.GetEntry(0).data.size(), fineRecords);
    EXPECT_TRUE(CheckInstallIntoGame(BigReader::Over(finePack), fineRecords, game_, true, OriginOf(fine)).empty());
}

BigArchive PackOf(const fixtures::NamedBytes& entries)
{
    BigArchive pack("files.data");
    for (const auto& [name, bytes] : entries) {
        BigEntry e;
        e.name = name;
        e.data = bytes;
        e.size = static_cast<uint32_t>(bytes.size());
        pack.AddEntry(std::move(e));
    }
    return pack;
}

TEST_F(PackManifestTest, ABuiltPacksOwnConsistency)
{
    const Bytes good = fixtures::Script({{"a.txt", "", 0, 0}, {"b.ini", "data\\zdata_02.big", 1, 0}});
    Bytes partial = good;
    partial.resize(good.size() + 10, 0);
    Bytes unterminated = fixtures::Script({{"a.txt", "", 0, 0}});
    std::fill(unterminated.begin(), unterminated.begin() + 200, 'x');
    struct Case {
        const char* what;
        fixtures::NamedBytes entries;
        std::vector<std::pair<bool, std::string>> issues;  // error?, part of the text
    };
    const Case cases[] = {
        {"good", {{"install.exec", good}, {"a.txt", B("a")}, {"B.INI", B("b")}}, {}},
        {"no script", {{"a.txt", B("a")}}, {{true, "no install.exec"}}},
        {"an entry missing", {{"install.exec", good}, {"a.txt", B("a")}}, {{true, "record 2: the pack has no entry \"b.ini\""}}},
        {"an unused entry", {{"install.exec", good}, {"a.txt", B("a")}, {"b.ini", B("b")}, {"c", B("c")}},
         {{false, "the entry \"c\" is used by no record"}}},
        {"a part record", {{"install.exec", partial}, {"a.txt", B("a")}, {"b.ini", B("b")}},
         {{false, "the last 10 bytes are ignored"}}},
        {"a name without its 0", {{"install.exec", unterminated}}, {{true, "record 1: the name has no terminating 0"}}},
        {"a script of nothing", {{"install.exec", {}}}, {{true, "holds no record"}}},
        {"a compressed script", {{"install.exec", RefPackCompress(good)}},
         {{true, "install.exec is RefPack-compressed"}, {false, "not a whole number"}, {true, "holds no record"}}},
        {"a path out", {{"install.exec", fixtures::Script({{"a.txt", "..\\", 0, 0}})}, {"a.txt", B("a")}},
         {{true, "leaves the game folder"}}},
        {"a path into the backup folder",
         {{"install.exec", fixtures::Script({{"journal", "BIGPATCH-BACKUP\\0001\\", 0, 0}})}, {"journal", B("j")}},
         {{true, "lies in bigpatch-backup\\, where installs keep what undoes them"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BigArchive pack = PackOf(c.entries);
        InstallRecordList records;
        const auto issues = CheckPackConsistency(BigReader::Over(pack), records);
        ASSERT_EQ(issues.size(), c.issues.size()) << (issues.empty() ? "" : DescribeIssue(issues[0]));
        for (size_t i = 0; i < issues.size(); ++i) {
            EXPECT_EQ(issues[i].error, c.issues[i].first);
            EXPECT_NE(DescribeIssue(issues[i]).find(c.issues[i].second), std::string::npos) << DescribeIssue(issues[i]);
        }
    }
}

}  // namespace
