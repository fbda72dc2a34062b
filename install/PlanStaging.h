#pragma once
// The records' work of a plan, done beside the game: every loose file and
// archive the plan writes, and each archive's header file, written into a
// folder of the install's own, as the run will later put them in place.
// An archive's later group of records reads what its earlier group left
// there; the game itself is only read. Shared by the install run and by a
// restore making later installs again on a GameView.

#include <optional>
#include <string>
#include <vector>

#include "archive/BigReader.h"
#include "archive/StreamedBigArchive.h"
#include "gameindex/FileIndex.h"
#include "install/InstallFailure.h"
#include "install/InstallPlan.h"
#include "install/InstallUi.h"

class GameView;

// Thrown to end the work at a failure the run shows as it is.
struct InstallStop {
    InstallFailure failure;
};

inline InstallStop FileStop(std::string path, std::string cause)
{
    return {FileFailure{std::move(path), std::move(cause)}};
}

class PlanStaging {
public:
    // Files are written to `folder` (ending in a backslash) as `prefix` +
    // "f" + the plan file's number + ".big" (".bh" for a header); `prefix`
    // names a folder under `folder` that exists. The game is read through
    // `view` when given. `ui`, when given, is stepped once per record.
    PlanStaging(const InstallPlan& plan, std::string packPath, std::string folder, std::string prefix,
                const GameView* view, InstallUi* ui);

    // Every record's work, in order. Throws InstallStop, or FileError naming
    // the pack when it cannot be read.
    void Stage(const BigReader& pack);

    // The index over the numbered archives as the staged files and the
    // game (or the view) give them, written as the index's staged file
    // before any file of the game is replaced. `cache`, when given, keeps
    // each archive's records for the next install's index; `progress`
    // follows the read.
    void StageIndex(IndexRecordCache* cache = nullptr, const IndexProgress& progress = {});

    // Per plan file: its name under the folder once written, else empty.
    const std::string& Staged(size_t file) const { return staged_[file]; }
    void SetStaged(size_t file, std::string name) { staged_[file] = std::move(name); }
    std::string NameFor(size_t file, const char* extension) const;

    // Lets go of the archive open in the middle of the work, if any.
    void Release() { open_.reset(); }

private:
    void StageLooseFile(const BigReader& pack, const PlannedRecord& planned);
    void OpenArchive(const PlannedRecord& planned);
    void ApplyToArchive(const BigReader& pack, const PlannedRecord& planned);
    void EditArchive(const PlannedRecord& planned);
    void WriteBack();
    // Where the game's file `path` is read, as the view has it.
    std::optional<std::string> GameSource(const std::string& path) const;

    const InstallPlan& plan_;
    const std::string packPath_;
    const std::string folder_;
    const std::string prefix_;
    const GameView* view_;
    InstallUi* ui_;
    std::vector<std::string> staged_;
    std::optional<StreamedBigArchive> open_;
    size_t openFile_ = kNoFile;
};
