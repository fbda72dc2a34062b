#pragma once
// An edit of one of the game's archives that no install script can say: an
// entry taken out or renamed. The command line's `big delete` and `big
// rename` hand such edits to the install engine beside the records of a
// script (InstallRequest::edits), so that the change is planned, journaled,
// undoable and owned as a pack's records are. The journal keeps them, and a
// restore that makes the install again gives them back to the planner.
//
// Adds and replaces need no edit of their own: they are records of a pack
// made for the purpose, which carries their bytes.

#include <string>

#include "packfile/InstallScript.h"

struct ArchiveEdit {
    RecordKind kind = RecordKind::Delete;  // Delete or Rename
    std::string archive;   // under the game folder, as a record's target ("data\zdata_02.big")
    std::string entry;     // the entry, found as a lookup finds it (the first of its name)
    std::string newName;   // Rename: the name it takes

    friend bool operator==(const ArchiveEdit&, const ArchiveEdit&) = default;
};
