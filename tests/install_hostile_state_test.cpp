// A game folder holds links: a player's own (a game file kept on another
// disk, reached through a link) are respected; one planted in the backup
// folder is damage, refused by name before anything moves through it.
#include <gtest/gtest.h>

#include "ThreeArchiveGame.h"
#include <sys/stat.h>

#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/Recovery.h"
#include "install/InstallPlan.h"
#include "history/InstallRestore.h"
#include "os/File.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class InstallHostileStateTest : public ThreeArchiveGameTest {};

TEST_F(InstallHostileStateTest, AGameFileThatIsALinkIsReplacedAndRestoredAsTheLink)
{
    const std::string game = FreshGame();
    // readme.txt lives elsewhere; the game holds a link to it.
    const fs::path elsewhere = root / "elsewhere.txt";
    fs::rename(root / "game" / "readme.txt", elsewhere);
    fs::create_symlink(elsewhere, root / "game" / "readme.txt");
    SilentUi ui;
    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    EXPECT_EQ(ReadFile(root / "game" / "readme.txt"), B("new readme"));
    EXPECT_EQ(ReadFile(elsewhere), B("old readme"));  // the file it led to is untouched
    const RestoreResult result = RestoreLastInstall(game, false);
    ASSERT_EQ(result.status, RestoreResult::Status::Restored);
    EXPECT_TRUE(fs::is_symlink(root / "game" / "readme.txt"));
    EXPECT_EQ(ReadFile(root / "game" / "readme.txt"), B("old readme"));
}

// The file the link led to gone (a disk not mounted) when an install cut off
// is rolled back: the link it kept goes back all the same, not lost with
// the install's folder.
TEST_F(InstallHostileStateTest, AKeptLinkToNothingGoesBackWhenAnInstallCutOffIsRolledBack)
{
    const std::string game = FreshGame();
    const fs::path elsewhere = root / "elsewhere.txt";
    fs::rename(root / "game" / "readme.txt", elsewhere);
    fs::create_symlink(elsewhere, root / "game" / "readme.txt");
    SilentUi ui;
    ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
    std::vector<Journal> journals = ListJournals(game);
    ASSERT_EQ(journals.size(), 1u);
    journals[0].state = JournalState::Swapping;  // as if cut off while swapping
    WriteJournal(game, journals[0]);
    fs::remove(elsewhere);
    EXPECT_EQ(RecoverUnfinishedInstalls(game), 1u);
    EXPECT_TRUE(fs::is_symlink(root / "game" / "readme.txt"));
    EXPECT_EQ(fs::read_symlink(root / "game" / "readme.txt"), elsewhere);
    EXPECT_FALSE(fs::exists(root / "game" / "bigpatch-backup"));
}

TEST_F(InstallHostileStateTest, ALinkPlantedInTheBackupFolderIsRefusedByName)
{
    const fs::path outside = root / "outside";
    fs::create_directories(outside);
    WriteFile(outside / "mine.txt", B("not the game's"));
    struct Case {
        const char* what;
        fs::path link;  // under the install's folder, made after a finished install
    };
    const Case cases[] = {
        {"new\\ a link", "new"},
        {"old\\ a link", "old"},
        {"a link beside the journal", "planted"},
        {"a link in old\\", "old/extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = FreshGame();
        SilentUi ui;
        ASSERT_EQ(Install(game, ui), InstallOutcome::Complete) << ui.last;
        const fs::path folder = root / "game" / "bigpatch-backup" / "0001";
        fs::remove_all(folder / c.link);
        fs::create_directory_symlink(outside, folder / c.link);
        EXPECT_THROW(
            {
                try {
                    RestoreLastInstall(game, true);
                } catch (const FileError& e) {
                    EXPECT_NE(e.Cause().find("symbolic link"), std::string::npos) << e.Cause();
                    throw;
                }
            },
            FileError);
        EXPECT_EQ(ReadFile(outside / "mine.txt"), B("not the game's"));
    }
}

// A pipe where the pack writes a loose file: reading it would wait forever,
// and replacing it would lose it without a copy. The plan stops there.
TEST_F(InstallHostileStateTest, APipeWhereAFileGoesStopsThePlan)
{
    const std::string game = FreshGame();
    fs::remove(root / "game" / "readme.txt");
    ASSERT_EQ(mkfifo((root / "game" / "readme.txt").c_str(), 0644), 0);
    const InstallPlan plan = PlanInstall({game, packPath});
    ASSERT_FALSE(plan.Holds());
    EXPECT_EQ(plan.Failure()->record, 1u);
    const auto* failure = std::get_if<FileFailure>(&plan.Failure()->failure);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->cause.find("not a regular file"), std::string::npos) << failure->cause;
    SilentUi ui;
    EXPECT_EQ(Install(game, ui), InstallOutcome::Failed);
    EXPECT_TRUE(fs::is_fifo(root / "game" / "readme.txt"));
}

}  // namespace
