// Restore and roll-back on a game whose disk or backup folder lets them down:
// neither claims what it did not do, and neither stops at the first file it
// cannot put back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "ThreeArchiveGame.h"
#include "install/GameLock.h"
#include "history/InstallRestore.h"
#include "os/File.h"
#include "history/Recovery.h"
#include "history/FileHash.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class InstallRestoreTest : public ThreeArchiveGameTest {
protected:
    // One operation on one game file fails, every time, until the object goes.
    struct FileThatWillNotChange {
        FileThatWillNotChange(os::FileOp op, std::string path)
        {
            os::SetFaultInjector([op, path](os::FileOp o, const std::string& p) {
                if (o == op && p == path)
                    throw os::InjectedError(p, FileErrorKind::AccessDenied);
            });
        }
        ~FileThatWillNotChange() { os::SetFaultInjector(nullptr); }
    };

    // The game as it was, but for one file left as the install wrote it.
    Files BeforeBut(const std::string& file, const Files& installed) const
    {
        Files files = before;
        files[file] = installed.at(file);
        return files;
    }

    // The kept copy of `relative` in the last install's folder.
    fs::path KeptCopyOf(const std::string& game, const std::string& relative) const
    {
        const Journal journal = ListJournals(game).back();
        for (const JournalFile& f : journal.files)
            if (f.relative == relative)
                return root / "game" / "bigpatch-backup" / InstallFolderName(journal) / Slashed(f.backup);
        ADD_FAILURE() << relative << " is not in the journal";
        return {};
    }

    static std::string Slashed(std::string relative)
    {
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        return relative;
    }
};

// What a disk clean-up or an antivirus may leave of a kept copy. Where it
// leaves a file of the right size, only the recorded hash tells.
struct DamagedCopy {
    const char* what;
    std::function<void(const fs::path&)> damage;
    const char* why;
    bool hashRecorded;
};
const DamagedCopy kDamagedCopies[] = {
    {"removed", [](const fs::path& kept) { fs::remove(kept); }, "is missing", false},
    {"a folder in its place",
     [](const fs::path& kept) {
         fs::remove(kept);
         fs::create_directories(kept / "inside");
         WriteFile(kept / "inside" / "x", B("x"));
     },
     "is not a file", false},
    {"a pipe in its place",
     [](const fs::path& kept) {
         fs::remove(kept);
         ASSERT_EQ(mkfifo(kept.c_str(), 0600), 0);
     },
     "is not a file", false},
    {"cut short", [](const fs::path& kept) { WriteFile(kept, B("old")); }, "holds 3 bytes, not the 10 it was kept with",
     false},
    {"other bytes", [](const fs::path& kept) { WriteFile(kept, B("OLD README")); }, "is not the file that was kept",
     true},
};

// Restore checks every kept copy before it moves anything: a missing or
// damaged one refuses the restore, naming it; --force puts back every
// other file and names the one it could not.
TEST_F(InstallRestoreTest, ARestoreChecksEveryKeptCopyBeforeItMovesAnything)
{
    for (const DamagedCopy& c : kDamagedCopies) {
        SCOPED_TRACE(c.what);
        const std::string game = FreshGame();
        SilentUi ui;
        ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
        const Files installed = GameFiles(root / "game");
        const fs::path kept = KeptCopyOf(game, "readme.txt");
        if (c.hashRecorded) {
            Journal journal = ListJournals(game).back();
            for (JournalFile& f : journal.files)
                if (f.relative == "readme.txt")
                    f.oldHash = HashFile(kept.string());
            WriteJournal(game, journal);
        }
        c.damage(kept);
        const Files damaged = Snapshot(root / "game");

        // The dry run says what the restore would: refused, naming the copy;
        // forced, every other file put back. Nothing changes.
        const RestoreResult dry = RestoreLastInstall(game, false, true);
        EXPECT_EQ(dry.status, RestoreResult::Status::Refused);
        ASSERT_EQ(dry.unrestorable.size(), 1u);
        EXPECT_EQ(dry.unrestorable[0].why, c.why);
        const RestoreResult forcedDry = RestoreLastInstall(game, true, true);
        EXPECT_EQ(forcedDry.status, RestoreResult::Status::WouldRestore);
        EXPECT_FALSE(forcedDry.steps.empty());
        for (const RestoreStep& step : forcedDry.steps)
            EXPECT_NE(step.relative, "readme.txt");
        EXPECT_EQ(DifferingFiles(Snapshot(root / "game"), damaged), kSameFiles);

        const RestoreResult refused = RestoreLastInstall(game, false);
        EXPECT_EQ(refused.status, RestoreResult::Status::Refused);
        EXPECT_TRUE(refused.changed.empty());
        ASSERT_EQ(refused.unrestorable.size(), 1u);
        EXPECT_EQ(refused.unrestorable[0].relative, "readme.txt");
        EXPECT_EQ(refused.unrestorable[0].why, c.why);
        EXPECT_EQ(os::HostPath(refused.unrestorable[0].kept), kept.string());
        EXPECT_EQ(DifferingFiles(Snapshot(root / "game"), damaged), kSameFiles);
        ASSERT_EQ(ListJournals(game).size(), 1u);
        EXPECT_EQ(ListJournals(game)[0].state, JournalState::Done);

        const RestoreResult forced = RestoreLastInstall(game, true);
        EXPECT_EQ(forced.status, RestoreResult::Status::PartlyRestored);
        ASSERT_EQ(forced.unrestorable.size(), 1u);
        EXPECT_EQ(forced.unrestorable[0].relative, "readme.txt");
        EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), BeforeBut("readme.txt", installed)), kSameFiles);
        EXPECT_FALSE(fs::exists(root / "game" / "bigpatch-backup"));
    }
}

// A forced restore that fails part way gives its damaged kept copy up in
// the journal too: the run that completes it leaves the install's file.
TEST_F(InstallRestoreTest, AFailedForcedRestoreIsCompletedWithoutTheDamagedCopy)
{
    const std::string game = FreshGame();
    SilentUi ui;
    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    const Files installed = GameFiles(root / "game");
    WriteFile(KeptCopyOf(game, "readme.txt"), B("old"));
    {
        const FileThatWillNotChange fault(os::FileOp::Rename, game + "data\\zdata_02.big");
        EXPECT_THROW(RestoreLastInstall(game, true), FileError);
    }
    ASSERT_EQ(ListJournals(game).size(), 1u);
    EXPECT_EQ(ListJournals(game)[0].state, JournalState::Restoring);
    EXPECT_TRUE(Recover(game));
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), BeforeBut("readme.txt", installed)), kSameFiles);
    EXPECT_FALSE(fs::exists(root / "game" / "bigpatch-backup"));
}

struct StuckFile {
    const char* what;
    os::FileOp op;
    const char* relative;
};
const StuckFile kStuckFiles[] = {
    {"an archive that will not go back", os::FileOp::Rename, "data\\zdata_01.big"},
    {"the index that will not go back", os::FileOp::Rename, "data\\fifa.fat"},
    {"a created file that will not go", os::FileOp::Remove, "docs\\new.txt"},
};

// A restore puts back every file it can, names the one it could not, and
// leaves its journal for the next run, which finishes once the disk works.
TEST_F(InstallRestoreTest, ARestoreCarriesOnPastAFileThatWillNotGoBack)
{
    for (const StuckFile& stuck : kStuckFiles) {
        SCOPED_TRACE(stuck.what);
        const std::string game = FreshGame();
        SilentUi ui;
        ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
        const Files installed = GameFiles(root / "game");
        std::string failure = "none";
        {
            const FileThatWillNotChange fault(stuck.op, game + stuck.relative);
            try {
                RestoreLastInstall(game, false);
            } catch (const FileError& e) {
                failure = e.Describe();
            }
        }
        EXPECT_EQ(failure.rfind(game + stuck.relative + ": ", 0), 0u) << failure;
        EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), BeforeBut(Slashed(stuck.relative), installed)), kSameFiles);
        const std::vector<Journal> left = ListJournals(game);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].state, JournalState::Restoring);

        EXPECT_TRUE(Recover(game));
        EXPECT_EQ(DifferingFiles(Snapshot(root / "game"), Snapshot(root / "template")), kSameFiles);
    }
}

// The same for the roll-back of an install cut off after its last swap.
TEST_F(InstallRestoreTest, ARecoveryCarriesOnPastAFileThatWillNotGoBack)
{
    // The operation that would have made the install: its journal's last rename.
    long lastJournalRename = 0, count = 0;
    FreshGame();
    os::SetFaultInjector([&](os::FileOp op, const std::string& path) {
        ++count;
        if (op == os::FileOp::Rename && path.size() >= 7 && path.compare(path.size() - 7, 7, "journal") == 0)
            lastJournalRename = count;
    });
    SilentUi ui;
    ASSERT_EQ(Install((root / "game").string() + "/", ui), InstallOutcome::Complete) << ui.last;
    os::SetFaultInjector(nullptr);
    ASSERT_GT(lastJournalRename, 0);

    for (const StuckFile& stuck : kStuckFiles) {
        SCOPED_TRACE(stuck.what);
        const std::string game = FreshGame();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            os::SetFaultInjector(
                os::CountingFaults(os::FaultMode::EndProcess, lastJournalRename, FileErrorKind::IoError, 86)
                    .Injector());
            SilentUi childUi;
            Install(game, childUi);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 86);
        const Files swapped = GameFiles(root / "game");
        ASSERT_EQ(ListJournals(game).at(0).state, JournalState::Swapping);

        std::string failure = "none";
        {
            const FileThatWillNotChange fault(stuck.op, game + stuck.relative);
            try {
                RecoverUnfinishedInstalls(game);
            } catch (const FileError& e) {
                failure = e.Describe();
            }
        }
        EXPECT_EQ(failure.rfind(game + stuck.relative + ": ", 0), 0u) << failure;
        EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), BeforeBut(Slashed(stuck.relative), swapped)), kSameFiles);
        ASSERT_EQ(ListJournals(game).size(), 1u);

        // The next command's recovery, under the game's lock as every
        // command's is: the killed install's lock file goes with it.
        {
            SilentUi lockUi;
            const GameLock lock(game, GameLock::Folder::IfThere, lockUi);
            EXPECT_TRUE(Recover(game));
        }
        EXPECT_EQ(DifferingFiles(Snapshot(root / "game"), Snapshot(root / "template")), kSameFiles);
    }
}

// Two files that will not go back: both named in the one failure.
TEST_F(InstallRestoreTest, EveryFileThatWillNotGoBackIsNamed)
{
    const std::string game = FreshGame();
    SilentUi ui;
    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    const Files installed = GameFiles(root / "game");
    const std::string archive = game + "data\\zdata_02.big", created = game + "docs\\new.txt";
    os::SetFaultInjector([&](os::FileOp op, const std::string& path) {
        if ((op == os::FileOp::Rename && path == archive) || (op == os::FileOp::Remove && path == created))
            throw os::InjectedError(path, FileErrorKind::SharingViolation);
    });
    std::string failure = "none";
    try {
        RestoreLastInstall(game, false);
    } catch (const FileError& e) {
        failure = e.Describe();
    }
    os::SetFaultInjector(nullptr);
    EXPECT_NE(failure.find(archive), std::string::npos) << failure;
    EXPECT_NE(failure.find(created), std::string::npos) << failure;
    Files expected = BeforeBut("data/zdata_02.big", installed);
    expected["docs/new.txt"] = installed.at("docs/new.txt");
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), expected), kSameFiles);
    EXPECT_TRUE(Recover(game));
    EXPECT_EQ(DifferingFiles(Snapshot(root / "game"), Snapshot(root / "template")), kSameFiles);
}

}  // namespace

namespace {

// The run's own roll-back: a file that will not go back does not keep the
// others from going back, and the next start finishes the job.
TEST_F(InstallRestoreTest, TheRunsRollBackCarriesOnPastAFileThatWillNotGoBack)
{
    const std::string game = FreshGame();
    bool indexFailed = false;
    os::SetFaultInjector([&](os::FileOp op, const std::string& path) {
        if (op != os::FileOp::Rename || path.find("bigpatch-backup") != std::string::npos)
            return;
        const std::string name = path.substr(path.find_last_of("\\/") + 1);
        if (name == "fifa.fat" && !indexFailed) {
            indexFailed = true;  // the last swap fails: everything goes back
            throw os::InjectedError(path, FileErrorKind::IoError);
        }
        // The first to go back (newest first) will not: the others must
        // still be tried.
        if (name == "zdata_03.big" && indexFailed)
            throw os::InjectedError(path, FileErrorKind::AccessDenied);
    });
    SilentUi ui;
    const InstallOutcome outcome = Install(game, ui);
    os::SetFaultInjector(nullptr);
    ASSERT_EQ(outcome, InstallOutcome::Failed);
    ASSERT_TRUE(indexFailed);
    // Every file but the one that would not go back is as it was.
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), before), std::vector<std::string>{"data/zdata_03.big"});
    EXPECT_FALSE(NoUnfinishedInstall(game));
    ASSERT_TRUE(Recover(game));
    EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), before), kSameFiles);
}

}  // namespace
