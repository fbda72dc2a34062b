// An edit of a game's archive made as an install: the archive, its header
// file and the index as the edit leaves them, the journal that names it and
// keeps its deletes and renames, restore giving the game back byte for byte
// (the last install, or one under later edits), owners and conflicts with a
// pack installed after it, and the edit changing the game completely or not
// at all under every failed or interrupted file operation.
#include <gtest/gtest.h>

#include <algorithm>

#include "FaultProof.h"
#include "ThreeArchiveGame.h"
#include "archive/BigHeaderFile.h"
#include "archive/BigReader.h"
#include "install/GameArchiveEdit.h"
#include "install/InstallBoxes.h"
#include "history/InstallOwners.h"
#include "history/InstallRestore.h"
#include "history/RestoreAnyInstall.h"
#include "history/JournalFormat.h"
#include "history/BackupStore.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

GameArchiveEdit Deleting(const std::string& archive, std::vector<std::string> names)
{
    GameArchiveEdit edit;
    edit.archive = archive;
    edit.kind = RecordKind::Delete;
    edit.title = "big delete " + archive;
    for (const std::string& name : names) {
        edit.edits.push_back({RecordKind::Delete, archive, name, {}});
        edit.title += " " + name;
    }
    return edit;
}

// The old name goes in the edit's third field and the new name in its fourth, which Deleting
// leaves empty. Swapping them would ask for a rename of an entry that is not there.
GameArchiveEdit Renaming(const std::string& archive, const std::string& from, const std::string& to)
{
    GameArchiveEdit edit;
    edit.archive = archive;
    edit.kind = RecordKind::Rename;
    edit.title = "big rename " + archive + " " + from + " " + to;
    edit.edits.push_back({RecordKind::Rename, archive, from, to});
    return edit;
}

// Adds and replaces carry bytes, so they go into entries and leave edits empty; deletes and
// renames do the opposite. The kind is therefore set on the edit as a whole, and the title takes
// its word from RecordKindName, as in "big replace data\zdata_02.big b\model.o".
GameArchiveEdit WithBytes(RecordKind kind, const std::string& archive, const std::string& name, const Bytes& bytes)
{
    GameArchiveEdit edit;
    edit.archive = archive;
    edit.kind = kind;
    edit.title = std::string("big ") + RecordKindName(kind) + " " + archive + " " + name;
    edit.entries.push_back({name, {}, bytes});
    return edit;
}

class GameArchiveEditTest : public ThreeArchiveGameTest {
protected:
    // Takes the edit by value so that the game folder can be filled in on a copy: the callers'
    // edits are const table rows or are run again on several fresh games.
    InstallOutcome Edit(const std::string& game, GameArchiveEdit edit, SilentUi& ui)
    {
        edit.gameFolder = game;
        return RunGameArchiveEdit(edit, ui);
    }

    // The header file and the index as every install leaves them: the
    // header file lists the archive's entries, the index is the one the
    // archives give.
    void ExpectHeaderAndIndexTrue(const std::string& game, const std::string& archive)
    {
        // The archive must be given here with forward slashes, since it is joined to a path on
        // disk; the edits themselves name archives with backslashes.
        const std::string path = game + archive;
        const BigReader reader = BigReader::Open(path);
        // Drops the four characters of ".big" and puts ".bh" in their place: data/zdata_01.big has
        // its header in data/zdata_01.bh.
        const Bytes header = ReadFile(path.substr(0, path.size() - 4) + ".bh");
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the differences found.
        EXPECT_EQ(BigHeaderFileDifferences(header, ReadBigDirectory(path), 10), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(game + "data/fifa.fat"), BuildFileIndex(game + "data\\"));
    }
};

TEST_F(GameArchiveEditTest, EachEditLeavesTheArchiveHeaderAndIndexAsItSaysAndIsUndoneByteForByte)
{
    // The archive is named twice on purpose: inside the edit with backslashes, and in archive as a
    // path that can be opened. The expected list is the archive's whole content in order, so an
    // entry that moved or was left over fails the case too.
    struct Case {
        const char* what;
        GameArchiveEdit edit;
        std::string archive;
        NamedBytes expected;
    };
    const std::string z1 = "data\\zdata_01.big", z2 = "data\\zdata_02.big";
    // The first delete asks for A\ONE.TXT while the archive holds a\one.txt, so names must match
    // whatever their case. Deleting two entries leaves an archive with none, which still needs a
    // true header and index. A renamed or replaced entry keeps its place, and an added one goes
    // last.
    const std::vector<Case> cases = {
        {"delete", Deleting(z1, {"A\\ONE.TXT"}), "data/zdata_01.big", {{"a\\two.fsh", Bytes(300, 2)}}},
        {"delete two", Deleting(z2, {"b\\name.txt", "b\\model.o"}), "data/zdata_02.big", {}},
        {"rename", Renaming(z2, "b\\model.o", "b\\renamed.o"), "data/zdata_02.big",
         {{"b\\renamed.o", Bytes(500, 5)}, {"b\\name.txt", B("name")}}},
        {"add", WithBytes(RecordKind::Add, z1, "new\\kit.fsh", B("kit!")), "data/zdata_01.big",
         {{"a\\one.txt", B("one")}, {"a\\two.fsh", Bytes(300, 2)}, {"new\\kit.fsh", B("kit!")}}},
        {"replace", WithBytes(RecordKind::Replace, z2, "b\\name.txt", B("a longer name")), "data/zdata_02.big",
         {{"b\\model.o", Bytes(500, 5)}, {"b\\name.txt", B("a longer name")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = FreshGame();
        SilentUi ui;
        ASSERT_EQ(Edit(game, c.edit, ui), InstallOutcome::Complete) << ui.last;
        EXPECT_EQ(ReadBig(game + c.archive), c.expected);
        ExpectHeaderAndIndexTrue(game, c.archive);

        const std::vector<Journal> journals = ListJournals(game);
        // The game is fresh for each case, so the edit must have left exactly one journal; the
        // lines below index it without another check.
        ASSERT_EQ(journals.size(), 1u);
        EXPECT_EQ(journals[0].identity.name, c.edit.title);  // what history shows
        // The names come back as they were asked for, A\ONE.TXT and not the archive's own
        // spelling. For the add and the replace both sides are empty, as their content travels in
        // entries.
        EXPECT_EQ(journals[0].edits, c.edit.edits);
        EXPECT_FALSE(journals[0].keptPack.empty());
        // The pack made for the edit is gone; the install kept its own copy.
        for (const fs::directory_entry& e : fs::directory_iterator(game + "bigpatch-backup"))
            EXPECT_TRUE(e.is_directory()) << e.path();

        EXPECT_EQ(RestoreLastInstall(game, false).status, RestoreResult::Status::Restored);
        // The whole folder is compared, not just the edited archive, so the header, the index and
        // anything the edit left behind must be back to the template's state as well.
        EXPECT_EQ(Snapshot(root / "game"), Snapshot(root / "template"));
    }
}

TEST_F(GameArchiveEditTest, AnEditThatCannotBeMadeStopsBeforeAnythingChanges)
{
    struct Case {
        const char* what;
        GameArchiveEdit edit;
        std::string box;  // the box's text, or its start
    };
    const std::string z2 = "data\\zdata_02.big";
    // The first delete names one entry that is there and one that is not: the whole edit must be
    // refused, with b\name.txt kept. The rename onto B\NAME.TXT clashes with b\name.txt in another
    // case, and the box repeats the name as it was asked for.
    const std::vector<Case> cases = {
        {"delete of a missing entry", Deleting(z2, {"b\\name.txt", "b\\gone.txt"}), "b\\gone.txt"},
        {"rename of a missing entry", Renaming(z2, "b\\gone.txt", "b\\x.txt"), "b\\gone.txt"},
        {"rename onto a name there", Renaming(z2, "b\\model.o", "B\\NAME.TXT"), "B\\NAME.TXT is there already"},
        {"rename to no name", Renaming(z2, "b\\model.o", ""), " is there already"},
        {"a missing archive", Deleting("data\\zdata_09.big", {"x"}), "error opening big!!!"},
        {"replace of a missing entry", WithBytes(RecordKind::Replace, z2, "b\\gone.txt", B("x")), "b\\gone.txt"},
        {"an archive outside the game", Deleting("..\\zdata_02.big", {"x"}), "unsafe path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = FreshGame();
        SilentUi ui;
        EXPECT_EQ(Edit(game, c.edit, ui), InstallOutcome::Failed);
        EXPECT_NE(ui.last.find(c.box), std::string::npos) << ui.last;
        EXPECT_EQ(Snapshot(root / "game"), Snapshot(root / "template"));
        // A refused edit has no install to undo, so even the backup folder must not have been
        // made.
        EXPECT_FALSE(fs::exists(root / "game" / "bigpatch-backup"));
    }
}

TEST_F(GameArchiveEditTest, APackAfterAnEditOfTheSameEntryIsAConflictAndTheEditItsFirstOwner)
{
    const std::string game = FreshGame();
    SilentUi ui;
    // The pack replaces b\model.o in zdata_02 and a\one.txt in zdata_01.
    ASSERT_EQ(Edit(game, WithBytes(RecordKind::Replace, "data\\zdata_02.big", "b\\model.o", B("edited")), ui),
              InstallOutcome::Complete)
        << ui.last;
    // The order of installs fixes the numbers used below: the replace is install 1, this delete is
    // 2 and the pack will be 3.
    ASSERT_EQ(Edit(game, Deleting("data\\zdata_01.big", {"a\\two.fsh"}), ui), InstallOutcome::Complete) << ui.last;

    InstallRequest request;
    request.gameFolder = game;
    request.packPath = packPath;
    InstallPlan plan = PlanInstall(request);
    ASSERT_TRUE(plan.Holds());
    // Owners are taken from the journals before the pack goes in, so the plan is marked against
    // the two edits alone.
    MarkOverrides(plan, InstallOwners(ListJournals(game)));
    const auto replaceOfModel = std::find_if(plan.records.begin(), plan.records.end(), [](const PlannedRecord& r) {
        return r.kind == RecordKind::Replace && r.name == "b\\model.o";
    });
    // Stops the test here if the pack's record is missing, since the next line reads through the
    // iterator.
    ASSERT_NE(replaceOfModel, plan.records.end());
    // This is an install number, counted from 1, and means the replace edit. The install field of
    // a touch further down is instead a position in Journals(), counted from 0.
    EXPECT_EQ(replaceOfModel->overridesInstall, 1);

    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    const InstallOwners owners(ListJournals(game));
    // Looked up in capitals though the edit wrote it in small letters: owners must find an entry
    // whatever its case, or the edit and the pack would count as touching two things.
    const OwnedThing* model = owners.Entry("data\\zdata_02.big", "B\\MODEL.O");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->touches.size(), 2u);
    EXPECT_EQ(owners.Journals()[model->touches[0].install].identity.name,
              "big replace data\\zdata_02.big b\\model.o");
    // Owner() is a position in touches, not an install number: the touches are the edit at 0 and
    // the pack at 1, while the pack's install number is 3.
    EXPECT_EQ(model->Owner(), 1);  // the pack's bytes are read
    // The entry is gone from the archive but must still be known by its delete. The pack changes
    // another entry of the same archive, which must not count as a touch of this one.
    const OwnedThing* deleted = owners.Entry("data\\zdata_01.big", "a\\two.fsh");
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->touches.size(), 1u);
    EXPECT_EQ(deleted->touches[0].kind, RecordKind::Delete);
    const std::vector<const OwnedThing*> conflicts = owners.Conflicts();
    // Searched by address: Conflicts() must hand out the same object that Entry() returned, both
    // belonging to owners.
    EXPECT_NE(std::find(conflicts.begin(), conflicts.end(), model), conflicts.end());
}

TEST_F(GameArchiveEditTest, TakingOutAnInstallUnderLaterEditsMakesTheEditsAgain)
{
    // The game with the pack and then two edits, against the game with the
    // same two edits alone: taking the pack out must give the second.
    const std::string z2 = "data\\zdata_02.big";
    // The rename falls in zdata_02, an archive the pack changes too, so the pack cannot be taken
    // out by simply putting the old archive back: the rename would be lost with it.
    const std::vector<GameArchiveEdit> edits = {Renaming(z2, "b\\name.txt", "b\\label.txt"),
                                                Deleting("data\\zdata_03.big", {"c\\x.dat"})};
    SilentUi ui;
    const std::string game = FreshGame();
    for (const GameArchiveEdit& e : edits)
        ASSERT_EQ(Edit(game, e, ui), InstallOutcome::Complete) << ui.last;
    const Files editsAlone = GameFiles(root / "game");

    // Puts the template back in the same folder, so the path in game stays good and the result can
    // be dropped.
    FreshGame();
    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    for (const GameArchiveEdit& e : edits)
        ASSERT_EQ(Edit(game, e, ui), InstallOutcome::Complete) << ui.last;
    // The pack went in first and is install 1; the edits after it are 2 and 3, and both must be
    // listed as made again.
    const RestoreResult result = RestoreInstall(game, 1);
    ASSERT_EQ(result.status, RestoreResult::Status::Restored) << result.blockedWhy;
    ASSERT_EQ(result.reapplied.size(), 2u);
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), editsAlone), kSameFiles);
    EXPECT_EQ(ReadFile(game + "data/fifa.fat"), BuildFileIndex(game + "data\\"));
    // What the edits were is still known, for the next restore.
    const std::vector<Journal> journals = ListJournals(game);
    ASSERT_EQ(journals.size(), 2u);
    EXPECT_EQ(journals[0].edits, edits[0].edits);
    EXPECT_EQ(journals[1].edits, edits[1].edits);
    // Stops at the first restore that does not succeed, whether nothing is left or one failed; the
    // comparison after it tells the two apart.
    while (RestoreLastInstall(game, false).status == RestoreResult::Status::Restored) {
    }
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), before), kSameFiles);
}

TEST_F(GameArchiveEditTest, EveryFailedOrInterruptedOperationOfAnEditLeavesTheGameAsItWas)
{
    // A rename (a step beside the script) and an add whose bytes stream from
    // a file into the pack made for it (a record of its script).
    WriteFile(root / "kit.fsh", Bytes(700, 'k'));
    // The bytes stay empty because the content is to come from the file set on the next line.
    GameArchiveEdit add = WithBytes(RecordKind::Add, "data\\zdata_01.big", "new\\kit.fsh", {});
    add.entries[0].file = (root / "kit.fsh").string();
    for (const GameArchiveEdit& edit : {Renaming("data\\zdata_02.big", "b\\model.o", "b\\moved.o"), add}) {
        SCOPED_TRACE(edit.title);
        Files after;
        long K = 0;
        {
            const std::string game = FreshGame();
            // Counts the file operations without failing any; the count K is then the range over
            // which the two proofs run.
            os::CountingFaults counter(os::FaultMode::CountOnly);
            os::SetFaultInjector(counter.Injector());
            SilentUi ui;
            const InstallOutcome outcome = Edit(game, edit, ui);
            // Taken off before the asserts and before the game is read, so that those reads are
            // not counted and an early return leaves no injector behind.
            os::SetFaultInjector(nullptr);
            ASSERT_EQ(outcome, InstallOutcome::Complete) << ui.last;
            after = GameFiles(root / "game");
            K = counter.Count();
        }
        // With a count near zero the proofs below would pass having tried next to nothing. The
        // check after it matters likewise: if the edit changed nothing, before and after could not
        // be told apart.
        ASSERT_GT(K, 20);
        ASSERT_NE(after, before);
        ProvenOperation operation;
        operation.freshGame = [this] { return FreshGame(); };
        operation.run = [this, &edit](const std::string& game) {
            SilentUi ui;
            return Edit(game, edit, ui) == InstallOutcome::Complete;
        };
        operation.state = [this, &after](const std::string& game) {
            const Files now = GameFiles(root / "game");
            if (now == before)
                return GameState::Before;
            // Changed files alone are not enough: without a journal the edit could not be undone,
            // so such a game counts as Neither, which is a loss.
            return now == after && !ListJournals(game).empty() ? GameState::After : GameState::Neither;
        };
        const FaultTally failed = FailEveryOperation(operation, K);
        EXPECT_EQ(failed.held, failed.runs) << ::testing::PrintToString(failed.losses);
        const FaultTally ended = EndAtEveryOperation(operation, K);
        EXPECT_EQ(ended.held, ended.runs) << ::testing::PrintToString(ended.losses);
    }
}

TEST(GameArchiveEditJournal, EditsGoThroughTheJournalAsTheyWereAndADamagedOneIsNoJournal)
{
    TempFolder folder;
    Journal journal;
    journal.number = 1;
    journal.state = JournalState::Done;
    // Names chosen to be hard for a text format: blanks, a percent sign, and an entry called just
    // "-", which must come back as a name.
    journal.edits = {{RecordKind::Delete, "data\\zdata_02.big", "a name with blanks\\%.ini", {}},
                     {RecordKind::Rename, "data\\zdata_02.big", "-", "new name"}};
    journal.files.push_back({"data\\zdata_02.big", PlannedFileKind::Archive, true, 10, 8, "s", "k", "h", "", ""});
    // A rename's write is listed under the new name, the one the archive holds afterwards.
    journal.writes = {{0, RecordKind::Delete, "a name with blanks\\%.ini", false},
                      {0, RecordKind::Rename, "new name", false}};
    const std::string path = folder.Str() + "journal";
    WriteJournalFile(path, journal);
    const std::optional<Journal> back = ReadJournalFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->edits, journal.edits);
    ASSERT_EQ(back->writes.size(), 2u);
    EXPECT_EQ(back->writes[0].kind, RecordKind::Delete);
    EXPECT_EQ(back->writes[1].kind, RecordKind::Rename);
    EXPECT_EQ(back->writes[1].entry, "new name");

    // Each damaged edit is put alone into a copy of the journal that was just read back well, so
    // it is the only reason for a refusal. One points outside the game, and one is an Add, a kind
    // that does not belong among the edits. Writing does not check them; the reader must.
    for (const ArchiveEdit& damaged : std::vector<ArchiveEdit>{{RecordKind::Delete, "..\\outside.big", "x", {}},
                                                               {RecordKind::Add, "data\\zdata_02.big", "x", {}},
                                                               {RecordKind::Delete, "", "x", {}}}) {
        Journal bad = journal;
        bad.edits = {damaged};
        WriteJournalFile(path, bad);
        EXPECT_FALSE(ReadJournalFile(path)) << damaged.archive << " " << RecordKindName(damaged.kind);
    }
}

}  // namespace
