#pragma once
// Finishing what a run left half done: an install or restore cut off before
// it was done is rolled back, a done restore's bookkeeping completed, a
// prune finished. Every run does this first, under the game's lock.

#include <cstddef>
#include <string>
#include <vector>

#include "history/Journal.h"
#include "os/FileError.h"

// The one error of a roll-back that could not put back every file: the
// first failure's path and cause, naming each of the others after it. A
// roll-back carries on past a file that will not go back and throws this
// once every file was tried.
FileError OneErrorNamingEach(const std::vector<FileError>& failures);

// Puts back what `journal` changed (swapping, restoring: every replaced file
// from old\, every created file removed; staging: nothing was touched yet),
// then removes the install's folder. A replaced file whose kept copy is
// missing, or that the journal names no kept copy for, stays as it is. Safe
// to repeat after an interruption at any point. A file that cannot be put
// back does not stop the others: when any failed, the folder stays (the next
// run finishes the job) and one FileError names each of them, the first as
// its path.
void RollBackInstall(const std::string& gameFolder, const Journal& journal);

// Whether `journal` is the record of a run that did not finish: anything
// but a done or pruned install (a done restore still has bookkeeping left).
bool IsUnfinished(const Journal& journal);

// Rolls back every install that did not finish, newest first, and finishes
// a done restore's bookkeeping. Returns how many there were.
size_t RecoverUnfinishedInstalls(const std::string& gameFolder);
// The same, giving the installs as they stand after it, listed once more
// only when something was finished (a game of many installs is listed once).
std::vector<Journal> RecoverAndListInstalls(const std::string& gameFolder);

// The bookkeeping after a restore taking an install out is done (its game
// files are in place): each later install's new journal and kept copies
// into its folder, the install taken out and the restore's own folder
// removed. Safe to repeat after an interruption at any point.
void CompleteRestore(const std::string& gameFolder, const Journal& restore);

// Drops the restore data of finished install `journal` (everything in its
// folder but the journal): the install becomes part of the game as it is,
// and can no longer be restored. Its record stays, "pruned", with its pack's
// identity and hash and what it wrote. Marked first, so that an interrupted
// drop is finished by the next run.
void DropRestoreData(const std::string& gameFolder, const Journal& journal);

// A disabled install (DisableInstall.h) once its files are out of the game:
// everything in its folder but its journal and its kept pack removed, then
// its journal "disabled". Safe to repeat after an interruption at any point.
void KeepDisabled(const std::string& gameFolder, const Journal& journal);

// The bookkeeping after an install that enables a disabled one is done:
// the disabled record goes, then the install's journal stops naming it.
// Safe to repeat after an interruption at any point.
void CompleteEnable(const std::string& gameFolder, const Journal& install);
