#pragma once
// Undoing finished installs from their journals: the files each install
// replaced go back, the files it created go away, newest install first.

#include <string>
#include <vector>

#include "install/InstallJournal.h"

struct RestoreResult {
    enum class Status {
        Restored,       // the install is undone and its record gone
        NothingToUndo,  // no finished install is recorded
        ChangedSince,   // a file it wrote has changed since: nothing done
    } status = Status::NothingToUndo;
    Journal install;                   // the install undone or refused
    std::vector<std::string> changed;  // ChangedSince: the files, under the game folder
};

// Undoes the last finished install. A file it wrote that is no longer what
// it wrote (changed or removed by someone else) stops the restore before
// anything is changed, unless `force`. Interrupted installs and restores
// are completed first. Throws FileError when a step fails; the journal then
// says "restoring" and the next run or restore completes it.
RestoreResult RestoreLastInstall(const std::string& gameFolder, bool force);
