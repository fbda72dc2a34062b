/*
 * Carries out a change to the game's files in journalled steps and undoes it when a step fails.
 * Open picks the number and the folder that later paths are built on, and StartSwapping sizes the
 * per-file progress that the swaps pass on and RollBack reads, so both must come before any swap.
 * A failed swap only throws; calling RollBack is left to the caller. Commit closes that way back,
 * and from then on TakeBack undoes the change from its journal.
 */
#include "history/SwapTransaction.h"

#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/InstallHistory.h"
#include "history/Recovery.h"
#include "install/PlanStaging.h"
#include "os/File.h"

namespace {

SafeguardOff g_safeguardOff = SafeguardOff::None;

// Asking about None answers false, even while nothing is turned off.
bool SafeguardIsOff(SafeguardOff which) { return which != SafeguardOff::None && g_safeguardOff == which; }

}  // namespace

void TurnOffSafeguardForTesting(SafeguardOff which) { g_safeguardOff = which; }

SwapTransaction::SwapTransaction(std::string gameFolder, Journal journal)
    : game_(std::move(gameFolder)), journal_(std::move(journal))
{
}

void SwapTransaction::Open(const std::vector<std::string>& subfolders)
{
    const std::string backups = BackupFolder(game_);
    const auto refuseLink = [](const std::string& folder) {
        if (os::IsSymbolicLink(folder))
            throw FileError(folder, "is a symbolic link, not the folder the install keeps its files in");
    };
    refuseLink(backups);  // before anything is made through it
    journal_.number = InstallHistory(game_).NextNumber();
    folder_ = InstallFolder(game_, journal_.number);
    if (!os::FolderExists(backups)) {
        os::CreateFolder(backups);
        // The last character, the closing backslash, is cut so that the path names the backup
        // folder itself and its parent is what gets flushed.
        os::FlushFolderHolding(backups.substr(0, backups.size() - 1));
    }
    os::CreateFolder(folder_);
    std::vector<std::string> made = {backups, folder_};
    for (const std::string& sub : subfolders) {
        os::CreateFolder(folder_ + sub);
        made.push_back(folder_ + sub);
    }
    // The first check covered the backup folder alone; the others can be checked only once they
    // have been made.
    for (const std::string& folder : made)
        refuseLink(folder);
    if (!subfolders.empty())
        os::FlushFolderHolding(folder_ + subfolders.front());
}

void SwapTransaction::Write()
{
    if (!SafeguardIsOff(SafeguardOff::Journal))
        WriteJournal(game_, journal_);
}

void SwapTransaction::StartSwapping()
{
    journal_.state = JournalState::Swapping;
    Write();
    // progress_ is matched to the journal's files by index, so the file list must be final by now.
    progress_.assign(journal_.files.size(), SwapProgress::Untouched);
    swapped_.clear();
}

void SwapTransaction::SwapIn(size_t file)
{
    const JournalFile& f = journal_.files[file];
    const std::string target = game_ + f.relative;
    // Noted before the swap is tried, so that a file whose swap fails halfway is rolled back too.
    swapped_.push_back(file);
    try {
        // An empty staged or arrivesAs is passed on empty: joined to its folder, it would become
        // the path of the folder itself.
        SwapFileIn(target, f.existed, folder_ + f.backup, f.staged.empty() ? std::string() : folder_ + f.staged,
                   progress_[file], f.arrivesAs.empty() ? std::string() : game_ + f.arrivesAs);
    } catch (const FileError& e) {
        throw FileStop(target, e.Cause());
    }
}

void SwapTransaction::SwapInFiles()
{
    for (size_t i = 0; i < journal_.files.size(); ++i)
        if (journal_.files[i].kind != PlannedFileKind::Index)
            SwapIn(i);
}

void SwapTransaction::SwapInIndex()
{
    for (size_t i = 0; i < journal_.files.size(); ++i)
        if (journal_.files[i].kind == PlannedFileKind::Index)
            SwapIn(i);
}

void SwapTransaction::Commit()
{
    const JournalState before = journal_.state;
    journal_.state = JournalState::Done;
    try {
        Write();
    } catch (const FileError&) {
        // The journal's rename is the moment the change is made: when only
        // the folder flush after it failed, the change stands.
        if (!RecordedAsDone(game_, journal_.number)) {
            journal_.state = before;
            throw;
        }
    }
    committed_ = true;
}

void TakeBack(const std::string& gameFolder, Journal journal, bool disable)
{
    // The journal is a copy, so the caller's own keeps its state.
    journal.state = JournalState::Restoring;
    journal.disabling = disable;
    if (!SafeguardIsOff(SafeguardOff::Journal))
        WriteJournal(gameFolder, journal);
    RollBackInstall(gameFolder, journal);
}

std::string CauseWithFilesLeft(const std::string& cause, const FileError& left)
{
    return cause + "; not put back (the next run puts it back): " + left.Describe();
}

void SwapTransaction::RollBack()
{
    if (folder_.empty() || committed_ || SafeguardIsOff(SafeguardOff::Rollback))
        return;
    std::vector<FileError> failures;
    // With three files and the index at 1, the swaps ran 0, 2, 1, so they are undone 1, 2, 0.
    for (auto i = swapped_.rbegin(); i != swapped_.rend(); ++i) {
        const JournalFile& f = journal_.files[*i];
        try {
            PutFileBack(game_ + f.relative, f.existed, folder_ + f.backup, progress_[*i],
                        f.arrivesAs.empty() ? std::string() : game_ + f.arrivesAs);
        } catch (const FileError& e) {
            failures.push_back(e);
        }
    }
    // Thrown before the folder is removed, because the backups still needed are in it.
    if (!failures.empty())
        throw OneErrorNamingEach(failures);
    // Nothing of the game is left to put back: the folder goes.
    Journal staging = journal_;
    staging.state = JournalState::Staging;
    RollBackInstall(game_, staging);
}
