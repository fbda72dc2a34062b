// restore N as a player meets it: the last install by its number refuses a
// file changed since exactly as restore does; a file an install wrote and
// the player deleted is a change too; the install taken out needs no pack
// of its own; and a later pack that spells an archive in other letters or
// with '/' still leaves the index true to the archives.
#include <gtest/gtest.h>

#include <algorithm>

#include "StackedPacks.h"
#include "gameindex/FileIndex.h"
#include "os/FaultInjection.h"
#include "history/InstallRestore.h"
#include "history/RestoreAnyInstall.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class RestoreNumberTest : public StackedPacksTest {
protected:
    // Everything in the game folder, the journals and kept copies too.
    Files Everything() const { return Snapshot(root / "game"); }

    fs::path InstallFolderOf(int number) const
    {
        char name[8];
        std::snprintf(name, sizeof name, "%04d", number);
        return root / "game" / "bigpatch-backup" / name;
    }

    // The index as the archives now in the game give it.
    Bytes RebuiltIndex() const
    {
        return BuildFileIndex((root / "game" / "data").string() + "/", IndexReadMode::WholeArchive, 1);
    }
    Bytes IndexInGame() const { return ReadFile(root / "game" / "data" / "fifa.fat"); }
};

// A file changed or deleted since an install wrote it stops restore N
// before anything moves, naming the file, whether N is the last install
// (as restore without --force) or one under later ones.
TEST_F(RestoreNumberTest, AFileChangedOrDeletedSinceIsRefusedNamingItAndNothingChanges)
{
    struct Case {
        const char* what;
        int number;
        std::function<void()> damage;
        std::vector<std::string> changed;
    };
    const fs::path game = root / "game";
    const auto rewrite = [](const fs::path& path) {
        fs::remove(path);
        WriteFile(path, B("the player's own"));
    };
    const Case cases[] = {
        {"the last, a file it created rewritten", 3, [&] { rewrite(game / "docs" / "x.txt"); }, {"docs\\x.txt"}},
        {"the last, an archive it changed rewritten", 3, [&] { rewrite(game / "data" / "zdata_02.big"); },
         {"data\\zdata_02.big"}},
        {"the last, a file it created deleted", 3, [&] { fs::remove(game / "docs" / "x.txt"); }, {"docs\\x.txt"}},
        {"the last, an archive it changed deleted", 3, [&] { fs::remove(game / "data" / "zdata_02.big"); },
         {"data\\zdata_02.big"}},
        {"a middle one, a file it replaced deleted", 2, [&] { fs::remove(game / "readme.txt"); }, {"readme.txt"}},
        {"a middle one, a later install's file deleted", 2, [&] { fs::remove(game / "docs" / "x.txt"); },
         {"docs\\x.txt"}},
        {"the first, an archive it changed deleted", 1, [&] { fs::remove(game / "data" / "zdata_01.big"); },
         {"data\\zdata_01.big"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Installed(Packs());
        c.damage();
        const Files before = Everything();
        const RestoreResult result = RestoreInstall(folder, c.number);
        EXPECT_EQ(result.status, RestoreResult::Status::Refused);
        EXPECT_EQ(result.install.number, c.number);
        EXPECT_EQ(result.changed, c.changed);
        EXPECT_TRUE(result.unrestorable.empty());
        EXPECT_EQ(DifferingFiles(Everything(), before), kSameFiles);
        EXPECT_EQ(ListJournals(folder).size(), 3u);
    }
}

// The pack an install kept is what makes it again when an earlier one is
// taken out; taking it out itself needs none of it: a missing or damaged
// copy of its own pack does not stop it while the later ones are sound.
TEST_F(RestoreNumberTest, TheInstallTakenOutNeedsNoPackOfItsOwn)
{
    const std::pair<const char*, std::function<void(const fs::path&)>> damages[] = {
        {"missing", [](const fs::path& pack) { fs::remove(pack); }},
        {"damaged",
         [](const fs::path& pack) {
             const auto size = fs::file_size(pack);
             fs::remove(pack);
             WriteFile(pack, Bytes(size, 'x'));
         }},
    };
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        const std::string folder = Installed(Packs());
        ASSERT_TRUE(fs::exists(InstallFolderOf(2) / "pack"));
        damage(InstallFolderOf(2) / "pack");
        const RestoreResult result = RestoreInstall(folder, 2);
        ASSERT_EQ(result.status, RestoreResult::Status::Restored)
            << (result.blockedBy ? result.blockedWhy : std::string("refused"));
        ASSERT_EQ(result.reapplied.size(), 1u);
        EXPECT_EQ(result.reapplied[0].number, 3);
        InstalledBeside("reference", {packPath, faces});
        EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), GameFiles(root / "reference")), kSameFiles);
    }
}

// A later pack whose records name the archive as DATA\ZDATA_02.BIG or with
// '/': made again on the archive without the install taken out, the index
// it stages must be that archive's, not the one in the game before.
TEST_F(RestoreNumberTest, TheIndexIsTrueToTheArchivesWhateverALaterPackCallsThem)
{
    for (const char* spelling : {"DATA\\ZDATA_02.BIG", "data/zdata_02.big", "Data/ZData_02.Big"}) {
        SCOPED_TRACE(spelling);
        const std::string later = (root / "later.data").string();
        MakePack(later, {{"late.txt", spelling, 1, 0}}, {{"late.txt", B("the later pack's entry")}});
        const std::string folder = Installed({packPath, kitB, later});
        ASSERT_EQ(IndexInGame(), RebuiltIndex());
        const RestoreResult result = RestoreInstall(folder, 2);
        ASSERT_EQ(result.status, RestoreResult::Status::Restored)
            << (result.blockedBy ? result.blockedWhy : std::string("refused"));
        EXPECT_EQ(IndexInGame(), RebuiltIndex());
        InstalledBeside("reference", {packPath, later});
        EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), GameFiles(root / "reference")), kSameFiles);
    }
}

// restore N puts the versions it moves into its own folder (the kept
// copies the later installs get, the files that go back into the game),
// and its journal then says where they are: each of those folders is
// flushed before that journal is written, or a power cut could leave a
// journal naming copies that are not there.
TEST_F(RestoreNumberTest, WhatTheJournalNamesIsFlushedBeforeIt)
{
    const std::string folder = Installed(Packs());
    struct Op {
        os::FileOp op;
        std::string path;
    };
    std::vector<Op> ops;
    os::SetFaultInjector([&](os::FileOp op, const std::string& path) { ops.push_back({op, path}); });
    const RestoreResult result = RestoreInstall(folder, 1);
    os::SetFaultInjector(nullptr);
    ASSERT_EQ(result.status, RestoreResult::Status::Restored);
    const auto slashed = [](std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        return path;
    };
    const std::string own = slashed(InstallFolderOf(4).string() + "/");
    const auto folderOf = [](const std::string& path) { return path.substr(0, path.find_last_of('/')); };
    // The journal written just before the first file goes into the game.
    size_t swapping = ops.size();
    for (size_t i = 0; i < ops.size() && swapping == ops.size(); ++i)
        if (ops[i].op == os::FileOp::Rename && slashed(ops[i].path).rfind(slashed((root / "game").string()), 0) == 0 &&
            slashed(ops[i].path).find("bigpatch-backup") == std::string::npos)
            for (size_t j = i; j-- > 0;)
                if (ops[j].op == os::FileOp::Rename && slashed(ops[j].path) == own + "journal") {
                    swapping = j;
                    break;
                }
    ASSERT_LT(swapping, ops.size());
    size_t placed = 0;
    for (size_t i = 0; i < swapping; ++i) {
        const std::string path = slashed(ops[i].path);
        if ((ops[i].op != os::FileOp::Link && ops[i].op != os::FileOp::Rename) || path.rfind(own, 0) != 0 ||
            (path.find("/new/final/") == std::string::npos && path.find("/redo/") == std::string::npos) ||
            path.find("/journal") != std::string::npos)
            continue;
        ++placed;
        bool flushed = false;
        for (size_t j = i + 1; j < swapping && !flushed; ++j)
            flushed = ops[j].op == os::FileOp::Flush && slashed(ops[j].path) == folderOf(path);
        EXPECT_TRUE(flushed) << path << " is not flushed before the journal names it";
    }
    EXPECT_GE(placed, 2u);
}

// A file the install taken out made, which nothing later writes, is moved
// out of the game to be kept: its folder in the game is flushed before the
// next change, so that after a power cut it is gone or the journal says
// where it went.
TEST_F(RestoreNumberTest, AFileMovedOutOfTheGameIsFlushedOutBeforeTheNextChange)
{
    const std::string folder = Installed(Packs());
    const fs::path made = root / "game" / "docs" / "new.txt";  // Kit A's, nobody else's
    ASSERT_TRUE(fs::exists(made));
    struct Op {
        os::FileOp op;
        std::string path;
        bool madeThere;  // before the operation
    };
    std::vector<Op> ops;
    os::SetFaultInjector([&](os::FileOp op, const std::string& path) { ops.push_back({op, path, fs::exists(made)}); });
    const RestoreResult result = RestoreInstall(folder, 1);
    os::SetFaultInjector(nullptr);
    ASSERT_EQ(result.status, RestoreResult::Status::Restored);
    ASSERT_FALSE(fs::exists(made));
    size_t out = ops.size();
    for (size_t i = 0; i < ops.size() && out == ops.size(); ++i)
        if (ops[i].madeThere && (i + 1 == ops.size() || !ops[i + 1].madeThere))
            out = i;
    ASSERT_LT(out, ops.size()) << "docs/new.txt left the game by no operation seen";
    EXPECT_EQ(ops[out].op, os::FileOp::Rename) << ops[out].path;
    const auto slashed = [](std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        return path;
    };
    bool flushed = false;
    for (size_t j = out + 1; j < ops.size() && ops[j].op == os::FileOp::Flush && !flushed; ++j)
        flushed = slashed(ops[j].path) == slashed((root / "game" / "docs").string());
    EXPECT_TRUE(flushed) << "the game's docs folder is not flushed after docs/new.txt is moved out";
}

// Once a restore is made its install's folder goes, the journal last of its
// files: that removal is made durable before the folders go, so that after
// a power cut the next run either finds the journal and finishes the job
// or finds no install at all.
TEST_F(RestoreNumberTest, AJournalsRemovalIsFlushedBeforeItsFolderGoes)
{
    const std::string folder = Installed(Packs());
    std::vector<std::pair<os::FileOp, std::string>> ops;
    os::SetFaultInjector([&](os::FileOp op, const std::string& path) { ops.emplace_back(op, path); });
    const RestoreResult result = RestoreLastInstall(folder, false);
    os::SetFaultInjector(nullptr);
    ASSERT_EQ(result.status, RestoreResult::Status::Restored);
    const auto slashed = [](std::string path) {
        std::replace(path.begin(), path.end(), '\\', '/');
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        return path;
    };
    const std::string own = slashed(InstallFolderOf(3).string());
    size_t removed = ops.size();
    for (size_t i = 0; i < ops.size() && removed == ops.size(); ++i)
        if (ops[i].first == os::FileOp::Remove && slashed(ops[i].second) == own + "/journal")
            removed = i;
    ASSERT_LT(removed, ops.size()) << "the journal of install 3 was never removed";
    ASSERT_LT(removed + 1, ops.size());
    EXPECT_EQ(ops[removed + 1].first, os::FileOp::Flush);
    EXPECT_EQ(slashed(ops[removed + 1].second), own);
    EXPECT_FALSE(fs::exists(InstallFolderOf(3)));
}

}  // namespace
