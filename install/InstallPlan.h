#pragma once
// The install run's check before change: the whole script walked against the
// pack and the game folder as the run would see them, each record after the
// ones before it (an add makes a later replace valid, a loose file can be the
// archive a later record opens). Only archive directories are read, never
// entry bytes, and nothing is written. The run applies a plan only when it
// holds no failure; `bigpatch plan` and the pack author's checks show it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "install/InstallRun.h"
#include "install/InstallScript.h"
#include "install/InstallUi.h"

enum class PlanAction {
    Copy,     // a pack entry written as a loose file
    Add,      // appended to an archive
    Replace,  // an archive entry's bytes replaced
    Skip,     // an archive record with an operation that changes nothing
};
const char* PlanActionName(PlanAction action);  // "copy", "add", "replace", "skip"

struct PlannedRecord {
    size_t number = 0;  // from 1, in script order
    PlanAction action = PlanAction::Skip;
    std::string name;        // the record's name
    std::string target;      // the record's target
    std::string path;        // the file it touches: game folder + target (+ entry name)
    std::string entryName;   // the pack entry's own spelling (copy, replace)
    int32_t packIndex = -1;  // the pack entry (copy, add, replace)
    uint64_t size = 0;       // the bytes it brings: the pack entry's size
    uint64_t replacedSize = 0;  // replace: the size of the entry it replaces
    // The open archive (of the record before) is written back before this
    // record's work: an entry only goes into the archive its record names.
    bool writeBackBefore = false;
    bool opensArchive = false;   // opens game folder + target (or what the run staged for it)
    bool writeBackAfter = false;  // the archive open after this record is written back
};

enum class PlannedFileKind { LooseFile, Archive, HeaderFile, Index };
const char* PlannedFileKindName(PlannedFileKind kind);  // "file", "archive", "header", "index"

struct PlannedFile {
    std::string path;      // as the run first names it (game folder + ...)
    std::string relative;  // the same without the game folder
    PlannedFileKind kind = PlannedFileKind::LooseFile;  // what is finally written there
    bool existed = false;  // there before the install (changed) or not (created)
    uint64_t oldSize = 0;
    uint64_t newSize = 0;
};

// The first thing that would stop the run: the box it would show, or the
// file error it would report.
struct PlanFailure {
    enum class Kind { Box, FileError } kind = Kind::Box;
    size_t record = 0;  // the record it belongs to, from 1; 0 for none
    std::string text;   // the box text, or the file's path
    std::optional<std::string> caption;  // the box caption, or the cause
    BoxIcon icon = BoxIcon::None;
    // Before the progress display (game folder, pack, script): failures 1-3.
    bool beforeProgress = false;
};

struct InstallPlan {
    std::string gameFolder;
    std::vector<PlannedRecord> records;  // up to and including a failing one
    // Every file the run writes, in the order it first writes them, the
    // index last; each file once, however often it is written.
    std::vector<PlannedFile> files;
    uint64_t bytesToWrite = 0;   // the most the run holds written beside the game at once
    uint64_t freeSpace = 0;      // on the game folder's volume
    size_t recordCount = 0;      // N, the records in the script
    std::optional<PlanFailure> failure;

    bool Holds() const { return !failure; }
};

// The whole check for a request: game folder, pack, script and records, as
// RunInstall would go. Never throws for what the run reports itself.
InstallPlan PlanInstall(const InstallRequest& request);

// The check of loaded records against an opened pack.
InstallPlan PlanRecords(const std::string& gameFolder, const BigArchive& pack,
                        const InstallRecordList& records);

// Identifies a file under the game folder as the file system does: two
// spellings of one file give the same key (letter case, separators).
std::string FileKey(const std::string& path);
