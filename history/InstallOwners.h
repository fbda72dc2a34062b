#pragma once
// Who put what into the game: from the journals of the recorded installs,
// every loose file and every archive entry an install wrote, with each
// install that wrote it, in order. The owner of a thing is the install whose
// bytes the game reads there now.
//
// An archive is followed entry by entry, not as a file: two packs that
// change one archive only meet where they change one entry. Header files
// and the index are rebuilt by every install and belong to none.
//
// The game reads an archive's first entry of a name. A copy and a replace
// write over what was there, so the install that made them owns it; an add
// owns its entry only when it is the first of that name: a second entry
// added beside another one is never read, and the owner stays as it was.
// An edit's delete owns the name it took the entry from (the game finds
// nothing there, or what else stands under it), a rename its new name.

#include <string>
#include <vector>

#include "history/Journal.h"
#include "install/InstallPlan.h"

struct OwnedTouch {
    size_t install = 0;  // an index into the journals the owners were made from
    RecordKind kind = RecordKind::Copy;  // what the install's last record there did
    bool wins = false;   // the game reads this install's bytes there after it
};

struct OwnedThing {
    bool isEntry = false;
    std::string file;   // the loose file, or the archive holding the entry (as the first install named it)
    std::string entry;  // the entry's name (isEntry), as the first install named it
    std::vector<OwnedTouch> touches;  // one per install, in install order

    // The index into touches of the install the game reads, or -1 when it
    // reads none of theirs (the game's own entry, ahead of an added second).
    int Owner() const;
};

// What `journal`'s install wrote, record by record: its writes, or for a
// journal from before writes were recorded, a copy of each of its loose
// files (all that can be told of it). Owners, conflicts and history N read
// an install's writes through it.
std::vector<JournalWrite> WritesOf(const Journal& journal);

class InstallOwners {
public:
    // From the finished installs among `journals` (ListJournals' order).
    explicit InstallOwners(const std::vector<Journal>& journals);

    const std::vector<Journal>& Journals() const { return journals_; }

    // What the installs wrote at a loose file or an archive's entry (paths
    // under the game folder, in any spelling the plan would take for one);
    // null when no install did.
    const OwnedThing* File(const std::string& relative) const;
    const OwnedThing* Entry(const std::string& archive, const std::string& entry) const;

    // Everything more than one install wrote, in the order each was first
    // written.
    std::vector<const OwnedThing*> Conflicts() const;

private:
    void Touch(size_t install, const JournalWrite& write, const std::string& file);

    std::vector<Journal> journals_;
    std::vector<OwnedThing> things_;
    std::vector<std::pair<std::string, size_t>> sortedKeys_;  // key -> index into things_, sorted
};

// Marks each record of `plan` that writes over what a recorded install put
// there, or adds a second entry beside one (PlannedRecord::overridesInstall).
void MarkOverrides(InstallPlan& plan, const InstallOwners& owners);
