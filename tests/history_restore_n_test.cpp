// Taking out any install, not only the last: the game ends byte for byte as
// installing the others in order on the original gives; nothing is changed
// when a later install cannot be made again; and the proof of failing every
// operation and ending the process at each holds for it as for an install.
#include <fstream>

#include <gtest/gtest.h>

#include "FaultProof.h"
#include "StackedPacks.h"
#include "history/InstallOwners.h"
#include "history/InstallRestore.h"
#include "install/InstallRun.h"
#include "history/RestoreAnyInstall.h"
#include "history/SwapTransaction.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class RestoreAnyInstallTest : public StackedPacksTest {
protected:
    static std::vector<int> Numbers(const std::string& game)
    {
        std::vector<int> numbers;
        for (const Journal& j : ListJournals(game))
            numbers.push_back(j.number);
        return numbers;
    }

    // Everything in the game folder, the journals and kept copies too.
    Files Everything() const { return Snapshot(root / "game"); }

    fs::path InstallFolderOf(int number) const
    {
        char name[8];
        std::snprintf(name, sizeof name, "%04d", number);
        return root / "game" / "bigpatch-backup" / name;
    }

    // The copy install `number` kept of `relative`.
    fs::path KeptCopyOf(int number, const std::string& relative) const
    {
        for (const Journal& j : ListJournals((root / "game").string() + "/"))
            for (const JournalFile& f : j.files)
                if (j.number == number && f.relative == relative)
                    return InstallFolderOf(number) / "old" / f.backup.substr(4);
        ADD_FAILURE() << relative << " is not kept by install " << number;
        return {};
    }

    // New bytes for a file that may be a second name of another (a kept
    // pack is one of the pack installed): the other stays as it is.
    static void Rewrite(const fs::path& path, const Bytes& bytes)
    {
        fs::remove(path);
        WriteFile(path, bytes);
    }

    // Every finished install undone, newest first; false when one is not.
    static bool RestoreAll(const std::string& game)
    {
        for (;;) {
            const RestoreResult result = RestoreLastInstall(game, false);
            if (result.status == RestoreResult::Status::NothingToUndo)
                return true;
            if (result.status != RestoreResult::Status::Restored)
                return false;
        }
    }
};

TEST_F(RestoreAnyInstallTest, TakingOutAnInstallEqualsInstallingTheOthersOnTheOriginal)
{
    const std::vector<std::string> packs = Packs();
    for (int taken : {1, 2}) {
        SCOPED_TRACE("restore " + std::to_string(taken));
        const std::string game = Installed(packs);
        std::vector<std::string> others;
        std::vector<int> left;
        for (int k = 1; k <= 3; ++k)
            if (k != taken) {
                others.push_back(packs[k - 1]);
                left.push_back(k);
            }
        const RestoreResult result = RestoreInstall(game, taken);
        ASSERT_EQ(result.status, RestoreResult::Status::Restored) << result.blockedWhy;
        EXPECT_EQ(result.install.number, taken);
        EXPECT_EQ(result.unfinished, "");
        std::vector<int> again;
        for (const Journal& j : result.reapplied)
            again.push_back(j.number);
        EXPECT_EQ(again, (std::vector<int>(left.begin() + (taken == 1 ? 0 : 1), left.end())));

        InstalledBeside("reference", others);
        EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), GameFiles(root / "reference")), kSameFiles);
        // The history: the others, by their numbers and packs, done.
        EXPECT_EQ(Numbers(game), left);
        EXPECT_TRUE(NoUnfinishedInstall(game));
        for (const Journal& j : ListJournals(game))
            EXPECT_EQ(j.identity.name, (std::vector<std::string>{"Kit A", "Kit B", "Faces"}[j.number - 1]));
        // Owners follow: b\name.txt, which Kit B and Faces replace, is the
        // last one's that is left.
        const InstallOwners owners(ListJournals(game));
        const OwnedThing* name = owners.Entry("data\\zdata_02.big", "b\\name.txt");
        ASSERT_TRUE(name);
        ASSERT_GE(name->Owner(), 0);
        EXPECT_EQ(owners.Journals()[name->touches[static_cast<size_t>(name->Owner())].install].number, 3);
        EXPECT_EQ(name->touches.size(), taken == 2 ? 1u : 2u);
        // Each install left undoes to the game before it, and all of them to
        // the original game.
        ASSERT_EQ(RestoreLastInstall(game, false).status, RestoreResult::Status::Restored);
        InstalledBeside("reference", {others[0]});
        EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), GameFiles(root / "reference")), kSameFiles);
        ASSERT_TRUE(RestoreAll(game));
        EXPECT_EQ(Snapshot(root / "game"), Snapshot(root / "template"));
    }
}

// A restore that fails once its files are in place, and whose roll-back
// cannot put them back either, names every file it left: the next run's
// recovery puts them back.
TEST_F(RestoreAnyInstallTest, AFailedRollBackNamesEveryFileItLeft)
{
    const std::string game = Installed(Packs());
    const Files installed = GameFiles(root / "game");
    const std::string backups = (root / "game" / "bigpatch-backup").string();
    // Once its files are swapped in, the journal saying "done" cannot be
    // renamed into place, nor any game file.
    bool swapped = false, failing = false;
    os::SetFaultInjector([&](os::FileOp op, const std::string& to) {
        if (op != os::FileOp::Rename)
            return;
        const bool gameFile = to.find("bigpatch-backup") == std::string::npos;
        const std::string name = to.substr(to.find_last_of("\\/") + 1);
        const bool journal = name == kJournalFileName;
        failing = failing || (swapped && journal);
        if (failing && (gameFile || journal))
            throw os::InjectedError(to, FileErrorKind::AccessDenied);
        swapped = swapped || gameFile;
    });
    std::string said;
    try {
        RestoreInstall(game, 1);
    } catch (const FileError& e) {
        said = e.Describe();
    }
    os::SetFaultInjector(nullptr);
    EXPECT_NE(said.find("not put back (the next run puts it back): "), std::string::npos) << said;
    EXPECT_NE(said.find("not put back either"), std::string::npos) << said;  // more than one file
    EXPECT_NE(GameFiles(root / "game"), installed);                           // caught half way
    EXPECT_TRUE(Recover(game));
    EXPECT_TRUE(NoUnfinishedInstall(game));
    EXPECT_EQ(GameFiles(root / "game"), installed);
    EXPECT_EQ(Numbers(game), (std::vector<int>{1, 2, 3}));
}

// Taking out the first of three makes the two later ones again in a row:
// what the second writes is what the third keeps. Taking out the last is
// the plain restore.
TEST_F(RestoreAnyInstallTest, TheLastByItsNumberIsThePlainRestore)
{
    const std::string game = Installed(Packs());
    const RestoreResult result = RestoreInstall(game, 3);
    ASSERT_EQ(result.status, RestoreResult::Status::Restored);
    EXPECT_TRUE(result.reapplied.empty());
    InstalledBeside("reference", {packPath, kitB});
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), GameFiles(root / "reference")), kSameFiles);
    EXPECT_EQ(Numbers(game), (std::vector<int>{1, 2}));
}

TEST_F(RestoreAnyInstallTest, ANumberNoInstallHasIsRefusedWithTheNumbersThereAre)
{
    const std::string game = Installed(Packs());
    const Files before = Everything();
    for (int number : {0, 4, 99}) {
        const RestoreResult result = RestoreInstall(game, number);
        EXPECT_EQ(result.status, RestoreResult::Status::NotRecorded);
        EXPECT_EQ(result.recorded, (std::vector<int>{1, 2, 3}));
    }
    EXPECT_EQ(Everything(), before);
}

// What keeps the restore from being made is found before anything changes:
// the game, its journals and kept copies stay exactly as they were.
TEST_F(RestoreAnyInstallTest, WhatTheRestoreCannotDoStopsItBeforeAnyChange)
{
    // A pack that replaces an entry only Kit B adds.
    const std::string needsKitB = (root / "needs-b.data").string();
    MakePack(needsKitB, {{"kit_b.txt", "data\\zdata_02.big", 1, 1}}, {{"kit_b.txt", B("after Kit B")}});
    struct Case {
        const char* what;
        std::vector<std::string> packs;
        std::function<void()> damage;
        int blockedBy;            // the later install named, or 0
        const char* why;          // in the refusal's words
        std::string changed;      // a file named as changed since, or empty
        std::string unrestorable; // a file whose kept copy will not do, or empty
    };
    const Case cases[] = {
        {"a later replace of an entry only it added", {packPath, kitB, needsKitB}, [] {}, 3,
         "replace of \"kit_b.txt\", which \"data\\zdata_02.big\" does not hold", "", ""},
        {"a later install's kept pack changed", Packs(),
         [&] { Rewrite(InstallFolderOf(3) / "pack", Bytes(fs::file_size(InstallFolderOf(3) / "pack"), 'x')); }, 3,
         "is no longer the pack it installed", "", ""},
        {"a later install's kept pack gone", Packs(), [&] { fs::remove(InstallFolderOf(3) / "pack"); }, 3,
         "is missing", "", ""},
        {"a later install from before packs were kept", Packs(),
         [&] {
             Journal j = ListJournals((root / "game").string() + "/").back();
             j.keptPack.clear();
             WriteJournal((root / "game").string() + "/", j);
         },
         3, "kept no copy of its pack", "", ""},
        {"a file changed since", Packs(), [&] { Rewrite(root / "game" / "docs" / "x.txt", B("mine")); }, 0, "",
         "docs\\x.txt", ""},
        {"a kept copy from before the install damaged", Packs(),
         [&] { Rewrite(KeptCopyOf(2, "data\\zdata_02.big"), B("not what was kept")); }, 0, "", "",
         "data\\zdata_02.big"},
        {"a loose file's kept copy from before the install damaged", Packs(),
         [&] { Rewrite(KeptCopyOf(2, "readme.txt"), B("not what was kept")); }, 0, "", "", "readme.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = Installed(c.packs);
        c.damage();
        const Files before = Everything();
        const RestoreResult result = RestoreInstall(game, 2);
        EXPECT_EQ(result.status, RestoreResult::Status::Refused);
        EXPECT_EQ(result.blockedBy ? result.blockedBy->number : 0, c.blockedBy);
        EXPECT_NE(result.blockedWhy.find(c.why), std::string::npos) << result.blockedWhy;
        EXPECT_EQ(result.changed, c.changed.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.changed});
        std::vector<std::string> unrestorable;
        for (const UnrestorableFile& f : result.unrestorable)
            unrestorable.push_back(f.relative);
        EXPECT_EQ(unrestorable, c.unrestorable.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.unrestorable});
        EXPECT_EQ(DifferingFiles(Everything(), before), kSameFiles);
    }
}

// The kept pack is a copy of its own: a new version of the pack written over
// the player's download (as cp or wget -O do, in place) leaves it as it was,
// and the install can still be made again.
TEST_F(RestoreAnyInstallTest, APackWrittenOverInPlaceLeavesTheKeptPackAsItWas)
{
    const std::string game = Installed(Packs());
    const Bytes kept = ReadFile(InstallFolderOf(3) / "pack");
    {
        std::ofstream over(faces, std::ios::binary | std::ios::trunc);
        over << "a new version, downloaded over the old one";
    }
    EXPECT_EQ(ReadFile(InstallFolderOf(3) / "pack"), kept);
    EXPECT_EQ(RestoreInstall(game, 2).status, RestoreResult::Status::Restored);
}

// A later install's old\ replaced by a link to a folder outside the game
// (holding what was kept, so that every check of the copies passes): the
// restore reads and moves nothing through it, names it, and changes nothing.
TEST_F(RestoreAnyInstallTest, ALinkPlantedAsALaterInstallsKeptFolderIsRefused)
{
    const std::string game = Installed(Packs());
    const fs::path kept = InstallFolderOf(3) / "old";
    const fs::path outside = root / "outside-old";
    fs::rename(kept, outside);
    fs::create_directory_symlink(outside, kept);
    const Files outsideBefore = Snapshot(outside);
    const Files before = Everything();
    try {
        RestoreInstall(game, 2);
        ADD_FAILURE() << "the restore went through the link";
    } catch (const FileError& e) {
        EXPECT_NE(e.Path().find("0003"), std::string::npos) << e.Path();
        EXPECT_NE(e.Cause().find("symbolic link"), std::string::npos) << e.Cause();
    }
    EXPECT_EQ(DifferingFiles(Everything(), before), kSameFiles);
    EXPECT_EQ(Snapshot(outside), outsideBefore);
}

// Restore 1 of three under the whole proof: every operation failed with
// each kind of error, once or for good, and the process ended at each; the
// game, its journals and its kept copies end as before the restore or as
// the whole restore leaves them. One test per kind of error, and one for
// the ends, so that they run side by side.
class RestoreAnyInstallProof : public RestoreAnyInstallTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        RestoreAnyInstallTest::SetUp();
        InstalledBeside("installed", Packs());
        before_ = Snapshot(root / "installed");
        restore_.freshGame = [this] {
            fs::remove_all(root / "game");
            fs::copy(root / "installed", root / "game", fs::copy_options::recursive);
            return (root / "game").string() + "/";
        };
        restore_.run = [](const std::string& game) {
            try {
                return RestoreInstall(game, 1).status == RestoreResult::Status::Restored;
            } catch (const FileError&) {
                return false;
            }
        };
        restore_.state = [this](const std::string&) {
            const Files now = Everything();
            return now == before_ ? GameState::Before : now == after_ ? GameState::After : GameState::Neither;
        };
        restore_.cleansUpItself = false;
        restore_.gameFilesState = [this](const std::string&) {
            const Files now = GameFiles(root / "game");
            return now == GameFiles(root / "installed") ? GameState::Before
                   : now == afterGame_                  ? GameState::After
                                                        : GameState::Neither;
        };
        ASSERT_EQ(RestoreInstall(restore_.freshGame(), 1).status, RestoreResult::Status::Restored);
        after_ = Everything();
        afterGame_ = GameFiles(root / "game");
        ASSERT_NE(after_, before_);
        K_ = CountFileOperations(restore_);
        ASSERT_GT(K_, 40);
    }

    ProvenOperation restore_;
    Files before_, after_, afterGame_;
    long K_ = 0;
};

TEST_P(RestoreAnyInstallProof, EveryFailedOperationLeavesTheGameAsBeforeOrAfter)
{
    const FileErrorKind error = kFaultErrors[static_cast<size_t>(GetParam())];
    const FaultTally failed = FailEveryOperation(restore_, K_, {error});
    EXPECT_EQ(failed.runs, 2 * K_);
    EXPECT_EQ(failed.held, failed.runs) << ::testing::PrintToString(failed.losses);
    std::printf("restore 1 of 3: K = %ld operations; %ld of %ld failed runs held\n", K_, failed.held, failed.runs);
}

INSTANTIATE_TEST_SUITE_P(EachError, RestoreAnyInstallProof, ::testing::Range(0, static_cast<int>(kFaultErrors.size())));

// The proof notices a restore that does not put back what it changed, or
// keeps no journal of it.
TEST_F(RestoreAnyInstallProof, TheProofNoticesAMissingRollbackOrJournal)
{
    TurnOffSafeguardForTesting(SafeguardOff::Rollback);
    const FaultTally failed =
        FailEveryOperation(restore_, K_, {FileErrorKind::IoError}, {os::FaultMode::FailOnce}, true);
    TurnOffSafeguardForTesting(SafeguardOff::Journal);
    const FaultTally ended = EndAtEveryOperation(restore_, K_, true);
    TurnOffSafeguardForTesting(SafeguardOff::None);
    EXPECT_GT(failed.losses.size(), 0u);
    EXPECT_GT(ended.losses.size(), 0u);
}

TEST_F(RestoreAnyInstallProof, EveryInterruptedOperationLeavesTheGameAsBeforeOrAfter)
{
    const FaultTally ended = EndAtEveryOperation(restore_, K_);
    EXPECT_EQ(ended.held, K_) << ::testing::PrintToString(ended.losses);
    std::printf("restore 1 of 3: K = %ld operations; %ld of %ld interrupted runs held\n", K_, ended.held, ended.runs);
}

}  // namespace
