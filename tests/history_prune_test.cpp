// Dropping old restore data: the installs left keep theirs, the dropped
// ones stay in the game as they are, and a drop cut off anywhere is
// finished by the next run or never begun.
#include <gtest/gtest.h>

#include "FaultProof.h"
#include "StackedPacks.h"
#include "history/InstallRestore.h"
#include "history/PruneInstalls.h"
#include "os/File.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/KeptFile.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class PruneInstallsTest : public StackedPacksTest {
protected:
    // The installs that still have their restore data. A pruned one keeps
    // its record (ListJournals lists it, "pruned").
    static std::vector<int> Numbers(const std::string& game)
    {
        std::vector<int> numbers;
        for (const Journal& j : ListJournals(game))
            if (j.state == JournalState::Done)
                numbers.push_back(j.number);
        return numbers;
    }

    static std::vector<std::string> States(const std::string& game)
    {
        std::vector<std::string> states;
        for (const Journal& j : ListJournals(game))
            states.push_back(JournalStateName(j.state));
        return states;
    }

    // The bytes of the journals under bigpatch-backup\.
    uint64_t JournalBytes() const
    {
        uint64_t bytes = 0;
        for (const auto& [name, data] : Snapshot(root / "game"))
            if (name.rfind("bigpatch-backup", 0) == 0 && fs::path(name).filename() == kJournalFileName)
                bytes += data.size();
        return bytes;
    }

    uint64_t BackupBytes() const
    {
        uint64_t bytes = 0;
        for (const auto& [name, data] : Snapshot(root / "game"))
            if (name.rfind("bigpatch-backup", 0) == 0)
                bytes += data.size();
        return bytes;
    }
};

TEST_F(PruneInstallsTest, AllButTheLastKeepNoRestoreDataAndTheGameStaysAsItIs)
{
    const std::string game = Installed(Packs());
    const Files installed = Snapshot(root / "game");
    const uint64_t before = BackupBytes();

    // Without apply: what would go, and nothing changed.
    const PruneResult asked = PruneInstalls(game, 1, false);
    std::vector<int> dropped;
    for (const Journal& j : asked.dropped)
        dropped.push_back(j.number);
    EXPECT_EQ(dropped, (std::vector<int>{1, 2}));
    EXPECT_EQ(Snapshot(root / "game"), installed);
    EXPECT_EQ(PruneInstalls(game, 3, false).dropped.size(), 0u);

    const uint64_t journalsBefore = JournalBytes();
    const PruneResult done = PruneInstalls(game, 1, true);
    EXPECT_EQ(done.bytes, asked.bytes);
    // What is freed is the restore data; the journals stay, rewritten.
    EXPECT_EQ(BackupBytes(), before - done.bytes - journalsBefore + JournalBytes());
    EXPECT_EQ(Numbers(game), std::vector<int>{3});
    EXPECT_EQ(States(game), (std::vector<std::string>{"pruned", "pruned", "done"}));
    // The game's own files are as the three installs left them.
    Files now = Snapshot(root / "game"), then = installed;
    for (Files* files : {&now, &then})
        for (auto it = files->begin(); it != files->end();)
            it = it->first.rfind("bigpatch-backup", 0) == 0 ? files->erase(it) : std::next(it);
    EXPECT_EQ(DifferingFiles(now, then), kSameFiles);

    // The last still restores: to the game as the dropped installs left it,
    // which restoring everything gives now.
    ASSERT_EQ(RestoreLastInstall(game, false).status, RestoreResult::Status::Restored);
    InstalledBeside("reference", {packPath, kitB});
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), GameFiles(root / "reference")), kSameFiles);
    EXPECT_EQ(RestoreLastInstall(game, false).status, RestoreResult::Status::NothingToUndo);
    // Nothing forgotten: the pruned installs' records stay, and nothing
    // else of the backup folder.
    EXPECT_EQ(States(game), (std::vector<std::string>{"pruned", "pruned"}));
    for (const auto& [name, data] : Snapshot(root / "game"))
        if (name.rfind("bigpatch-backup", 0) == 0)
            EXPECT_EQ(fs::path(name).filename(), kJournalFileName) << name;
}

// Each install's restore data goes whole: failing every operation of a
// prune of two and ending the process at each leaves none, one or both
// dropped, the game's files as they were and every journal left sound.
TEST_F(PruneInstallsTest, EveryFailedOrInterruptedOperationDropsWholeInstallsOnly)
{
    InstalledBeside("installed", Packs());
    const Files gameFiles = GameFiles(root / "installed");
    ProvenOperation prune;
    prune.freshGame = [&] {
        fs::remove_all(root / "game");
        fs::copy(root / "installed", root / "game", fs::copy_options::recursive);
        return (root / "game").string() + "/";
    };
    prune.run = [](const std::string& game) {
        try {
            PruneInstalls(game, 1, true);
            return true;
        } catch (const FileError&) {
            return false;
        }
    };
    prune.state = [&](const std::string& game) {
        const std::vector<int> numbers = Numbers(game);
        if (GameFiles(root / "game") != gameFiles)
            return GameState::Neither;
        if (numbers == std::vector<int>{1, 2, 3})
            return GameState::Before;
        // Whole drops, the oldest first; what is left still restores.
        if (numbers != std::vector<int>{2, 3} && numbers != std::vector<int>{3})
            return GameState::Neither;
        // Every record stays, the pruned ones with what they wrote.
        std::vector<int> all;
        for (const Journal& j : ListJournals(game)) {
            all.push_back(j.number);
            if (j.files.empty())
                return GameState::Neither;
        }
        if (all != std::vector<int>{1, 2, 3})
            return GameState::Neither;
        for (const Journal& j : ListJournals(game)) {
            if (j.state != JournalState::Done)
                continue;
            const KeptFiles kept(InstallFolder(game, j), j);
            for (const JournalFile& f : j.files) {
                const std::unique_ptr<KeptFile> old = kept.Of(f);
                if (f.existed && (!old || !old->Fault().empty()))
                    return GameState::Neither;
            }
        }
        return numbers == std::vector<int>{3} ? GameState::After : GameState::Before;
    };
    prune.cleansUpItself = false;
    const long K = CountFileOperations(prune);
    ASSERT_GT(K, 10);
    const FaultTally failed = FailEveryOperation(prune, K);
    EXPECT_EQ(failed.held, failed.runs) << ::testing::PrintToString(failed.losses);
    const FaultTally ended = EndAtEveryOperation(prune, K);
    EXPECT_EQ(ended.held, K) << ::testing::PrintToString(ended.losses);
}

// --keep K of three installs: the restore data of all but the last K goes,
// of none when K is three or more, of all three when K is 0.
TEST_F(PruneInstallsTest, KeepCountsTheLastInstallsFromNoneToMoreThanThereAre)
{
    const std::string game = Installed(Packs());
    const std::pair<size_t, std::vector<int>> cases[] = {
        {0, {1, 2, 3}}, {1, {1, 2}}, {2, {1}}, {3, {}}, {4, {}}};
    for (const auto& [keep, dropped] : cases) {
        SCOPED_TRACE(keep);
        std::vector<int> numbers;
        for (const Journal& j : PruneInstalls(game, keep, false).dropped)
            numbers.push_back(j.number);
        EXPECT_EQ(numbers, dropped);
    }
    EXPECT_EQ(Numbers(game), (std::vector<int>{1, 2, 3}));  // asking changed nothing
}

}  // namespace
