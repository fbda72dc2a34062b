#pragma once
// Undoing finished installs from their journals: the files each install
// replaced go back, the files it created go away, newest install first.

#include <optional>
#include <string>
#include <vector>

#include "history/Journal.h"
#include "history/KeptCopy.h"

// A replaced file whose kept copy cannot give it back.
struct UnrestorableFile {
    std::string relative;  // under the game folder
    std::string kept;      // the kept copy, a path in the game folder
    std::string why;       // what is wrong with the kept copy: "is missing", ...
};

// One game file a restore changes, as its plan says and its run then does.
struct RestoreStep {
    enum class Kind {
        PutBack,   // the file as it was before, from its kept copy
        Remove,    // a file the install made, taken away
        MakeAgain, // a file a later install writes, made again without the install taken out
    } kind = Kind::PutBack;
    std::string relative;  // under the game folder
};

struct RestoreResult {
    enum class Status {
        Restored,        // the install is undone and its record gone
        PartlyRestored,  // forced: undone but for `unrestorable`, left as the install wrote them; its record gone
        NothingToUndo,   // no finished install is recorded
        Refused,         // `changed`, `unrestorable` or `blockedBy`: nothing done
        NotRecorded,     // no finished install has the number asked for
        Pruned,          // the install asked for gave up its restore data (prune): nothing done
        WouldRestore,    // a dry run: `steps` and `reapplied` say what the restore would do; nothing done
        Dropped,         // restore N of a disabled install: its record and kept pack gone; the game untouched
        AlreadyDisabled, // disable N of a disabled install: nothing done
        PackUnusable,    // disable N of an install whose kept pack cannot make it again (`blockedWhy`): nothing done
    } status = Status::NothingToUndo;
    Journal install;                          // the install undone or refused
    std::vector<std::string> changed;         // files it wrote that changed since, under the game folder
    std::vector<UnrestorableFile> unrestorable;
    // Restored, PartlyRestored, WouldRestore: what the restore changes (did,
    // or would), file by file, newest first.
    std::vector<RestoreStep> steps;
    // Restoring an install under later ones (RestoreAnyInstall.h):
    std::vector<int> recorded;         // NotRecorded: the numbers of the finished installs
    std::optional<Journal> blockedBy;  // Refused: a later install that cannot be made again,
    std::string blockedWhy;            // and why, in a player's words
    std::vector<Journal> reapplied;    // Restored: the later installs, made again
    // Restored, but the bookkeeping after it failed (the error): the next
    // run or restore completes it. Empty when all is done.
    std::string unfinished;
};

// Undoes the last finished install. Before anything is changed, every file
// it wrote must be what it wrote (not changed or removed by someone else),
// and every kept copy of a file it replaced must be there, a file, of the
// size (and, where the journal records it, the contents) it was kept with;
// otherwise nothing is done, unless `force`: then every file is put back
// that can be, and those whose kept copy cannot give them back stay as the
// install wrote them. Interrupted installs and restores are completed first.
// Throws FileError when a step fails, after putting back every other file;
// the journal then says "restoring" and the next run or restore completes it.
// `dryRun`: everything but the change itself, WouldRestore then (the way in,
// the recovery of an interrupted run, is taken all the same).
// `disable`: its record and its kept pack stay, "disabled" (DisableInstall.h).
RestoreResult RestoreLastInstall(const std::string& gameFolder, bool force, bool dryRun = false,
                                 bool disable = false);
