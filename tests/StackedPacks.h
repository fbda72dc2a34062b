#pragma once
// Three packs installed in a row into the three-archive game, each with a
// name and version: Kit A (the game's own pack of ThreeArchiveGame.h), Kit B,
// which writes over entries and a file Kit A wrote, and Faces, which writes
// over some of both. None needs another: each can be taken out. What the tests
// of owners, conflicts and of restoring any one install run on.

#include "ThreeArchiveGame.h"
#include "packfile/PackIdentity.h"

namespace fixtures {

class StackedPacksTest : public ThreeArchiveGameTest {
protected:
    void SetUp() override
    {
        ThreeArchiveGameTest::SetUp();
        // Kit A: the three-archive game's own pack, with an identity.
        NamedBytes entries = ReadBig(packPath);
        entries.emplace_back(kPackIdentityEntryName, PackIdentityBytes({"Kit A", "1.0", "A"}));
        WriteBig(packPath, entries);
        kitB = (root / "kit-b.data").string();
        MakePack(kitB,
                 {{"A\\ONE.TXT", "data\\zdata_01.big", 1, 1},   // Kit A replaced it
                  {"b\\name.txt", "data\\zdata_02.big", 1, 1},  // the game's own
                  {"kit_b.txt", "data\\zdata_02.big", 1, 0},    // its own
                  {"readme.txt", "", 0, 0}},                    // Kit A replaced it
                 {{"a\\one.txt", B("one, as Kit B has it")}, {"b\\name.txt", B("Kit B's name")},
                  {"kit_b.txt", B("only Kit B adds this")}, {"readme.txt", B("Kit B readme")},
                  {kPackIdentityEntryName, PackIdentityBytes({"Kit B", "2.0", "B"})}});
        faces = (root / "faces.data").string();
        MakePack(faces,
                 {{"b\\model.o", "data\\zdata_02.big", 1, 1},   // Kit A replaced it
                  {"b\\name.txt", "data\\zdata_02.big", 1, 1},  // Kit B replaced it
                  {"face.fsh", "data\\zdata_02.big", 1, 0},
                  {"x.txt", "docs\\", 0, 0}},
                 {{"b\\model.o", Bytes(700, 3)}, {"b\\name.txt", B("the face of name")},
                  {"face.fsh", Bytes(50, 4)}, {"x.txt", B("faces x")},
                  {kPackIdentityEntryName, PackIdentityBytes({"Faces", "3", "C"})}});
    }

    std::vector<std::string> Packs() const { return {packPath, kitB, faces}; }

    // Installs `packs` in order into a fresh copy of the game; the game's
    // folder.
    std::string Installed(const std::vector<std::string>& packs)
    {
        const std::string game = FreshGame();
        for (const std::string& pack : packs) {
            SilentUi ui;
            EXPECT_EQ(Install(game, ui, pack), InstallOutcome::Complete) << pack << ": " << ui.last;
        }
        return game;
    }

    // `packs` installed in order into a copy of the original game in
    // root/`name`; the game's folder.
    std::string InstalledBeside(const std::string& name, const std::vector<std::string>& packs)
    {
        namespace fs = std::filesystem;
        fs::remove_all(root / name);
        fs::copy(root / "template", root / name, fs::copy_options::recursive);
        const std::string game = (root / name).string() + "/";
        for (const std::string& pack : packs) {
            SilentUi ui;
            EXPECT_EQ(Install(game, ui, pack), InstallOutcome::Complete) << pack << ": " << ui.last;
        }
        return game;
    }

    std::string kitB, faces;
};

}  // namespace fixtures
