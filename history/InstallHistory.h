#pragma once
// The installs recorded in a game folder, as one store: every command asks
// it which installs there are, in which state, and which of them count for
// its question; none walks bigpatch-backup\ on its own.
//
// Which installs count, by question (the table the tests hold it to):
//
//   state of the record    restore  restore N  owners  prune  same pack  enable  history N
//   done install           yes      yes        yes     yes    yes        no      yes
//   pruned install         no       yes (1)    yes     no     yes        no      yes
//   disabled install       no       yes (2)    no      no     yes (3)    yes     yes
//   restore not finished   no       no         no      no     no         no      no
//   staging, swapping, ... no       no         no      no     no         no      no
//   unreadable journal     no       no         no      no     no         no      no
//
// (1) found, to say that it was pruned; it cannot be taken out.
// (2) nothing of it is in the game: restore N drops its record and its kept
//     pack. Prune leaves it alone, since its kept pack is what enables it.
// (3) its pack installed beside it would stand twice once it is enabled:
//     enable it instead (an install with --again still may).
// A pruned install's restore data is gone, but its record stays: what it
// wrote is still in the game and still its own.

#include <optional>
#include <string>
#include <vector>

#include "history/Journal.h"

enum class HistoryQuestion {
    Restore,   // which install `restore` undoes (the last that counts)
    RestoreN,  // which installs `restore N` can name
    Owners,    // whose writes the game holds (owners, conflicts, plan)
    Prune,     // which installs still have restore data to drop
    SamePack,  // which installs a new install of the same pack repeats
    Enable,    // which installs `enable N` can name
    Shown,     // which installs `history N` can show, record by record
};

// Whether `journal` counts for `question`.
bool CountsFor(const Journal& journal, HistoryQuestion question);

class InstallHistory {
public:
    // The game's installs as they stand (ListJournals). The caller holds
    // the game's lock, and has finished interrupted runs (Enter does both
    // but the lock).
    explicit InstallHistory(const std::string& gameFolder);
    // From journals listed already, oldest first (for tests and for a
    // caller that lists them itself).
    InstallHistory(std::string gameFolder, std::vector<Journal> journals);

    // The one way in, once the game's lock is held: whatever an interrupted
    // run left half done is finished (Recovery.h), then the installs listed.
    static InstallHistory Enter(const std::string& gameFolder);

    const std::string& GameFolder() const { return game_; }
    const std::vector<Journal>& All() const { return journals_; }

    // The installs that count for `question`, oldest first.
    std::vector<Journal> Counting(HistoryQuestion question) const;
    // The last install that counts for `question`, or null.
    const Journal* Last(HistoryQuestion question) const;
    // The install numbered `number` among those that count, or null.
    const Journal* Numbered(int number, HistoryQuestion question) const;

    // The number the next install or restore is recorded under: past every
    // folder there, pruned ones included, so that no number is used twice.
    int NextNumber() const;

    // The install of a pack of these very bytes (its hash), the latest, if
    // one counts as installed. Whatever keeps this from being known (no
    // pack, a pack that cannot be read) is left for the install to report
    // in its own words.
    std::optional<Journal> InstallOfPack(const std::string& packPath) const;

    // What the restore data of `journal` takes on the disk (KeptFile.h):
    // its kept copies and its kept pack, what a prune frees. 0 when its
    // folder cannot be read.
    uint64_t RestoreDataBytes(const Journal& journal) const;

    // What keeps `journal`'s kept pack from making it again, in a player's
    // words naming the file ("the copy it kept of its pack, PATH, is
    // missing"); empty when it is there and still the pack it installed.
    std::string KeptPackFault(const Journal& journal) const;

private:
    std::string game_;
    std::vector<Journal> journals_;
};
