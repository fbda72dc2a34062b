// Owners and conflicts from the journals: every loose file and archive entry
// a recorded install wrote, who wrote it in order, and whose bytes the game
// reads; a plan marks each record that writes over an earlier install's.
#include <gtest/gtest.h>

#include "StackedPacks.h"
#include "history/InstallOwners.h"
#include "history/BackupStore.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class InstallOwnersTest : public StackedPacksTest {
protected:
    // "file: copy 1, copy 2 -> 2": a thing, what each install did there,
    // and the install the game reads (0 for none of them).
    static std::string Told(const InstallOwners& owners, const OwnedThing& thing)
    {
        std::string text = thing.isEntry ? thing.file + ":" + thing.entry : thing.file;
        for (size_t i = 0; i < thing.touches.size(); ++i)
            text += std::string(i == 0 ? ": " : ", ") + RecordKindName(thing.touches[i].kind) + " " +
                    std::to_string(owners.Journals()[thing.touches[i].install].number);
        const int owner = thing.Owner();
        return text + " -> " +
               std::to_string(owner < 0 ? 0 : owners.Journals()[thing.touches[static_cast<size_t>(owner)].install].number);
    }

    // Per record of `pack`'s plan into `game`: the install it writes over.
    static std::vector<int> Overrides(const std::string& game, const std::string& pack)
    {
        InstallPlan plan = PlanInstall({game, pack});
        EXPECT_TRUE(plan.Holds());
        MarkOverrides(plan, InstallOwners(ListJournals(game)));
        std::vector<int> installs;
        for (const PlannedRecord& r : plan.records)
            installs.push_back(r.overridesInstall);
        return installs;
    }
};

TEST_F(InstallOwnersTest, ThreePacksInARowHaveTheirOwnersAndConflicts)
{
    std::string game = Installed({packPath});
    // Kit B writes over two things of Kit A's, one of the game's own, and
    // adds one of its own.
    EXPECT_EQ(Overrides(game, kitB), (std::vector<int>{1, 0, 0, 1}));
    ASSERT_TRUE(InstallOwners(ListJournals(game)).Conflicts().empty());

    game = Installed({packPath, kitB});
    // Faces: b\model.o is still Kit A's, b\name.txt Kit B's.
    EXPECT_EQ(Overrides(game, faces), (std::vector<int>{1, 2, 0, 0}));

    game = Installed({packPath, kitB, faces});
    const InstallOwners owners(ListJournals(game));
    std::vector<std::string> conflicts;
    for (const OwnedThing* thing : owners.Conflicts())
        conflicts.push_back(Told(owners, *thing));
    // In the order each was first written, as Kit A's records wrote them.
    EXPECT_EQ(conflicts, (std::vector<std::string>{
                             "readme.txt: copy 1, copy 2 -> 2",
                             "data\\zdata_01.big:a\\one.txt: replace 1, replace 2 -> 2",
                             "data\\zdata_02.big:b\\model.o: replace 1, replace 3 -> 3",
                             "data\\zdata_02.big:b\\name.txt: replace 2, replace 3 -> 3",
                         }));
    // One owner, whatever the spelling; what only one install wrote is
    // owned too, and what none wrote is no one's.
    const OwnedThing* one = owners.Entry("DATA\\.\\zdata_01.big", "A\\One.TXT");
    ASSERT_TRUE(one);
    EXPECT_EQ(Told(owners, *one), "data\\zdata_01.big:a\\one.txt: replace 1, replace 2 -> 2");
    ASSERT_TRUE(owners.File("DOCS\\x.txt"));
    EXPECT_EQ(Told(owners, *owners.File("DOCS\\x.txt")), "docs\\x.txt: copy 3 -> 3");
    EXPECT_EQ(owners.Entry("data\\zdata_01.big", "a\\two.fsh"), nullptr);
    // The index and header files, rebuilt by every install, are no one's.
    EXPECT_EQ(owners.File("data\\fifa.fat"), nullptr);
    EXPECT_EQ(owners.File("data\\zdata_01.bh"), nullptr);
}

// A second add of a name leaves the first entry, which the game reads: its
// owner stays, and a plan names it. Installs from before writes were
// recorded still own their loose files.
TEST_F(InstallOwnersTest, ASecondAddLeavesTheOwnerAndOldJournalsOwnTheirLooseFiles)
{
    const std::string game = Installed({packPath});
    // Kit A again: its adds of added.txt and more.txt come second.
    InstallPlan plan = PlanInstall({game, packPath});
    ASSERT_TRUE(plan.Holds());
    std::vector<bool> second;
    for (const PlannedRecord& r : plan.records)
        second.push_back(r.addsSecond);
    EXPECT_EQ(second, (std::vector<bool>{false, false, true, false, false, true, true, false}));
    EXPECT_EQ(Overrides(game, packPath), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1}));
    {
        SilentUi ui;
        ASSERT_EQ(Install(game, ui, packPath), InstallOutcome::Complete) << ui.last;
    }
    const InstallOwners owners(ListJournals(game));
    const OwnedThing* more = owners.Entry("data\\zdata_01.big", "more.txt");
    ASSERT_TRUE(more);
    EXPECT_EQ(Told(owners, *more), "data\\zdata_01.big:more.txt: add 1, add 2 -> 1");

    // The journal as it was before writes were recorded.
    Journal old = ListJournals(game).at(0);
    old.writes.clear();
    WriteJournal(game, old);
    const InstallOwners fromOld(ListJournals(game));
    ASSERT_TRUE(fromOld.File("readme.txt"));
    EXPECT_EQ(Told(fromOld, *fromOld.File("readme.txt")), "readme.txt: copy 1, copy 2 -> 2");
    EXPECT_EQ(Told(fromOld, *fromOld.Entry("data\\zdata_01.big", "more.txt")), "data\\zdata_01.big:more.txt: add 2 -> 0");
}

// What an install wrote, as owners and history N read it: the journal's
// writes, or for a journal from before writes were recorded, a copy of each
// loose file and nothing of its archives.
TEST(InstallWritesTest, AnOldJournalWroteItsLooseFilesAsCopies)
{
    Journal old;
    for (const auto& [relative, kind] : std::vector<std::pair<std::string, PlannedFileKind>>{
             {"readme.txt", PlannedFileKind::LooseFile},
             {"data\\zdata_01.big", PlannedFileKind::Archive},
             {"docs\\new.txt", PlannedFileKind::LooseFile},
             {"data\\fifa.fat", PlannedFileKind::Index}}) {
        JournalFile f;
        f.relative = relative;
        f.kind = kind;
        old.files.push_back(f);
    }
    const std::vector<JournalWrite> told = WritesOf(old);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].file, 0u);
    EXPECT_EQ(told[1].file, 2u);
    for (const JournalWrite& w : told) {
        EXPECT_EQ(w.kind, RecordKind::Copy);
        EXPECT_FALSE(w.second);
    }

    Journal recorded = old;
    recorded.writes = {{1, RecordKind::Add, "more.txt", true}, {0, RecordKind::Copy, {}, false}};
    const std::vector<JournalWrite> kept = WritesOf(recorded);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].file, 1u);
    EXPECT_EQ(kept[0].kind, RecordKind::Add);
    EXPECT_EQ(kept[0].entry, "more.txt");
    EXPECT_TRUE(kept[0].second);
    EXPECT_EQ(kept[1].kind, RecordKind::Copy);
}

// An install its journal records as not finished (one a crash cut short,
// which the next run rolls back) owns nothing: what it wrote is not what
// the game keeps, and the finished installs keep their owners.
TEST_F(InstallOwnersTest, AnUnfinishedInstallOwnsNothing)
{
    const std::string game = Installed({packPath, kitB, faces});
    Journal last = ListJournals(game).back();
    ASSERT_EQ(last.number, 3);
    last.state = JournalState::Swapping;
    WriteJournal(game, last);
    const InstallOwners owners(ListJournals(game));
    ASSERT_EQ(owners.Journals().size(), 2u);
    const OwnedThing* name = owners.Entry("data\\zdata_02.big", "b\\name.txt");
    ASSERT_TRUE(name);
    EXPECT_EQ(Told(owners, *name), "data\\zdata_02.big:b\\name.txt: replace 2 -> 2");
    EXPECT_FALSE(owners.Entry("data\\zdata_02.big", "face.fsh"));
}

}  // namespace
