#pragma once
// The record of one install, as its journal keeps it in the game folder
// under "bigpatch-backup\\" (BackupLayout.h), so that a failed or
// interrupted install can be undone and a finished one restored.
//
// States: staging (new files being written; the game untouched), swapping
// (files being put in place), done (restore can undo it), restoring (an undo
// in progress), pruning (its restore data being dropped: the install stays
// in the game for good), pruned (its restore data dropped: the record stays,
// with what it wrote). Staging, swapping and restoring are rolled back at
// the start of the next run, whatever interrupted them; pruning is finished
// (Recovery.h). Disabled: taken out of the game as a restore takes an install
// out, but its record and its kept pack stay, to install it again (enable).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "install/ArchiveEdit.h"
#include "install/InstallPlan.h"
#include "packfile/PackIdentity.h"

enum class JournalState { Staging, Swapping, Done, Restoring, Pruning, Pruned, Disabled };
const char* JournalStateName(JournalState state);

struct JournalFile {
    std::string relative;  // under the game folder
    PlannedFileKind kind = PlannedFileKind::LooseFile;
    bool existed = false;   // replaced (kept under old\) or created
    uint64_t oldSize = 0;
    uint64_t newSize = 0;
    std::string staged;     // under the install's folder: its new version while staging
    std::string backup;     // under the install's folder: the old file (existed only)
    std::string hash;       // of what the install wrote (done), to tell a later change
    // Of the file it replaced, where recorded (journals may lack it): to
    // tell a kept copy that is no longer what was kept.
    std::string oldHash;
    // Where the new version comes in under another spelling of the same
    // name (a restore gives a file the letters that installing its last
    // writer alone gives): the old file leaves under `relative` first, and
    // the new one arrives under this. Empty: it arrives under `relative`.
    std::string arrivesAs;
};

// What one record of an install wrote: a loose file (copy), or an entry it
// added to or replaced in an archive, so that every file and entry has an
// owner (InstallOwners.h).
struct JournalWrite {
    size_t file = 0;  // the file written or changed: an index into the journal's files
    // Copy, Add or Replace; an edit's Delete (of the entry) or Rename (to
    // the entry, after a Delete of its old name).
    RecordKind kind = RecordKind::Copy;
    std::string entry;  // all but Copy: the entry's name as it stands in the archive
    bool second = false;  // Add: the archive held an entry of that name already
};

struct Journal {
    int number = 0;  // the install's folder number
    // The folder's name as it is written on disk ("0001"); empty for an
    // install not yet listed, whose folder is its number in four digits or more.
    std::string folderName;
    JournalState state = JournalState::Staging;
    int64_t time = 0;  // seconds since 1970
    // The ANSI code page its file names are spelt in (os/CodePage.h): 0 in
    // journals that predate the line, whose names are taken as the run's.
    // ReadJournalFile respells them in the run's code page.
    int codePage = 0;
    std::string pack;  // the pack's path as the install was given it
    // The pack's name, version and author where it gives them; its size and
    // its hash (packfile/PackHash.h; HashFile's in journals written before
    // it), empty in journals that predate them. PackHashMatcher compares.
    PackIdentity identity;
    uint64_t packSize = 0;
    std::string packHash;
    // Under the install's folder: the pack itself, kept so that a restore of
    // an earlier install can make this one again; empty when not kept.
    std::string keptPack;
    size_t records = 0;
    std::vector<JournalFile> files;
    std::vector<JournalWrite> writes;  // in record order; empty in journals that predate them
    // The edits of the game's archives it made after its script's records
    // (ArchiveEdit.h), to make them again.
    std::vector<ArchiveEdit> edits;
    bool readable = true;  // false: no whole journal in the folder

    // A restore taking one install out from under later ones is a journal
    // too (RestoreAnyInstall.h): one transaction over the game's files it
    // changes. `removes` names the folder of the install it takes out,
    // `reapplies` those of the later installs it makes again, in order.
    // Until it is done it rolls back like an install; once done, the next
    // run finishes its bookkeeping (CompleteRestore).
    std::string removes;
    std::vector<std::string> reapplies;
    bool IsRestore() const { return !removes.empty(); }

    // Disable (DisableInstall.h): a restore that keeps the install's record
    // and kept pack, "disabled", instead of removing its folder. On an
    // install's journal while it is restored (the last install), on a
    // restore's journal for the install it removes.
    bool disabling = false;
    // Enable: the disabled install (its folder's name) this install makes
    // again from its kept pack. Once this one is done, that record goes
    // (CompleteEnable); until then it stays, so that an install cut off
    // leaves it disabled as it was.
    std::string enables;
};

// An install's journal lines for the files and records of its plan: each
// plan file's name, kind and sizes (no staged or kept names yet), and what
// each record wrote.
std::vector<JournalFile> JournalFilesOf(const InstallPlan& plan);
std::vector<JournalWrite> JournalWritesOf(const InstallPlan& plan);
