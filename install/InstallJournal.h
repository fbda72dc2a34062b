#pragma once
// The install journal: what an install is about to change, kept in the game
// folder under "bigpatch-backup\", so that a failed or interrupted install
// can be undone and a finished one restored.
//
// Each install has a folder of its own, numbered in order
// ("bigpatch-backup\0001\"), holding:
//   journal  the state and one line per file the install writes
//   new\     the new files, written and flushed there before the game is touched
//   old\     each replaced file, moved there the moment its new version takes its place
//
// States: staging (new files being written; the game untouched), swapping
// (files being put in place), done (restore can undo it), restoring (an undo
// in progress). Anything but done is rolled back at the start of the next
// run, whatever interrupted it.

#include <cstdint>
#include <string>
#include <vector>

#include "install/GamePath.h"
#include "install/InstallPlan.h"

// Inside an install's folder: the new files while staging, the replaced ones.
inline constexpr char kStagedFolderName[] = "new";
inline constexpr char kKeptFolderName[] = "old";

enum class JournalState { Staging, Swapping, Done, Restoring };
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
};

struct Journal {
    int number = 0;  // the install's folder number
    JournalState state = JournalState::Staging;
    int64_t time = 0;  // seconds since 1970
    std::string pack;
    size_t records = 0;
    std::vector<JournalFile> files;
    bool readable = true;  // false: no whole journal in the folder
};

std::string BackupFolder(const std::string& gameFolder);
std::string InstallFolder(const std::string& gameFolder, int number);

// The installs recorded in the game folder, oldest first. A folder whose
// journal is missing or unreadable (an install that died before writing it)
// is listed with number only and state Staging.
std::vector<Journal> ListJournals(const std::string& gameFolder);

// Writes the journal in one step (beside, flushed, renamed, folder flushed).
void WriteJournal(const std::string& gameFolder, const Journal& journal);

// Puts back what `journal` changed (swapping, restoring: every replaced file
// from old\, every created file removed; staging: nothing was touched yet),
// then removes the install's folder. Safe to repeat after an interruption at
// any point. Throws FileError when a step fails.
void RollBackInstall(const std::string& gameFolder, const Journal& journal);

// Rolls back every install that did not finish, newest first. Returns how
// many there were.
size_t RecoverUnfinishedInstalls(const std::string& gameFolder);

// A content hash of a file (hex), as the journal records it.
std::string HashFile(const std::string& path);
