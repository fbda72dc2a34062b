// The store of the game's history: which installs count for each question
// it answers, the next number, and the install of a pack.
#include <gtest/gtest.h>

#include "StackedPacks.h"
#include "history/BackupStore.h"
#include "history/InstallHistory.h"
#include "history/PruneInstalls.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

Journal Record(int number, JournalState state, bool readable = true, bool restore = false)
{
    Journal j;
    j.number = number;
    j.state = state;
    j.readable = readable;
    if (restore)
        j.removes = "0001";
    return j;
}

TEST(InstallHistoryTest, WhichInstallsCountForEachQuestion)
{
    using Q = HistoryQuestion;
    struct Row {
        const char* what;
        Journal journal;
        bool restore, restoreN, owners, prune, samePack, enable, shown;
    };
    const Row rows[] = {
        {"a done install", Record(1, JournalState::Done), true, true, true, true, true, false, true},
        {"a pruned install", Record(1, JournalState::Pruned), false, true, true, false, true, false, true},
        {"a disabled install", Record(1, JournalState::Disabled), false, true, false, false, true, true, true},
        {"a done restore, its bookkeeping left", Record(1, JournalState::Done, true, true), false, false, false,
         false, false, false, false},
        {"a restore cut off", Record(1, JournalState::Swapping, true, true), false, false, false, false, false, false,
         false},
        {"an install staging", Record(1, JournalState::Staging), false, false, false, false, false, false, false},
        {"an install swapping", Record(1, JournalState::Swapping), false, false, false, false, false, false, false},
        {"an install being restored", Record(1, JournalState::Restoring), false, false, false, false, false, false,
         false},
        {"an install being pruned", Record(1, JournalState::Pruning), false, false, false, false, false, false,
         false},
        {"a folder without a whole journal", Record(1, JournalState::Done, false), false, false, false, false,
         false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(CountsFor(row.journal, Q::Restore), row.restore);
        EXPECT_EQ(CountsFor(row.journal, Q::RestoreN), row.restoreN);
        EXPECT_EQ(CountsFor(row.journal, Q::Owners), row.owners);
        EXPECT_EQ(CountsFor(row.journal, Q::Prune), row.prune);
        EXPECT_EQ(CountsFor(row.journal, Q::SamePack), row.samePack);
        EXPECT_EQ(CountsFor(row.journal, Q::Enable), row.enable);
        EXPECT_EQ(CountsFor(row.journal, Q::Shown), row.shown);
    }
}

TEST(InstallHistoryTest, NumbersAndLastsAmongThoseThatCount)
{
    const InstallHistory history("game/", {Record(1, JournalState::Pruned), Record(2, JournalState::Done),
                                           Record(5, JournalState::Done), Record(7, JournalState::Staging, false)});
    // Past every folder, the unreadable and the pruned ones too.
    EXPECT_EQ(history.NextNumber(), 8);
    EXPECT_EQ(history.Last(HistoryQuestion::Restore)->number, 5);
    EXPECT_EQ(history.Counting(HistoryQuestion::Prune).size(), 2u);
    EXPECT_EQ(history.Counting(HistoryQuestion::Owners).size(), 3u);
    ASSERT_NE(history.Numbered(1, HistoryQuestion::RestoreN), nullptr);
    EXPECT_EQ(history.Numbered(1, HistoryQuestion::Restore), nullptr);
    EXPECT_EQ(history.Numbered(7, HistoryQuestion::RestoreN), nullptr);
    EXPECT_EQ(InstallHistory("game/", {}).NextNumber(), 1);
    EXPECT_EQ(InstallHistory("game/", {}).Last(HistoryQuestion::Restore), nullptr);
}

class InstallHistoryGameTest : public StackedPacksTest {};

// A pruned install is still installed: the same pack is found, and the
// next install is numbered past it.
TEST_F(InstallHistoryGameTest, APrunedInstallIsStillThePacksInstall)
{
    const std::string game = Installed(Packs());
    PruneInstalls(game, 1, true);
    const InstallHistory history(game);
    ASSERT_EQ(history.All().size(), 3u);
    const std::optional<Journal> first = history.InstallOfPack(packPath);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->number, 1);
    EXPECT_EQ(first->state, JournalState::Pruned);
    EXPECT_FALSE(first->files.empty());  // what it wrote, still recorded
    EXPECT_EQ(history.RestoreDataBytes(*first), 0u);
    EXPECT_GT(history.RestoreDataBytes(history.All().back()), 0u);
    EXPECT_EQ(history.NextNumber(), 4);
    // A pack no install recorded, and one that is not there.
    const std::string other = (root / "other.data").string();
    MakePack(other, {{"o.txt", "docs\\o.txt", 0, 0}}, {{"o.txt", B("other")}});
    EXPECT_FALSE(history.InstallOfPack(other));
    EXPECT_FALSE(history.InstallOfPack((root / "missing.data").string()));
}

// Only an install that stands is the pack's: one cut off before it was
// done (as a window reads the history, before any run finishes it) and a
// restore's journal are not.
TEST_F(InstallHistoryGameTest, AnInstallCutOffOrARestoreIsNoInstallOfThePack)
{
    const std::string game = Installed(Packs());
    std::vector<Journal> journals = InstallHistory(game).All();
    ASSERT_EQ(journals.size(), 3u);
    ASSERT_FALSE(journals[0].packHash.empty());
    ASSERT_EQ(InstallHistory(game, journals).InstallOfPack(packPath)->number, 1);
    for (const JournalState state : {JournalState::Staging, JournalState::Swapping, JournalState::Restoring}) {
        SCOPED_TRACE(static_cast<int>(state));
        std::vector<Journal> cut = journals;
        cut[0].state = state;
        EXPECT_FALSE(InstallHistory(game, cut).InstallOfPack(packPath));
        // The other packs' installs are found still.
        EXPECT_EQ(InstallHistory(game, cut).InstallOfPack(faces)->number, 3);
    }
    std::vector<Journal> restore = journals;
    restore[0].removes = "0002";
    EXPECT_FALSE(InstallHistory(game, restore).InstallOfPack(packPath));
}

}  // namespace
