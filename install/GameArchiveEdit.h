#pragma once
// An edit of one of a game's archives (an entry added, replaced, taken out
// or renamed) made as an install of its own, so that it is journaled, the
// index rebuilt, listed in history under what the user typed, undone by
// restore and followed by the conflicts as a pack's records are.
//
// The edit becomes a pack written for it: adds and replaces are its script's
// records, with the entries' bytes in the pack; deletes and renames, which
// no script can say, go beside the script as ArchiveEdits. The install
// keeps that pack as it keeps any, so a restore of an earlier install makes
// the edit again. The pack is written in the game's backup folder, where
// the install links it rather than copying it, and removed afterwards.

#include <string>
#include <vector>

#include "install/ArchiveEdit.h"
#include "install/InstallRun.h"

struct GameArchiveEdit {
    std::string gameFolder;  // ends in a separator
    std::string archive;     // under the game folder ("data\zdata_02.big")
    // How history names the install (UTF-8): the command as typed.
    std::string title;

    // Add or Replace: each entry's name as it goes into the archive (for a
    // replace, the entry's own), and its bytes: those of `file`, or `bytes`
    // when `file` is empty.
    struct Entry {
        std::string name;
        std::string file;
        std::vector<uint8_t> bytes;
    };
    RecordKind kind = RecordKind::Add;  // Add, Replace, Delete or Rename
    std::vector<Entry> entries;        // Add, Replace
    std::vector<ArchiveEdit> edits;    // Delete, Rename
};

// Runs the edit as an install (RunInstall: the lock, recovery, plan, staged
// writes, journal, swaps, the index). Every outcome is shown through `ui`
// as an install's is. The pack it writes first is named as the archive
// when it cannot be written; it never stays behind.
InstallOutcome RunGameArchiveEdit(const GameArchiveEdit& edit, InstallUi& ui, InstallRunReport* report = nullptr);
