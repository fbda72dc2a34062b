// Disable and enable under the proof of failing every file operation and
// ending the process at each: the game, its journals and the kept packs end
// as before or as after, never with the pack lost or the install listed
// twice; an enable of a record no longer disabled changes nothing.
#include <gtest/gtest.h>

#include "FaultProof.h"
#include "StackedPacks.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/DisableInstall.h"
#include "history/FileHash.h"
#include "history/InstallHistory.h"
#include "history/RestoreAnyInstall.h"
#include "install/InstallRun.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

// "1:disabled 2:done 3:done", each disabled or done install's kept pack
// checked against its hash ("!" after it when it is not there or not it).
std::string Records(const std::string& game)
{
    const InstallHistory history(game);
    std::string text;
    for (const Journal& j : history.All()) {
        text += (text.empty() ? "" : " ") + std::to_string(j.number) + ":" + JournalStateName(j.state);
        if (!history.KeptPackFault(j).empty())
            text += "!";
    }
    return text;
}

class DisableTest : public StackedPacksTest {
protected:
    std::string Game() const { return (root / "game").string() + "/"; }
    void FreshFrom(const std::string& name)
    {
        fs::remove_all(root / "game");
        fs::copy(root / name, root / "game", fs::copy_options::recursive);
    }
};

TEST_F(DisableTest, DisableKeepsTheRecordAndPackAndEnableMakesItAgainOnTop)
{
    InstalledBeside("game", Packs());
    const std::string game = Game();
    ASSERT_EQ(DisableInstall(game, 1).status, RestoreResult::Status::Restored);
    EXPECT_EQ(Records(game), "1:disabled 2:done 3:done");
    // Its folder holds its journal and its pack, nothing else.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(root / "game" / "bigpatch-backup" / "0001"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"journal", "pack"}));
    // As restore 1 leaves a copy of the game.
    const std::string restored = InstalledBeside("restored", Packs());
    ASSERT_EQ(RestoreInstall(restored, 1).status, RestoreResult::Status::Restored);
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), GameFiles(root / "restored")), kSameFiles);

    SilentUi ui;
    const EnableResult enabled = EnableInstall(game, 1, ui);
    ASSERT_EQ(enabled.status, EnableResult::Status::Enabled) << ui.last;
    EXPECT_EQ(enabled.number, 4);
    EXPECT_EQ(Records(game), "2:done 3:done 4:done");
    EXPECT_EQ(ListJournals(game).back().pack, packPath) << "the pack as the install was given it";
    SilentUi again;
    EXPECT_EQ(Install(restored, again, packPath), InstallOutcome::Complete) << again.last;
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), GameFiles(root / "restored")), kSameFiles);
}

// Two enables of one record, the second run after the first had checked:
// the run itself refuses a record that is no longer disabled.
TEST_F(DisableTest, AnInstallThatEnablesARecordNoLongerDisabledChangesNothing)
{
    InstalledBeside("game", Packs());
    const std::string game = Game();
    const Files before = Snapshot(root / "game");
    for (const char* folder : {"0002", "0009"}) {
        InstallRequest request;
        request.gameFolder = game;
        request.packPath = (root / "game" / "bigpatch-backup" / "0002" / "pack").string();
        request.enables = folder;
        InstallRecordList records;
        SilentUi ui;
        EXPECT_EQ(RunInstall(request, records, ui), InstallOutcome::Failed) << folder;
        EXPECT_NE(ui.last.find("is no disabled install"), std::string::npos) << ui.last;
        EXPECT_EQ(DifferingFiles(Snapshot(root / "game"), before), kSameFiles) << folder;
    }
}

// The whole proof over one operation: `run` on a fresh copy of root/`from`;
// the game as before when Records and the game's files are `from`'s, as
// after when they are what one whole run leaves.
class DisableProof : public DisableTest, public ::testing::WithParamInterface<int> {
protected:
    // `between`: a folder holding a third state the operation may be cut
    // off in and leave consistent (a move to top, disabled between its
    // halves), counted as before.
    void Prove(const std::string& from, std::function<bool(const std::string&)> run, const std::string& between = {})
    {
        const std::string betweenRecords = between.empty() ? "-" : Records((root / between).string() + "/");
        const Files betweenGame = between.empty() ? Files() : GameFiles(root / between);
        proof_.freshGame = [this, from] {
            FreshFrom(from);
            return Game();
        };
        proof_.run = [run](const std::string& game) {
            try {
                return run(game);
            } catch (const FileError&) {
                return false;
            }
        };
        const std::string beforeRecords = Records((root / from).string() + "/");
        const Files beforeGame = GameFiles(root / from);
        ASSERT_TRUE(proof_.run(proof_.freshGame()));
        const std::string afterRecords = Records(Game());
        const Files afterGame = GameFiles(root / "game");
        ASSERT_NE(afterRecords, beforeRecords);
        const auto state = [this, beforeGame, beforeRecords, afterGame, afterRecords, betweenGame, betweenRecords](const std::string& game, bool withRecords) {
            const Files now = GameFiles(root / "game");
            const std::string records = withRecords ? Records(game) : std::string();
            if (now == beforeGame && (!withRecords || records == beforeRecords))
                return GameState::Before;
            if (now == betweenGame && (!withRecords || records == betweenRecords))
                return GameState::Before;
            if (now == afterGame && (!withRecords || records == afterRecords))
                return GameState::After;
            return GameState::Neither;
        };
        proof_.state = [state](const std::string& game) { return state(game, true); };
        proof_.cleansUpItself = false;
        proof_.gameFilesState = [state](const std::string& game) { return state(game, false); };
        K_ = CountFileOperations(proof_);
        ASSERT_GT(K_, 20);
    }

    // `failing`: every operation failed too, not only the process ended at each.
    void ProveAll(const char* what, bool failing = true)
    {
        const FaultTally failed =
            failing ? FailEveryOperation(proof_, K_, {FileErrorKind::IoError}) : FaultTally{};
        EXPECT_EQ(failed.held, failed.runs) << ::testing::PrintToString(failed.losses);
        const FaultTally ended = EndAtEveryOperation(proof_, K_);
        EXPECT_EQ(ended.held, K_) << ::testing::PrintToString(ended.losses);
        std::printf("%s: K = %ld operations; %ld of %ld failed runs and %ld of %ld interrupted runs held\n", what,
                    K_, failed.held, failed.runs, ended.held, ended.runs);
    }

    ProvenOperation proof_;
    long K_ = 0;
};

TEST_F(DisableProof, DisablingAnInstallUnderLaterOnes)
{
    InstalledBeside("installed", Packs());
    Prove("installed", [](const std::string& game) {
        return DisableInstall(game, 1).status == RestoreResult::Status::Restored;
    });
    ProveAll("disable 1 of 3");
}

TEST_F(DisableProof, DisablingTheLastInstall)
{
    InstalledBeside("installed", Packs());
    Prove("installed", [](const std::string& game) {
        return DisableInstall(game, 3).status == RestoreResult::Status::Restored;
    });
    // The last install is taken out as restore takes it out: a failure
    // midway leaves its journal "restoring", and the next start finishes
    // the restore, the disable with it; only then is the game checked.
    proof_.gameFilesState = nullptr;
    ProveAll("disable 3 of 3");
}

TEST_F(DisableProof, EnablingADisabledInstall)
{
    const std::string disabled = InstalledBeside("disabled", Packs());
    ASSERT_EQ(DisableInstall(disabled, 1).status, RestoreResult::Status::Restored);
    Prove("disabled", [](const std::string& game) {
        SilentUi ui;
        return EnableInstall(game, 1, ui).status == EnableResult::Status::Enabled;
    });
    ProveAll("enable 1 of 3");
}

TEST_F(DisableProof, MovingAnInstallToTheTop)
{
    InstalledBeside("installed", Packs());
    const std::string between = InstalledBeside("between", Packs());
    ASSERT_EQ(DisableInstall(between, 2).status, RestoreResult::Status::Restored);
    Prove("installed", [](const std::string& game) {
        SilentUi ui;
        RestoreResult taken;
        return MoveInstallToTop(game, 2, ui, taken).status == EnableResult::Status::Enabled;
    }, "between");
    // Its halves meet every failure in the proofs above; here, the ends.
    ProveAll("top 2 of 3", false);
}

}  // namespace
