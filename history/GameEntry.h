#pragma once
// The one way into a game for every command that reads or writes its
// history (install, restore, restore N, prune, history, conflicts, plan):
// the game's lock, held while the entry lives, then whatever an interrupted
// run left half done finished (Recovery.h), then the installs listed. A
// reader never sees a journal half written, nor an install half rolled back.

#include <string>

#include "history/InstallHistory.h"
#include "install/GameLock.h"

class GameEntry {
public:
    // Throws FileError when the lock cannot be had (InstallUi shows the
    // wait) or the recovery cannot finish. Without bigpatch-backup\ there is
    // nothing to lock and no install recorded.
    GameEntry(const std::string& gameFolder, InstallUi& ui)
        : lock_(gameFolder, GameLock::Folder::IfThere, ui), history_(InstallHistory::Enter(gameFolder))
    {
    }

    const InstallHistory& History() const { return history_; }

private:
    GameLock lock_;
    InstallHistory history_;
};
