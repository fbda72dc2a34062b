#pragma once
// Disable and enable: an install taken out of the game for a while, and
// made again on top of the others.
//
// Disable N takes install N out exactly as restore N does (the same
// transaction, RestoreInstall), but its record and its kept pack stay, in
// the state "disabled": nothing it wrote is in the game, nothing counts it
// as an owner, and restore, prune and the same-pack check pass it by
// (InstallHistory.h). A kill at any point leaves it installed or disabled,
// never half of either: the restore's journal says "disabling", and the
// recovery finishes what it says.
//
// Enable N installs the kept pack again, on top of every other install,
// through the install run (RunInstall), as install M, the next number. The
// new install's journal names the record it enables; the disabled record
// goes only once the new install is done (CompleteEnable), and the recovery
// finishes that when a kill came in between. So the pack is never lost and
// the install never listed twice.
//
// Move to top (MoveInstallToTop): disable, then enable, so that its files
// win every conflict. A kill between the two leaves it disabled, as history
// says; enable N then finishes the move.

#include <string>
#include <vector>

#include "history/InstallRestore.h"
#include "install/InstallUi.h"

// Disables finished install `number`. The caller holds the game's lock (a
// GameEntry), as for RestoreInstall. Before anything changes: NotRecorded
// (no install has that number; `recorded` lists those that do), Pruned,
// AlreadyDisabled, PackUnusable (its kept pack missing or no longer what it
// installed: `blockedWhy` names it), or whatever restore N refuses (a file
// changed since, a later install that cannot be made again). Restored:
// taken out, its record "disabled". Throws FileError as RestoreInstall.
RestoreResult DisableInstall(const std::string& gameFolder, int number);

// What enable N (and the second half of a move to top) came to.
struct EnableResult {
    enum class Status {
        Enabled,       // installed again on top, as install `number`
        NotRecorded,   // no install has the number asked for (`recorded` lists those that do)
        NotDisabled,   // the install is in the game (`install`): nothing done
        PackUnusable,  // its kept pack cannot make it again (`why` names it): nothing done
        Failed,        // the install run stopped, its box shown through the ui: the record stays disabled
        OnTopAlready,  // move to top: no later install is in the game; nothing done
    } status = Status::NotRecorded;
    Journal install;  // the disabled install (Enabled, NotDisabled, PackUnusable, Failed)
    std::vector<int> recorded;
    std::string why;
    int number = 0;   // Enabled: the number it is installed under now
};

// Installs disabled install `number` again, on top. Takes the game's lock
// itself (through `ui`, which shows the wait, the progress and the run's
// boxes): the caller holds none.
EnableResult EnableInstall(const std::string& gameFolder, int number, InstallUi& ui);

// Disable, then enable: install `number` made again on top of every other.
// Takes the game's lock itself, as EnableInstall. `taken` says how the
// disable went (Restored, or why nothing was done); the result, the enable
// (OnTopAlready, or NotRecorded when the disable did nothing).
EnableResult MoveInstallToTop(const std::string& gameFolder, int number, InstallUi& ui, RestoreResult& taken);
