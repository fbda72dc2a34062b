// The one swap transaction that installs and restores go through: the
// journal on disk before a file moves, the index last, and a roll-back that
// carries on past a file that will not go back and names every such file.
#include <gtest/gtest.h>

#include "InstallFixtures.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/Recovery.h"
#include "history/SwapTransaction.h"
#include "install/PlanStaging.h"
#include "os/FaultInjection.h"
#include "os/File.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class SwapTransactionTest : public ::testing::Test {
protected:
    SwapTransactionTest() : game(temp.Str())
    {
        fs::create_directories(temp.Path() / "data");
        for (const char* name : {"a.txt", "b.txt", "data/fifa.fat"})
            WriteFile(temp.Path() / name, B(std::string("old ") + name));
        before = Snapshot(temp.Path());
    }
    ~SwapTransactionTest() override { os::SetFaultInjector(nullptr); }

    // A journal line for `relative`: replaced when `existed`, staged as new\N.
    static JournalFile Line(const std::string& relative, bool existed, PlannedFileKind kind, size_t n)
    {
        JournalFile f;
        f.relative = relative;
        f.kind = kind;
        f.existed = existed;
        f.staged = std::string(kStagedFolderName) + "\\" + std::to_string(n);
        if (existed)
            f.backup = std::string(kKeptFolderName) + "\\" + std::to_string(n);
        return f;
    }

    // A transaction over the index (listed first), two replaced files and
    // a new one, opened and staged: each new version written into new\.
    SwapTransaction Staged()
    {
        Journal journal;
        journal.files = {Line("data\\fifa.fat", true, PlannedFileKind::Index, 0),
                         Line("a.txt", true, PlannedFileKind::LooseFile, 1),
                         Line("b.txt", true, PlannedFileKind::LooseFile, 2),
                         Line("c.txt", false, PlannedFileKind::LooseFile, 3)};
        SwapTransaction swap(game, journal);
        swap.Open({kStagedFolderName, kKeptFolderName});
        for (const JournalFile& f : swap.Record().files)
            os::WriteWholeFile(reinterpret_cast<const uint8_t*>("new"), 3, swap.Folder() + f.staged);
        swap.Write();
        return swap;
    }

    TempFolder temp;
    const std::string game;
    std::map<std::string, Bytes> before;
};

TEST_F(SwapTransactionTest, JournalsBeforeTheFirstSwapPutsTheIndexLastAndCommits)
{
    SwapTransaction swap = Staged();
    EXPECT_EQ(swap.Number(), 1);
    std::vector<std::string> renamed;
    os::SetFaultInjector([&](os::FileOp op, const std::string& to) {
        if (op == os::FileOp::Rename)
            renamed.push_back(to.substr(to.find_last_of("\\/") + 1));
    });
    swap.StartSwapping();
    swap.SwapInFiles();
    swap.SwapInIndex();
    swap.Commit();
    os::SetFaultInjector(nullptr);
    // The journal (written beside, then renamed) first, each file's old
    // version aside and its new one in place, the index after all others.
    ASSERT_GE(renamed.size(), 6u);
    EXPECT_EQ(renamed.front(), kJournalFileName);
    const auto at = [&](const std::string& name) { return std::find(renamed.begin(), renamed.end(), name); };
    EXPECT_LT(at("a.txt"), at("fifa.fat"));
    EXPECT_LT(at("c.txt"), at("fifa.fat"));
    EXPECT_EQ(renamed.back(), kJournalFileName);  // "done", the moment it is made
    EXPECT_TRUE(RecordedAsDone(game, 1));
    for (const char* name : {"a.txt", "b.txt", "c.txt", "data/fifa.fat"})
        EXPECT_EQ(ReadFile(temp.Path() / name), B("new")) << name;
    EXPECT_EQ(ReadFile(temp.Path() / "bigpatch-backup/0001/old/1"), B("old a.txt"));
    swap.RollBack();  // once committed, nothing to undo
    EXPECT_EQ(ReadFile(temp.Path() / "a.txt"), B("new"));
}

TEST_F(SwapTransactionTest, RollBackCarriesOnPastFilesThatWillNotGoBackAndNamesEach)
{
    SwapTransaction swap = Staged();
    swap.StartSwapping();
    swap.SwapInFiles();
    swap.SwapInIndex();
    // a.txt and the index will not take their old versions back.
    os::SetFaultInjector([&](os::FileOp op, const std::string& to) {
        if (op == os::FileOp::Rename && (to == game + "a.txt" || to == game + "data\\fifa.fat"))
            throw os::InjectedError(to, FileErrorKind::SharingViolation);
    });
    try {
        swap.RollBack();
        ADD_FAILURE() << "the roll-back reported success";
    } catch (const FileError& e) {
        // Newest first: the index went in last, so it is the first tried.
        EXPECT_EQ(e.Path(), game + "data\\fifa.fat");
        EXPECT_NE(e.Cause().find("not put back either: " + game + "a.txt"), std::string::npos) << e.Cause();
    }
    os::SetFaultInjector(nullptr);
    // The others went back all the same: b.txt is old again, c.txt gone.
    EXPECT_EQ(ReadFile(temp.Path() / "b.txt"), B("old b.txt"));
    EXPECT_FALSE(fs::exists(temp.Path() / "c.txt"));
    // The journal stays, so that the next run finishes the job.
    ASSERT_EQ(ListJournals(game).size(), 1u);
    EXPECT_EQ(ListJournals(game).front().state, JournalState::Swapping);
    EXPECT_EQ(RecoverUnfinishedInstalls(game), 1u);
    EXPECT_EQ(Snapshot(temp.Path()), before);
}

TEST_F(SwapTransactionTest, AFailedSwapRollsBackToTheGameAsItWas)
{
    SwapTransaction swap = Staged();
    swap.StartSwapping();
    os::SetFaultInjector([&](os::FileOp op, const std::string& to) {
        if (op == os::FileOp::Rename && to == game + "b.txt")
            throw os::InjectedError(to, FileErrorKind::DiskFull);
    });
    try {
        swap.SwapInFiles();
        ADD_FAILURE() << "the swap went on past a failed rename";
    } catch (const InstallStop& stop) {
        const auto* file = std::get_if<FileFailure>(&stop.failure);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->path, game + "b.txt");  // the game's file, not the staged one
    }
    os::SetFaultInjector(nullptr);
    swap.RollBack();
    EXPECT_EQ(Snapshot(temp.Path()), before);  // the folder gone, the backup folder with it
}

TEST_F(SwapTransactionTest, ALinkInPlaceOfTheBackupFolderIsRefusedBeforeAnythingIsMadeThrough)
{
    fs::create_directories(temp.Path() / "elsewhere");
    fs::create_directory_symlink(temp.Path() / "elsewhere", temp.Path() / "bigpatch-backup");
    SwapTransaction swap(game, Journal());
    try {
        swap.Open({kStagedFolderName, kKeptFolderName});
        ADD_FAILURE() << "a link was taken for the backup folder";
    } catch (const FileError& e) {
        EXPECT_NE(e.Cause().find("symbolic link"), std::string::npos) << e.Cause();
    }
    EXPECT_TRUE(fs::is_empty(temp.Path() / "elsewhere"));
}

// A file that arrives under another spelling of its name (a restore gives
// it the letters its last writer gives): the old one leaves under its own
// name first. Wherever the swap stops, the roll-back and the next run's
// recovery each leave the game with the old file under its old name and
// nothing under the new; once committed, the new file alone.
void RollBackLeavingWhatFails(SwapTransaction& swap)
{
    try {
        swap.RollBack();
    } catch (const FileError&) {
    }
}

TEST_F(SwapTransactionTest, AFileArrivingUnderAnotherSpellingGoesBackWhereverTheSwapStops)
{
    const auto gameFiles = [&] {
        std::map<std::string, Bytes> files = Snapshot(temp.Path());
        std::erase_if(files, [](const auto& f) { return f.first.rfind("bigpatch-backup", 0) == 0; });
        return files;
    };
    const std::map<std::string, Bytes> old = gameFiles();
    const auto run = [&](os::FaultInjector injector) {
        Journal journal;
        journal.files = {Line("a.txt", true, PlannedFileKind::LooseFile, 1),
                         Line("c.txt", false, PlannedFileKind::LooseFile, 3)};
        journal.files[0].arrivesAs = "A.TXT";
        journal.files[1].arrivesAs = "C.TXT";
        SwapTransaction swap(game, journal);
        swap.Open({kStagedFolderName, kKeptFolderName});
        for (const JournalFile& f : swap.Record().files)
            os::WriteWholeFile(reinterpret_cast<const uint8_t*>("new"), 3, swap.Folder() + f.staged);
        swap.Write();
        os::SetFaultInjector(std::move(injector));
        try {
            swap.StartSwapping();
            swap.SwapInFiles();
            swap.SwapInIndex();
            swap.Commit();
        } catch (const InstallStop&) {
            RollBackLeavingWhatFails(swap);
        } catch (const FileError&) {
            RollBackLeavingWhatFails(swap);
        }
        os::SetFaultInjector(nullptr);
        // Whatever the roll-back could not do, the next run does.
        RecoverUnfinishedInstalls(game);
    };
    const os::CountingFaults counting(os::FaultMode::CountOnly);
    run(counting.Injector());
    std::map<std::string, Bytes> made = gameFiles();
    EXPECT_EQ(made.count("a.txt"), 0u);
    EXPECT_EQ(made["A.TXT"], B("new"));
    EXPECT_EQ(made["C.TXT"], B("new"));
    fs::remove_all(temp.Path() / "bigpatch-backup");
    fs::remove(temp.Path() / "A.TXT");
    fs::remove(temp.Path() / "C.TXT");
    WriteFile(temp.Path() / "a.txt", B("old a.txt"));
    ASSERT_EQ(gameFiles(), old);
    for (const os::FaultMode mode : {os::FaultMode::FailOnce, os::FaultMode::FailFromThen})
        for (long k = 1; k <= counting.Count(); ++k) {
            SCOPED_TRACE((mode == os::FaultMode::FailOnce ? "operation failed: " : "stopped at: ") +
                         std::to_string(k));
            run(os::CountingFaults(mode, k).Injector());
            const std::map<std::string, Bytes> now = gameFiles();
            EXPECT_TRUE(now == old || now == made);
            EXPECT_TRUE(ListJournals(game).empty() || RecordedAsDone(game, ListJournals(game).front().number));
            if (now == made) {  // committed before the stop: undone for the next case
                fs::remove_all(temp.Path() / "bigpatch-backup");
                fs::remove(temp.Path() / "A.TXT");
                fs::remove(temp.Path() / "C.TXT");
                WriteFile(temp.Path() / "a.txt", B("old a.txt"));
            }
            ASSERT_EQ(gameFiles(), old);
        }
}

}  // namespace
