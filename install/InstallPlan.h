#pragma once
// The install model: the whole script walked against the pack and the game
// folder as the run will meet them, each record after the ones before it (an
// add makes a later replace valid, a loose file can be the archive a later
// record opens). Only archive directories are read, never entry bytes, and
// nothing is written.
//
// The plan is what the run executes: per record what it does, which of the
// plan's files it touches, and when an archive is opened and written back.
// The run does exactly that and decides nothing of its own (InstallRun.h);
// `bigpatch plan`, the pack author's checks and restore read the same plan,
// so none of them can disagree with the install.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/BigReader.h"
#include "install/ArchiveEdit.h"
#include "install/InstallFailure.h"
#include "packfile/InstallScript.h"
#include "packfile/PackIdentity.h"

class GameView;

struct InstallRequest {
    std::string gameFolder;  // empty (game not found) or ends in a backslash
    std::string packPath = kPackFileName;
    // How the player knows the pack, for messages and the install's journal,
    // where that is not packPath: a pack read out of a download into memory
    // (download/DownloadedPack.h). Empty: packPath.
    std::string packShown = {};
    // The game as the plan and the run read it (GameView.h); null: the
    // game folder as it is. Only a restore making later installs again
    // gives one.
    const GameView* view = nullptr;
    // When the game folder is empty: where the game was looked for and how
    // to name it, the cause the box gives (GameFolder.h's detail).
    std::string gameNotFound = {};
    // When no pack is found at packPath: where it was looked for, when that
    // is more than packPath's own folder (setup.exe looks in two).
    std::string packNotFound = {};
    // Edits of the game's archives planned after the script's records, each
    // as a record of its own (ArchiveEdit.h).
    std::vector<ArchiveEdit> edits = {};
    // False: a pack whose very bytes an install recorded in the game counts
    // as installed already, and the run stops before it changes anything
    // (InstallOutcome::AlreadyInstalled): setup.exe's window then asks, its
    // /S refuses without /AGAIN, the command line asks for --again.
    bool installAgain = true;
    // Enable (history/EnableInstall.h): the folder of the disabled install
    // whose kept pack packPath is. The run refuses unless that record is
    // still disabled when it holds the lock, keeps its own copy of the pack
    // or fails, and once done lets the disabled record go.
    std::string enables = {};
};

inline const std::string& PackNamed(const InstallRequest& request)
{
    return request.packShown.empty() ? request.packPath : request.packShown;
}

inline constexpr size_t kNoFile = static_cast<size_t>(-1);

struct PlannedRecord {
    size_t number = 0;  // from 1, in script order
    RecordKind kind = RecordKind::None;
    std::string name;        // the record's name
    std::string target;      // the record's target
    std::string path;        // the file it touches: game folder + target (+ entry name)
    std::string entryName;   // the pack entry's own spelling (copy, replace)
    std::string newName;     // rename: the name the entry takes
    int32_t packIndex = -1;  // the pack entry (copy, add, replace)
    uint64_t size = 0;       // the bytes it brings: the pack entry's size
    uint64_t replacedSize = 0;  // replace: the size of the entry it replaces
    size_t file = kNoFile;   // the plan file it writes (copy) or changes (add, replace)
    // The open archive (of the record before) is written back before this
    // record's work: an entry only goes into the archive its record names.
    bool writeBackBefore = false;
    // Opens `file` as an archive: from the game, or as an earlier record of
    // this install left it.
    bool opensArchive = false;
    bool writeBackAfter = false;  // the archive open after this record is written back
    bool stops = false;           // the install stops at this record (see PlanStop)
    // An add of a name the archive holds already: a second entry of it,
    // after the first, which is the one the game reads.
    bool addsSecond = false;
    // The recorded install whose bytes this record writes over (a copy, a
    // replace), or beside whose entry it adds a second one (an add); 0 for
    // none. Only MarkOverrides (InstallOwners.h) fills it in.
    int overridesInstall = 0;
    // A copy that puts a program file into the game folder (ProgramFiles.h):
    // every front end names it before the install.
    bool program = false;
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
    size_t headerFile = kNoFile;  // an archive's ".bh", once it is written back
};

// Something that stops the install: the failure the run would show there.
struct PlanStop {
    size_t record = 0;  // the record it belongs to, from 1; 0 for none (the index, the pack)
    InstallFailure failure;
    // What the plan found, in a pack author's words: the failure's texts are
    // the installer's own and often say little ("error opening big!!!").
    std::string why;
    // Before the progress display (game folder, pack, script).
    bool beforeProgress = false;
};

// Something that installs but is probably not what the author meant.
struct PlanNote {
    size_t record = 0;
    std::string text;
};

enum class PlanMode {
    FirstStop,  // as the run goes: the walk ends at the first stop
    // For pack authors: every record that would stop the install, each
    // walked past as if it were not there, and the notes.
    EveryStop,
};

struct InstallPlan {
    std::string gameFolder;
    PackIdentity packIdentity;  // the pack's own name, version and author, where it gives them
    std::vector<PlannedRecord> records;  // FirstStop: up to and including a stopping one
    // Every file the run writes, in the order it first writes them, the
    // index last; each file once, however often it is written.
    std::vector<PlannedFile> files;
    uint64_t bytesToWrite = 0;  // the most the run holds written beside the game at once
    uint64_t freeSpace = 0;     // on the game folder's volume
    size_t recordCount = 0;     // N, the records in the script, and the edits after them
    std::vector<PlanStop> stops;  // FirstStop: at most one
    std::vector<PlanNote> notes;  // EveryStop only

    bool Holds() const { return stops.empty(); }
    const PlanStop* Failure() const { return stops.empty() ? nullptr : &stops.front(); }
};

// The pack as the plan opened it, for the run to execute the plan with:
// its directory, each entry read when the run needs it.
struct PackInHand {
    std::optional<BigReader> archive;
    InstallRecordList records;  // the script's records
};

// The whole plan for a request, in the run's order: game folder, pack,
// script, then the records. Never throws for what the run reports itself.
InstallPlan PlanInstall(const InstallRequest& request, PackInHand& pack, PlanMode mode = PlanMode::FirstStop);
InstallPlan PlanInstall(const InstallRequest& request, PlanMode mode = PlanMode::FirstStop);

// The files under the game folder (relative, each once, in plan order) that
// the plan's program records write: what a player is warned of.
std::vector<std::string> ProgramFilesOf(const InstallPlan& plan);

// The plan of loaded records against an opened pack.
InstallPlan PlanRecords(const std::string& gameFolder, const BigReader& pack, const InstallRecordList& records,
                        PlanMode mode = PlanMode::FirstStop, const GameView* view = nullptr,
                        const std::vector<ArchiveEdit>& edits = {});
