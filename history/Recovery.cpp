#include "history/Recovery.h"

#include <algorithm>
#include <optional>

#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/FileHash.h"
#include "history/JournalFormat.h"
#include "history/KeptCopy.h"
#include "history/KeptFile.h"
#include "os/File.h"

namespace {

// A journal that names a delta where a roll-back looks for the old file
// (restores rebuild them whole and name those first): the archive is
// rebuilt from the game's and put in place, unless it is back already.
void PutRebuiltArchiveBack(const std::string& folder, const JournalFile& file, const std::string& target)
{
    if (!os::FileExists(folder + file.backup))
        return;
    if (os::FileExists(target) && !file.oldHash.empty() && HashFile(target) == file.oldHash)
        return;
    const std::string whole = folder + WholeKeptName(file);
    ProduceKeptFile(folder, file, target, whole);
    os::RenameFile(whole, target);
    os::FlushFolderHolding(target);
}

}  // namespace

FileError OneErrorNamingEach(const std::vector<FileError>& failures)
{
    if (failures.size() == 1)
        return failures.front();
    std::string cause = failures.front().Cause() + "; not put back either:";
    for (size_t i = 1; i < failures.size(); ++i)
        cause += (i == 1 ? " " : "; ") + failures[i].Describe();
    return FileError(failures.front().Path(), cause, failures.front().Kind());
}

void RollBackInstall(const std::string& gameFolder, const Journal& journal)
{
    const std::string folder = InstallFolder(gameFolder, journal);
    const KeptFiles kept(folder, journal);
    // Without a journal nothing says where kept files belong; they are
    // never thrown away. (An install writes its journal before it moves any.)
    if (!journal.readable && os::FolderExists(folder + kKeptFolderName) && !os::ListFilesUnder(folder + kKeptFolderName).empty())
        throw FileError(folder + kJournalFileName,
                        "the journal is damaged; the files kept beside it are left as they are");
    std::vector<FileError> failures;
    if (journal.state == JournalState::Swapping || journal.state == JournalState::Restoring ||
        journal.state == JournalState::Done) {
        // Newest change first. A kept file still there means its game file
        // was moved away and perhaps replaced: it goes back. None means the
        // file was never moved, or has been put back already.
        for (auto f = journal.files.rbegin(); f != journal.files.rend(); ++f) {
            const std::string target = gameFolder + f->relative;
            // Where the new version came in under another spelling, that is
            // the name to take it away by.
            const std::string arrival = f->arrivesAs.empty() ? target : gameFolder + f->arrivesAs;
            try {
                if (f->existed) {
                    const std::unique_ptr<KeptFile> old = kept.Of(*f);
                    if (!old)
                        continue;  // its kept copy was given up
                    if (KeptAsDelta(*f)) {
                        PutRebuiltArchiveBack(folder, *f, target);
                        continue;
                    }
                    if (old->Present()) {
                        // Moved out under its own name: whatever holds the
                        // other spelling now is what arrived.
                        if (arrival != target && os::FileExists(arrival)) {
                            os::RemoveFile(arrival);
                            os::FlushFolderHolding(arrival);
                        }
                        old->MoveTo(target);
                        os::FlushFolderHolding(target);
                    }
                } else if (os::FileExists(arrival)) {
                    os::RemoveFile(arrival);
                    os::FlushFolderHolding(arrival);
                }
            } catch (const FileError& e) {
                failures.push_back(e);
            }
        }
    }
    if (!failures.empty())
        throw OneErrorNamingEach(failures);
    // Disabled instead of removed: what undid it goes, its record and its
    // pack stay.
    if (journal.disabling && journal.state == JournalState::Restoring && !journal.IsRestore()) {
        KeepDisabled(gameFolder, journal);
        return;
    }
    RemoveInstallFolder(folder);
    RemoveBackupFolderIfEmpty(gameFolder);
}

bool IsUnfinished(const Journal& journal)
{
    return (journal.state != JournalState::Done && journal.state != JournalState::Pruned &&
            journal.state != JournalState::Disabled) ||
           journal.IsRestore() || !journal.enables.empty();
}

namespace {

// `journals`: the installs as they stand after it. Returns how many runs
// were finished.
size_t Recover(const std::string& gameFolder, std::vector<Journal>& journals)
{
    // Newest first; a restore finished here removes folders of other
    // installs, so the folder is listed anew after each.
    std::vector<std::string> handled;
    journals = ListJournals(gameFolder);
    // A link in any install's folder is damage: every command that comes
    // in refuses it, by name, until someone looks.
    for (const Journal& j : journals)
        RefuseLinksIn(InstallFolder(gameFolder, j), j);
    for (;; journals = ListJournals(gameFolder)) {
        const Journal* next = nullptr;
        for (auto j = journals.rbegin(); j != journals.rend() && !next; ++j)
            if (IsUnfinished(*j))
                next = &*j;
        if (!next)
            return handled.size();
        const std::string name = InstallFolderName(*next);
        if (std::find(handled.begin(), handled.end(), name) != handled.end())
            throw FileError(InstallFolder(gameFolder, *next), "stays after it was rolled back or completed");
        handled.push_back(name);
        if (next->IsRestore() && next->state == JournalState::Done)
            CompleteRestore(gameFolder, *next);
        else if (!next->enables.empty() && next->state == JournalState::Done)
            CompleteEnable(gameFolder, *next);
        else if (next->state == JournalState::Pruning)
            DropRestoreData(gameFolder, *next);
        else
            RollBackInstall(gameFolder, *next);
    }
}

}  // namespace

size_t RecoverUnfinishedInstalls(const std::string& gameFolder)
{
    std::vector<Journal> journals;
    return Recover(gameFolder, journals);
}

std::vector<Journal> RecoverAndListInstalls(const std::string& gameFolder)
{
    std::vector<Journal> journals;
    Recover(gameFolder, journals);
    return journals;
}

void DropRestoreData(const std::string& gameFolder, const Journal& journal)
{
    if (journal.state != JournalState::Pruning) {
        Journal pruning = journal;
        pruning.state = JournalState::Pruning;
        WriteJournal(gameFolder, pruning);
    }
    RemoveRestoreData(InstallFolder(gameFolder, journal));
    // The record stays, with what the install wrote: only what undid it
    // is gone.
    Journal pruned = journal;
    pruned.state = JournalState::Pruned;
    pruned.keptPack.clear();
    for (JournalFile& f : pruned.files) {
        f.staged.clear();
        f.backup.clear();
    }
    WriteJournal(gameFolder, pruned);
}

void CompleteRestore(const std::string& gameFolder, const Journal& restore)
{
    const std::string folder = InstallFolder(gameFolder, restore);
    for (const std::string& later : restore.reapplies) {
        // Its new journal and the kept copies it names wait in the
        // restore's folder; they move into the install's own, the journal
        // last, and then what only its old journal named goes.
        const std::string waiting = folder + kRedoFolderName + "\\" + later + "\\";
        const std::string own = BackupFolder(gameFolder) + later + "\\";
        std::optional<Journal> journal = ReadJournalFile(waiting + kJournalFileName);
        if (!journal)
            throw FileError(waiting + kJournalFileName, "the new journal of install " + later +
                                                        " is missing or damaged; the restore cannot be completed");
        journal->number = InstallNumberOf(later);
        journal->folderName = later;
        os::CreateFolder(own + kKeptFolderName);
        bool moved = false;
        for (const JournalFile& f : journal->files)
            if (!f.backup.empty() && os::FileExists(waiting + f.backup)) {
                os::RenameFile(waiting + f.backup, own + f.backup);
                moved = true;
            }
        if (moved)
            os::FlushFolder(own + kKeptFolderName);
        WriteJournal(gameFolder, *journal);
        // What the new journal does not name: the old journal's kept
        // copies, and whatever an interruption left half written.
        for (const std::string& name : os::ListFilesUnder(own)) {
            const bool named = name == kJournalFileName || name == journal->keptPack ||
                               std::any_of(journal->files.begin(), journal->files.end(),
                                           [&](const JournalFile& f) { return f.backup == name; });
            if (!named)
                os::RemoveFile(own + name);
        }
    }
    const std::string removed = BackupFolder(gameFolder) + restore.removes + "\\";
    if (!restore.disabling) {
        RemoveInstallFolder(removed);
    } else if (os::FolderExists(removed)) {
        // Disabled: its record and its pack stay. A journal that cannot be
        // read is never guessed at: the restore stays unfinished, and says so.
        std::optional<Journal> taken = ReadJournalFile(removed + kJournalFileName);
        if (!taken)
            throw FileError(removed + kJournalFileName, "the journal of install " + restore.removes +
                                                            " is missing or damaged; it cannot be kept disabled");
        taken->number = InstallNumberOf(restore.removes);
        taken->folderName = restore.removes;
        KeepDisabled(gameFolder, *taken);
    }
    // Said before the folder goes: an interruption while its files are
    // removed must not look for the new journals it no longer holds.
    if (!restore.reapplies.empty()) {
        Journal finished = restore;
        finished.reapplies.clear();
        WriteJournal(gameFolder, finished);
    }
    RemoveInstallFolder(folder);
}

void KeepDisabled(const std::string& gameFolder, const Journal& journal)
{
    // What undid it first, its journal last: cut off in between, the
    // journal still says what it was, and this is done again.
    RemoveRestoreData(InstallFolder(gameFolder, journal), journal.keptPack);
    Journal disabled = journal;
    disabled.state = JournalState::Disabled;
    disabled.disabling = false;
    for (JournalFile& f : disabled.files) {
        f.staged.clear();
        f.backup.clear();
    }
    WriteJournal(gameFolder, disabled);
}

void CompleteEnable(const std::string& gameFolder, const Journal& install)
{
    const std::string disabled = BackupFolder(gameFolder) + install.enables + "\\";
    if (os::FolderExists(disabled)) {
        // Only a disabled record goes: a folder that holds anything else
        // under that name is left as it is.
        const std::optional<Journal> record = ReadJournalFile(disabled + kJournalFileName);
        if (record && record->state == JournalState::Disabled)
            RemoveInstallFolder(disabled);
    }
    Journal done = install;
    done.enables.clear();
    WriteJournal(gameFolder, done);
}
