// A modder's folder against the game: which archive a name several hold is
// replaced in, what counts as the game's own bytes, and the manifest's
// lines for names that need quoting.
#include <gtest/gtest.h>

#include "InstallFixtures.h"
#include "gameindex/RefPack.h"
#include "pack/PackFromFolder.h"
#include "pack/PackManifest.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class PackFromFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(game.Path() / "data");
        fs::create_directories(game.Path() / "docs");
        plain = B(std::string(3000, 'k') + "kit colours");
        packed = RefPackCompress(plain);
        ASSERT_TRUE(LooksLikeRefPack(packed.data(), packed.size()));
        // "shared.txt" in two archives: the index lists zdata_01's first.
        WriteBig((game.Path() / "data" / "zdata_01.big").string(), {{"shared.txt", B("one")}, {"kit.fsh", packed}});
        WriteBig((game.Path() / "data" / "zdata_03.big").string(), {{"Shared.txt", B("three")}, {"raw.dat", B("raw")}});
        WriteFile(game.Path() / "docs" / "notes.txt", B("notes"));
    }

    FolderFile File(const std::string& name, const Bytes& bytes)
    {
        std::string relative = name;
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        const fs::path path = folder.Path() / relative;
        fs::create_directories(path.parent_path());
        WriteFile(path, bytes);
        return {name, path.string(), "work/" + relative, relative, bytes.size()};
    }

    TempFolder game, folder;
    Bytes plain, packed;
};

TEST_F(PackFromFolderTest, EachFileIsReplacedCopiedOrLeftOutAsTheGameHoldsIt)
{
    const std::vector<FolderFile> files = {
        File("shared.txt", B("mine")),   // two archives hold it: the first listed
        File("kit.fsh", plain),          // the game's bytes, decoded: left out
        File("raw.dat", B("raw")),       // the game's bytes: left out
        File("docs\\notes.txt", B("my notes")),  // a loose file of the game, changed
        File("docs\\new file.txt", B("new")),    // new, in a loose folder of the game
        File("docs\\notes2.txt", B("notes")),
        File("readme_mine.txt", B("mine")),      // new, in the game folder itself
    };
    const PackDraft draft = DraftPackFromFolder(files, game.Str(), "");
    EXPECT_TRUE(draft.unresolved.empty());
    EXPECT_EQ(draft.same, 2u);
    ASSERT_EQ(draft.lines.size(), 5u);
    // Copies first, then each archive's records.
    EXPECT_EQ(draft.lines[0].kind, RecordKind::Copy);
    EXPECT_EQ(draft.lines[0].name, "new file.txt");
    EXPECT_EQ(draft.lines[0].target, "docs\\");
    EXPECT_EQ(draft.lines[3].kind, RecordKind::Copy);
    EXPECT_EQ(draft.lines[3].name, "readme_mine.txt");
    EXPECT_EQ(draft.lines[3].target, "");
    EXPECT_EQ(draft.lines[4].kind, RecordKind::Replace);
    EXPECT_EQ(draft.lines[4].name, "shared.txt");
    EXPECT_EQ(draft.lines[4].target, "data\\zdata_01.big");
    EXPECT_EQ(draft.lines[4].comment, "also in data\\zdata_03.big; the game reads the entry of data\\zdata_01.big");

    // The manifest reads back as the lines it was written from.
    const PackManifest manifest = ParsePackManifest(ManifestTextOf(draft, {"heading"}));
    EXPECT_FALSE(manifest.HasErrors());
    ASSERT_EQ(manifest.records.size(), 5u);
    EXPECT_EQ(manifest.records[0].name, "new file.txt");
    EXPECT_EQ(manifest.records[0].source, "work/docs/new file.txt");
    EXPECT_EQ(manifest.records[3].target, "");
    EXPECT_EQ(manifest.records[4].target, "data\\zdata_01.big");
}

TEST_F(PackFromFolderTest, AChangedRefPackEntryIsReplacedCompressedUnlessTheFileIsRefPackItself)
{
    Bytes changed = plain;
    changed.push_back('!');
    PackDraft draft = DraftPackFromFolder({File("kit.fsh", changed)}, game.Str(), "");
    ASSERT_EQ(draft.lines.size(), 1u);
    EXPECT_TRUE(draft.lines[0].compress);
    draft = DraftPackFromFolder({File("kit.fsh", RefPackCompress(changed))}, game.Str(), "");
    ASSERT_EQ(draft.lines.size(), 1u);
    EXPECT_FALSE(draft.lines[0].compress);
}

TEST_F(PackFromFolderTest, NamesNoArchiveHoldsAreAddedOnlyWhereTold)
{
    const std::vector<FolderFile> files = {File("data\\kits\\kit_99.fsh", B("new"))};
    PackDraft draft = DraftPackFromFolder(files, game.Str(), "");
    ASSERT_EQ(draft.unresolved.size(), 1u);
    EXPECT_EQ(draft.unresolved[0].name, "data\\kits\\kit_99.fsh");
    EXPECT_TRUE(draft.lines.empty());
    draft = DraftPackFromFolder(files, game.Str(), "data\\zdata_03.big");
    ASSERT_EQ(draft.lines.size(), 1u);
    EXPECT_EQ(draft.lines[0].kind, RecordKind::Add);
    EXPECT_EQ(draft.lines[0].target, "data\\zdata_03.big");
}

TEST_F(PackFromFolderTest, TheGamesOwnFilesAreSkippedWithTheReason)
{
    const std::vector<FolderFile> files = {File("data\\fifa.fat", B("x")), File("data\\zdata_01.bh", B("x")),
                                           File("data\\zdata_03.big", B("x")),
                                           File("bigpatch-backup\\0001\\journal", B("x"))};
    const PackDraft draft = DraftPackFromFolder(files, game.Str(), "");
    EXPECT_TRUE(draft.lines.empty());
    ASSERT_EQ(draft.skipped.size(), 4u);
    for (const SkippedFile& s : draft.skipped)
        EXPECT_FALSE(s.why.empty()) << s.shown;
}

}  // namespace
