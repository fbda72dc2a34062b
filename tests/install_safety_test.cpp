// An install changes the game completely or not at all. Proved by failing
// every file operation of a multi-archive install in turn (with each kind of
// error, once or for good), and by ending the process at each of them; and
// the proof is itself checked by turning a safeguard off.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "FaultProof.h"
#include "ThreeArchiveGame.h"
#include "install/GamePath.h"
#include "install/InstallPlan.h"
#include "history/InstallRestore.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/SwapTransaction.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

// One safeguard off for the lifetime of this object.
struct SafeguardTurnedOff {
    explicit SafeguardTurnedOff(SafeguardOff which) { TurnOffSafeguardForTesting(which); }
    ~SafeguardTurnedOff() { TurnOffSafeguardForTesting(SafeguardOff::None); }
};

class InstallSafetyTest : public ThreeArchiveGameTest {
protected:
    // The install of the three-archive pack into a fresh game; `after`: the
    // game as a whole install leaves it.
    ProvenOperation TheInstall(const Files& after)
    {
        ProvenOperation install;
        install.freshGame = [this] { return FreshGame(); };
        install.run = [this](const std::string& game) {
            SilentUi ui;
            return Install(game, ui) == InstallOutcome::Complete;
        };
        install.state = [this, &after](const std::string& game) {
            const Files now = GameFiles(root / "game");
            if (now == before)
                return GameState::Before;
            return now == after && !ListJournals(game).empty() ? GameState::After : GameState::Neither;
        };
        return install;
    }

    // The restore of that install, counted: `K` its operations, `installed`
    // the game as the install leaves it. Each failure or stop must leave
    // either the install untouched (still recorded) or a restore that the
    // next run's recovery completes.
    ProvenOperation TheRestore(Files& installed, long& K)
    {
        CountOperations(installed);
        const std::string game = (root / "game").string() + "/";
        os::CountingFaults counter(os::FaultMode::CountOnly);
        os::SetFaultInjector(counter.Injector());
        EXPECT_EQ(RestoreLastInstall(game, false).status, RestoreResult::Status::Restored);
        os::SetFaultInjector(nullptr);
        K = counter.Count();
        EXPECT_GT(K, 5);
        ProvenOperation restore;
        restore.freshGame = [this] {
            const std::string g = FreshGame();
            SilentUi ui;
            EXPECT_EQ(Install(g, ui), InstallOutcome::Complete);
            return g;
        };
        restore.run = [](const std::string& g) {
            try {
                return RestoreLastInstall(g, false).status == RestoreResult::Status::Restored;
            } catch (const FileError&) {
                return false;
            }
        };
        restore.state = [this, &installed](const std::string& g) {
            const Files now = GameFiles(root / "game");
            if (now == installed && ListJournals(g).size() == 1)
                return GameState::Before;
            return now == before ? GameState::After : GameState::Neither;
        };
        restore.cleansUpItself = false;
        return restore;
    }
};

TEST_F(InstallSafetyTest, EveryFailedOrInterruptedOperationLeavesTheGameAsItWas)
{
    Files after;
    const long K = CountOperations(after);
    ASSERT_GT(K, 30);
    ASSERT_NE(after, before);
    const ProvenOperation install = TheInstall(after);

    const FaultTally failed = FailEveryOperation(install, K);
    EXPECT_EQ(failed.runs, 4 * 2 * K);
    EXPECT_EQ(failed.held, failed.runs) << ::testing::PrintToString(failed.losses);

    const FaultTally ended = EndAtEveryOperation(install, K);
    EXPECT_EQ(ended.held, K) << ::testing::PrintToString(ended.losses);

    std::printf("install safety: K = %ld operations; %ld of %ld failed runs held, %ld of %ld interrupted runs held\n",
                K, failed.held, failed.runs, ended.held, ended.runs);
}

TEST_F(InstallSafetyTest, TheProofNoticesAMissingRollback)
{
    Files after;
    const long K = CountOperations(after);
    SafeguardTurnedOff off(SafeguardOff::Rollback);
    const FaultTally tally = FailEveryOperation(TheInstall(after), K, {FileErrorKind::IoError}, {os::FaultMode::FailOnce});
    EXPECT_GT(tally.losses.size(), 0u);
}

TEST_F(InstallSafetyTest, TheProofNoticesAMissingJournal)
{
    Files after;
    const long K = CountOperations(after);
    SafeguardTurnedOff off(SafeguardOff::Journal);
    const FaultTally tally = EndAtEveryOperation(TheInstall(after), K);
    EXPECT_GT(tally.losses.size(), 0u);
}

// An install stopped once its files are swapped in, whose roll-back cannot
// put them back either, names in its box every file it left; the next run
// puts them back.
TEST_F(InstallSafetyTest, AFailedRollBackNamesEveryFileItLeftInTheBox)
{
    const std::string game = FreshGame();
    // From the first game file swapped in, no game file can be renamed.
    bool swapped = false;
    os::SetFaultInjector([&](os::FileOp op, const std::string& to) {
        if (op != os::FileOp::Rename || to.find("bigpatch-backup") != std::string::npos)
            return;
        if (swapped)
            throw os::InjectedError(to, FileErrorKind::AccessDenied);
        swapped = true;
    });
    SilentUi ui;
    const InstallOutcome outcome = Install(game, ui);
    os::SetFaultInjector(nullptr);
    EXPECT_EQ(outcome, InstallOutcome::Failed);
    EXPECT_NE(ui.last.find("; not put back (the next run puts it back): "), std::string::npos) << ui.last;
    EXPECT_NE(GameFiles(root / "game"), before);  // caught half way
    EXPECT_TRUE(Recover(game));
    EXPECT_TRUE(NoUnfinishedInstall(game));
    EXPECT_EQ(GameFiles(root / "game"), before);
}

TEST_F(InstallSafetyTest, APackFailingAtItsLastRecordChangesNothing)
{
    const std::string game = FreshGame();
    MakePack(packPath, {{"readme.txt", "", 0, 0}, {"added.txt", "data\\zdata_01.big", 1, 0},
                        {"b\\model.o", "data\\zdata_02.big", 1, 1}, {"gone.txt", "data\\zdata_03.big", 1, 1}},
             {{"readme.txt", B("new")}, {"added.txt", B("added")}, {"b\\model.o", B("m")}, {"gone.txt", B("g")}});
    RecordingUi ui;
    EXPECT_EQ(Install(game, ui), InstallOutcome::Failed);
    EXPECT_EQ(ui.events, (std::vector<std::string>{"progress Wait, installing...", "range 8", "destroy", "box"}));
    ExpectBox(ui.boxText, game + "data\\zdata_03.big\ngone.txt",
              {game + "data\\zdata_03.big has no entry \"gone.txt\" to replace"});
    EXPECT_EQ(ui.boxCaption, game + "data\\zdata_03.big");
    EXPECT_EQ(Snapshot(root / "game"), Snapshot(root / "template"));  // not even the journal's folder
}

TEST_F(InstallSafetyTest, AnInterruptedInstallIsRolledBackByTheNextRunWhichThenInstalls)
{
    Files after;
    const long K = CountOperations(after);
    const std::string game = FreshGame();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        os::SetFaultInjector(os::CountingFaults(os::FaultMode::EndProcess, K * 3 / 4, FileErrorKind::IoError, 86).Injector());
        SilentUi ui;
        Install(game, ui);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 86);
    ASSERT_NE(GameFiles(root / "game"), before);  // caught half way
    SilentUi ui;
    EXPECT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    EXPECT_EQ(GameFiles(root / "game"), after);
    const std::vector<Journal> journals = ListJournals(game);
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_EQ(journals[0].state, JournalState::Done);
    // and restoring it gives back the game from before the interrupted run
    EXPECT_EQ(RestoreLastInstall(game, false).status, RestoreResult::Status::Restored);
    EXPECT_EQ(Snapshot(root / "game"), Snapshot(root / "template"));
}

TEST_F(InstallSafetyTest, RestoreUndoesOneInstallAndAllOfThreeStacked)
{
    const std::string game = FreshGame();
    SilentUi ui;
    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    EXPECT_EQ(RestoreLastInstall(game, false).status, RestoreResult::Status::Restored);
    EXPECT_EQ(Snapshot(root / "game"), Snapshot(root / "template"));
    EXPECT_EQ(RestoreLastInstall(game, false).status, RestoreResult::Status::NothingToUndo);

    // Three packs over each other, each changing what the one before wrote.
    const std::string second = (root / "second.data").string(), third = (root / "third.data").string();
    MakePack(second, {{"readme.txt", "", 0, 0}, {"added.txt", "data\\zdata_01.big", 1, 1}, {"x.txt", "docs\\", 0, 0}},
             {{"readme.txt", B("second readme")}, {"added.txt", B("second")}, {"x.txt", B("x")}});
    MakePack(third, {{"x.txt", "docs\\", 0, 0}, {"c\\x.dat", "data\\zdata_03.big", 1, 1}},
             {{"x.txt", B("third x")}, {"c\\x.dat", B("third")}});
    std::vector<Files> states{GameFiles(root / "game")};
    for (const std::string& pack : {packPath, second, third}) {
        ASSERT_EQ(Install(game, ui, pack), InstallOutcome::Complete) << ui.last;
        states.push_back(GameFiles(root / "game"));
    }
    // One step back at a time, each to the state before that install.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_EQ(RestoreLastInstall(game, false).status, RestoreResult::Status::Restored);
        EXPECT_EQ(GameFiles(root / "game"), states[i - 1]) << "after undoing install " << i;
    }
    EXPECT_EQ(Snapshot(root / "game"), Snapshot(root / "template"));
}

TEST_F(InstallSafetyTest, RestoreRefusesAFileChangedSinceUnlessForced)
{
    const std::string game = FreshGame();
    SilentUi ui;
    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string file;
        // An archive is kept as a delta over what the install wrote: once
        // that is gone, the old archive cannot be made exactly, and a forced
        // restore puts back everything else and names it.
        bool forcedLeavesIt;
    };
    const Case cases[] = {
        {"an archive rewritten", [&] { WriteFile(root / "game" / "data" / "zdata_02.big", B("BIGF")); },
         "data\\zdata_02.big", true},
        {"a created file removed", [&] { fs::remove(root / "game" / "docs" / "new.txt"); }, "docs\\new.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshGame();
        ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
        c.change();
        const Files changed = Snapshot(root / "game");
        const RestoreResult refused = RestoreLastInstall(game, false);
        EXPECT_EQ(refused.status, RestoreResult::Status::Refused);
        EXPECT_EQ(refused.changed, std::vector<std::string>{c.file});
        EXPECT_EQ(Snapshot(root / "game"), changed);
        const RestoreResult forced = RestoreLastInstall(game, true);
        if (!c.forcedLeavesIt) {
            EXPECT_EQ(forced.status, RestoreResult::Status::Restored);
            EXPECT_EQ(Snapshot(root / "game"), Snapshot(root / "template"));
            continue;
        }
        EXPECT_EQ(forced.status, RestoreResult::Status::PartlyRestored);
        ASSERT_EQ(forced.unrestorable.size(), 1u);
        EXPECT_EQ(forced.unrestorable[0].relative, c.file);
        EXPECT_NE(forced.unrestorable[0].why.find("has changed since its kept copy was made"), std::string::npos)
            << forced.unrestorable[0].why;
        Files expected = Snapshot(root / "template");
        expected["data/zdata_02.big"] = B("BIGF");
        EXPECT_EQ(Snapshot(root / "game"), expected);
        EXPECT_TRUE(ListJournals(game).empty());
    }
}

TEST_F(InstallSafetyTest, AFailedOrInterruptedRestoreIsCompletedByTheNextRun)
{
    Files installed;
    long K = 0;
    const ProvenOperation restore = TheRestore(installed, K);
    const FaultTally failed = FailEveryOperation(restore, K);
    const FaultTally ended = EndAtEveryOperation(restore, K);
    EXPECT_EQ(failed.held + ended.held, failed.runs + ended.runs)
        << ::testing::PrintToString(failed.losses) << ::testing::PrintToString(ended.losses);
    EXPECT_EQ(failed.runs + ended.runs, 9 * K);
}

// Without the journal saying "restoring" first, an interrupted restore
// looks like the install still in place, half of it gone: the proof sees it.
TEST_F(InstallSafetyTest, TheRestoreProofNoticesAMissingJournal)
{
    Files installed;
    long K = 0;
    const ProvenOperation restore = TheRestore(installed, K);
    SafeguardTurnedOff off(SafeguardOff::Journal);
    EXPECT_GT(EndAtEveryOperation(restore, K).losses.size(), 0u);
}

TEST_F(InstallSafetyTest, ThePlanFollowsEarlierRecords)
{
    const std::string game = FreshGame();
    // A loose file that is an archive, opened by a later record; an add
    // that makes a later replace valid; a skip.
    {
        const std::string archive = (root / "inner.big").string();
        WriteBig(archive, {{"inside.txt", B("in")}});
        NamedBytes entries = {{"install.exec", Script({{"zdata_04.big", "data\\", 0, 0},
                                                       {"fresh.txt", "data\\zdata_04.big", 1, 0},
                                                       {"FRESH.TXT", "data\\zdata_04.big", 1, 1},
                                                       {"whatever", "data\\zdata_04.big", 1, 9}})},
                              {"zdata_04.big", ReadFile(archive)},
                              {"FRESH.txt", B("fresh!")}};
        WriteBig(packPath, entries);
    }
    InstallRequest request{game, packPath};
    const InstallPlan plan = PlanInstall(request);
    ASSERT_TRUE(plan.Holds()) << FailureText(plan.Failure()->failure);
    std::vector<std::string> actions;
    for (const PlannedRecord& r : plan.records)
        actions.push_back(std::string(RecordKindName(r.kind)) + " " + r.target);
    EXPECT_EQ(actions, (std::vector<std::string>{"copy data\\", "add data\\zdata_04.big",
                                                 "replace data\\zdata_04.big", "none data\\zdata_04.big"}));
    // Each record names the plan file it works on: the loose file the first
    // writes is the archive the next two change; it is opened once and
    // written back once, after the record that changes nothing.
    ASSERT_EQ(plan.records.size(), 4u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(plan.records[k].file, 0u) << k;
    EXPECT_EQ(plan.records[3].file, kNoFile);
    EXPECT_TRUE(plan.records[1].opensArchive);
    EXPECT_FALSE(plan.records[2].opensArchive || plan.records[3].opensArchive);
    EXPECT_FALSE(plan.records[1].writeBackAfter || plan.records[2].writeBackAfter);
    EXPECT_TRUE(plan.records[3].writeBackAfter);
    EXPECT_EQ(plan.files[0].headerFile, 1u);
    std::vector<std::string> files;
    for (const PlannedFile& f : plan.files)
        files.push_back(std::string(f.existed ? "change " : "create ") + PlannedFileKindName(f.kind) + " " +
                        f.relative + " " + std::to_string(f.newSize));
    // zdata_04.big: its entry, then fresh.txt replaced by the 6 bytes of FRESH.txt.
    const uint64_t archiveSize = 24 + (10 + 9 + 2) + (9 + 9 + 6);
    EXPECT_EQ(files, (std::vector<std::string>{"create archive data\\zdata_04.big " + std::to_string(archiveSize),
                                               "create header data\\zdata_04.bh 32",
                                               "change index data\\fifa.fat " +
                                                   std::to_string(1612 + 20 * (2 + 2 + 1 + 2))}));
    // and the run does what the plan says
    SilentUi ui;
    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    EXPECT_EQ(ReadBig(game + "data/zdata_04.big"),
              (NamedBytes{{"inside.txt", B("in")}, {"FRESH.txt", B("fresh!")}}));
    EXPECT_EQ(fs::file_size(root / "game" / "data" / "fifa.fat"), 1612u + 20 * 7);
}

}  // namespace

namespace {

class HostilePathTest : public InstallSafetyTest {};

// One archive spelled two ways by consecutive groups of records: the second
// group must read what the first left, or the first group's entry is lost.
TEST_F(HostilePathTest, OneArchiveSpelledTwoWaysIsOneFile)
{
    const char* const spellings[] = {"DATA\\.\\zdata_02.big", "data\\\\zdata_02.big", "data/zdata_02.big",
                                     "data\\zdata_02.big.", "data\\zdata_02.big "};
    for (const char* alias : spellings) {
        SCOPED_TRACE(alias);
        const std::string pack = (root / "alias.data").string();
        MakePack(pack, {{"first.txt", "data\\zdata_02.big", 1, 0}, {"second.txt", alias, 1, 0}},
                 {{"first.txt", B("1")}, {"second.txt", B("2")}});
        const std::string game = FreshGame();
        const InstallPlan plan = PlanInstall({game, pack});
        ASSERT_TRUE(plan.Holds()) << FailureText(plan.Failure()->failure);
        EXPECT_EQ(plan.records[0].file, plan.records[1].file);
        SilentUi ui;
        ASSERT_EQ(Install(game, ui, pack), InstallOutcome::Complete) << ui.last;
        const NamedBytes entries = ReadBig(game + "data/zdata_02.big");
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[2], (std::pair<std::string, Bytes>{"first.txt", B("1")}));
        EXPECT_EQ(entries[3], (std::pair<std::string, Bytes>{"second.txt", B("2")}));
    }
}

// A host that tells letter case apart can hold docs/ and DOCS/ side by side;
// to Windows, and so to the view, staging, owners and restore, they are one
// folder. The plan must see one file in docs\\readme.txt and
// DOCS\\readme.txt too, or it plans two files that the rest takes as one.
TEST_F(HostilePathTest, TwoSpellingsThatTheHostKeepsApartAreOneFileToThePlan)
{
    const std::string pack = (root / "spellings.data").string();
    MakePack(pack, {{"readme.txt", "docs\\", 0, 0}, {"readme.txt", "DOCS\\", 0, 0}}, {{"readme.txt", B("new")}});
    const std::string game = FreshGame();
    for (const char* folder : {"docs", "DOCS"}) {
        fs::create_directories(fs::path(game) / folder);
        WriteFile(fs::path(game) / folder / "readme.txt", B(std::string("old in ") + folder));
    }
    const InstallPlan plan = PlanInstall({game, pack});
    ASSERT_TRUE(plan.Holds()) << FailureText(plan.Failure()->failure);
    EXPECT_EQ(plan.records[0].file, plan.records[1].file);
    SilentUi ui;
    ASSERT_EQ(Install(game, ui, pack), InstallOutcome::Complete) << ui.last;
    const std::vector<Journal> journals = ListJournals(game);
    ASSERT_EQ(journals.size(), 1u);
    size_t readmes = 0;
    for (const JournalFile& f : journals[0].files)
        readmes += GameFileKey(f.relative) == GameFileKey("docs\\readme.txt");
    EXPECT_EQ(readmes, 1u);
    ASSERT_EQ(RestoreLastInstall(game, false).status, RestoreResult::Status::Restored);
    EXPECT_EQ(ReadFile(fs::path(game) / "docs" / "readme.txt"), B("old in docs"));
    EXPECT_EQ(ReadFile(fs::path(game) / "DOCS" / "readme.txt"), B("old in DOCS"));
}

// What an install keeps in its folder is how it is undone: a pack that
// plants a journal there could make the next run "recover" by deleting the
// player's files. Refused before anything changes, in every spelling.
TEST_F(HostilePathTest, NoPackWritesIntoTheBackupFolder)
{
    struct Case {
        Rec record;
        const char* entry;
    };
    const Case cases[] = {
        {{"journal", "bigpatch-backup\\0001\\", 0, 0}, "journal"},
        {{"journal", "BIGPATCH-BACKUP\\0001\\", 0, 0}, "journal"},
        {{"journal", ".\\bigpatch-backup.\\0001\\", 0, 0}, "journal"},
        {{"bigpatch-backup\\0001\\journal", "", 0, 0}, "bigpatch-backup\\0001\\journal"},
        {{"bigpatch-backup", "", 0, 0}, "bigpatch-backup"},  // a file in the folder's place
        {{"x.txt", "bigpatch-backup/0001/new/f0.big", 1, 0}, "x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.target + " + " + c.record.name);
        const std::string pack = (root / "reserved.data").string();
        MakePack(pack, {{"readme.txt", "", 0, 0}, c.record},
                 {{"readme.txt", B("new readme")}, {c.entry, B("state swapping\n")}});
        const std::string game = FreshGame();
        const InstallPlan plan = PlanInstall({game, pack});
        ASSERT_FALSE(plan.Holds());
        EXPECT_EQ(plan.Failure()->record, 2u);
        const Box* box = std::get_if<Box>(&plan.Failure()->failure);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text.rfind("error! reserved path in files.data:\n", 0), 0u) << box->text;
        SilentUi ui;
        EXPECT_EQ(Install(game, ui, pack), InstallOutcome::Failed);
        EXPECT_EQ(Snapshot(root / "game"), Snapshot(root / "template"));
    }
}

}  // namespace
