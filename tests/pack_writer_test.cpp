// The one pack writer: the script first, the entries in the order given,
// the identity last when there is one; an entry streamed from a file gives
// the bytes an entry held in memory gives; and the names the format
// reserves, in any letter case.
#include <gtest/gtest.h>

#include <stdexcept>

#include "InstallFixtures.h"
#include "archive/BigArchive.h"
#include "archive/BigReader.h"
#include "packfile/PackWriter.h"
#include "packfile/ReservedNames.h"

using namespace fixtures;

namespace {

// The records match the two entries added below, so the same script serves the in-memory, streamed
// and plain packs.
const std::vector<ScriptLine> kScript = {{RecordKind::Copy, "a.txt", ""},
                                         {RecordKind::Add, "b.ini", "data\\zdata_02.big"}};

TEST(PackWriterTest, LaysOutScriptEntriesIdentityWhetherInMemoryOrStreamed)
{
    TempFolder folder;
    const std::string source = folder.Str() + "b.ini";
    WriteFile(source, B("bee"));
    const PackIdentity identity{"Kit", "1", ""};

    PackWriter inMemory(folder.Str() + "memory.data", kScript, identity);
    inMemory.Add("a.txt", B("ay"));
    inMemory.Add("b.ini", B("bee"));
    const BigArchive& assembled = inMemory.Assembled();
    // Four entries: the script, a.txt, b.ini and the identity. The indexes checked below depend on
    // that order.
    ASSERT_EQ(assembled.EntryCount(), 4);
    EXPECT_EQ(assembled.GetEntry(0).name, kInstallScriptName);
    EXPECT_EQ(assembled.GetEntry(0).data, MakeInstallScript(kScript));
    EXPECT_EQ(assembled.GetEntry(1).name, "a.txt");
    EXPECT_EQ(assembled.GetEntry(2).name, "b.ini");
    EXPECT_EQ(assembled.GetEntry(3).name, kPackIdentityEntryName);
    EXPECT_EQ(ReadPackIdentity(BigReader::Over(assembled)), identity);
    // Calling Assembled() closes the list of entries, so a later Add throws. Write() must still
    // work afterwards, as the next line relies on it.
    EXPECT_THROW(inMemory.Add("c", B("c")), std::logic_error);
    inMemory.Write();

    PackWriter streamed(folder.Str() + "streamed.data", kScript, identity);
    streamed.Add("a.txt", B("ay"));
    streamed.AddFile("b.ini", source);
    // Once an entry comes from a file, there is no assembled archive to hand out. The refusal must
    // leave the writer usable, because Write() follows on the same object.
    EXPECT_THROW(streamed.Assembled(), std::logic_error);
    streamed.Write();
    // The source file holds the same "bee" that was added from memory, so a difference in bytes
    // can only come from how the pack was written.
    EXPECT_EQ(ReadFile(folder.Path() / "streamed.data"), ReadFile(folder.Path() / "memory.data"));

    // Without an identity, no entry of it.
    PackWriter plain(folder.Str() + "plain.data", kScript);
    plain.Add("a.txt", B("ay"));
    // The script plus a.txt makes two. The script also names b.ini, but the count follows what was
    // added, not the records.
    EXPECT_EQ(plain.Assembled().EntryCount(), 2);

    // What cannot be written names the file.
    EXPECT_THROW(PackWriter(folder.Str() + "x.data", {{RecordKind::Copy, std::string(200, 'n'), ""}}),
                 std::length_error);
    PackWriter missing(folder.Str() + "x.data", kScript);
    try {
        missing.AddFile("b.ini", folder.Str() + "missing.ini");
        // Without this, a call that throws nothing would skip the catch and let the test pass.
        ADD_FAILURE() << "a missing file was added";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Path(), folder.Str() + "missing.ini");
    }
    // Built outside the try: a missing folder must surface in Write(), not in the constructor.
    PackWriter nowhere(folder.Str() + "no-such-folder/x.data", kScript);
    try {
        nowhere.Write();
        ADD_FAILURE() << "a pack was written into a missing folder";
    } catch (const FileError& e) {
        EXPECT_NE(e.Path().find("no-such-folder"), std::string::npos) << e.Path();
    }
}

TEST(PackWriterTest, TheReservedNamesInAnyCase)
{
    struct Case {
        const char* name;
        // Null marks a name that is not reserved, so this one field decides which checks run.
        const char* spelling;
    };
    // The last three are near misses: one letter short, a reserved name behind a folder, and an
    // empty name. Only the whole name counts.
    const Case cases[] = {{"install.exec", "install.exec"}, {"INSTALL.EXEC", "install.exec"},
                          {"BigPatch.Pack", "bigpatch.pack"}, {"install.exe", nullptr},
                          {"data\\install.exec", nullptr},    {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsReservedEntryName(c.name), c.spelling != nullptr);
        if (c.spelling) {
            EXPECT_STREQ(ReservedEntrySpelling(c.name), c.spelling);
            EXPECT_NE(ReservedEntryRole(c.name), nullptr);
        } else {
            EXPECT_EQ(ReservedEntrySpelling(c.name), nullptr);
        }
    }
}

}  // namespace
