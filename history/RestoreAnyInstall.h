#pragma once
// Taking out any recorded install, not only the last: the game ends byte
// for byte as if that install had never been made and every later one had
// been made, in order, on what was left.
//
// Built from the install's own pieces: each later install is planned again
// (PlanInstall) and its records' work done again (PlanStaging) from the pack
// it kept, on a GameView of the game without the install taken out, all
// beside the game. Then one transaction puts every changed file in place
// under one journal (the restore's own folder, numbered as the next install
// would be): a failure or an interruption anywhere before it is done leaves
// the game as it was; once done, the next run finishes the bookkeeping
// (CompleteRestore) if this one could not.

#include <string>

#include "history/InstallRestore.h"

// Takes out the finished install `number`. Before anything is changed:
// every file it and the later installs wrote must be as the last of them
// wrote it, every copy kept of a file before it must be sound, every later
// install must have kept its pack, unchanged since (its hash), and must plan
// without a stop on the game without it (a replace of an entry only it
// added); otherwise nothing is done (Refused, naming the file or the later
// install). The last install is restored as RestoreLastInstall does.
// Interrupted installs and restores are completed first. Throws FileError
// when a step fails, after putting everything back.
// `dryRun`: the later installs are made again beside the game as for the
// restore, then thrown away: WouldRestore, with the steps the restore would
// take; the game is not touched.
// A disabled install has nothing in the game: its record and its kept pack
// go (Dropped), the game untouched.
// `disable`: the install's record and kept pack stay, "disabled", in the
// same transaction (DisableInstall.h).
RestoreResult RestoreInstall(const std::string& gameFolder, int number, bool dryRun = false, bool disable = false);
