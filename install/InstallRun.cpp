// The install run. Its steps, boxes and progress positions are what players
// and pack authors have known for years, so they stay as they were; where
// the old run could lose data or report a failure as success, it is mended
// (each mend is marked "Mend:" below).
//
// Mend: the old run rewrote archives one by one, so a failure at a later
// record left earlier archives changed and the index stale: a broken game.
// This run checks the whole script first, writes every new file beside the
// game, keeps a journal, and only then swaps files in; a failure after the
// first swap puts every file back before its box is shown.
#include "install/InstallRun.h"

#include <ctime>
#include <map>
#include <optional>

#include "archive/BigArchive.h"
#include "archive/StreamedBigArchive.h"
#include "gameindex/FileIndex.h"
#include "install/InstallJournal.h"
#include "install/InstallPlan.h"
#include "os/File.h"

namespace {

const char kPackScriptName[] = "install.exec";

SafeguardOff g_safeguardOff = SafeguardOff::None;

// Thrown inside the run to end it with a box; the run's one catch shows it.
struct RunFailure {
    enum class Kind { Box, FileError } kind;
    std::string text;     // box text, or the file's path
    std::optional<std::string> caption;  // box caption, or the cause
};

RunFailure Box(std::string text, std::optional<std::string> caption = std::nullopt)
{
    return {RunFailure::Kind::Box, std::move(text), std::move(caption)};
}

RunFailure FileFailure(std::string path, std::string cause)
{
    return {RunFailure::Kind::FileError, std::move(path), std::move(cause)};
}

// The cause beside the game's file in the box, for a failure of writing its
// staged copy `written`: the box names the game's file itself, so a failure
// of another file (the source, streamed from) keeps that file's name.
std::string CauseOf(const FileError& failure, const std::string& written)
{
    return failure.Path() == written ? failure.Cause() : failure.Describe();
}

// One install as a transaction over the files the plan names.
class Transaction {
public:
    Transaction(const InstallRequest& request, const InstallPlan& plan, InstallUi& ui)
        : game_(request.gameFolder), plan_(plan), ui_(ui), current_(plan.files.size()),
          progress_(plan.files.size(), Progress::Untouched)
    {
        for (size_t i = 0; i < plan.files.size(); ++i)
            index_[FileKey(plan.files[i].path)] = i;
        journal_.pack = request.packPath;
        journal_.records = plan.recordCount;
        journal_.time = static_cast<int64_t>(std::time(nullptr));
    }

    // The install's own folder and its first journal: what will be written
    // where. The game is not touched.
    void Begin()
    {
        const std::string backups = BackupFolder(game_);
        int number = 1;
        for (const Journal& j : ListJournals(game_))
            number = std::max(number, j.number + 1);
        journal_.number = number;
        folder_ = InstallFolder(game_, number);
        begun_ = true;
        if (!os::FolderExists(backups)) {
            os::CreateFolder(backups);
            os::FlushFolderHolding(backups.substr(0, backups.size() - 1));
        }
        os::CreateFolder(folder_);
        os::CreateFolder(folder_ + "new");
        os::CreateFolder(folder_ + "old");
        os::FlushFolderHolding(folder_ + "new");
        for (size_t i = 0; i < plan_.files.size(); ++i) {
            const PlannedFile& planned = plan_.files[i];
            JournalFile f;
            f.relative = planned.relative;
            f.kind = planned.kind;
            f.existed = planned.existed;
            f.oldSize = planned.oldSize;
            f.newSize = planned.newSize;
            f.staged = StagedName(i, ".big");
            if (planned.existed)
                f.backup = "old\\" + std::to_string(i);
            journal_.files.push_back(std::move(f));
        }
        Record();
    }

    // The records' work, each after its progress step: every new file is
    // written into new\, and an archive's later group reads what the
    // earlier group left there.
    void Stage(const BigArchive& pack, const InstallRecordList& records)
    {
        for (size_t k = 0; k < records.size(); ++k) {
            ui_.StepProgress();
            const PlannedRecord& planned = plan_.records[k];
            if (planned.writeBackBefore)
                WriteBack();
            switch (planned.action) {
            case PlanAction::Copy: StageLooseFile(pack, planned); break;
            case PlanAction::Add:
            case PlanAction::Replace: ApplyToArchive(pack, planned); break;
            case PlanAction::Skip: break;
            }
            if (planned.writeBackAfter)
                WriteBack();
        }
        WriteBack();
    }

    // Every file into its place, the index last (built from the archives
    // now in place), then the journal marked done.
    void Swap()
    {
        journal_.state = JournalState::Swapping;
        for (size_t i = 0; i < current_.size(); ++i)
            if (!current_[i].empty())
                journal_.files[i].staged = current_[i];
        Record();
        const size_t indexFile = plan_.files.size() - 1;
        for (size_t i = 0; i < indexFile; ++i)
            SwapIn(i);

        const std::string indexPath = game_ + "data\\fifa.fat";
        std::vector<uint8_t> index;
        try {
            index = BuildFileIndex(game_ + "data\\");
        } catch (const FileError& e) {
            throw FileFailure(e.Path(), e.Cause());
        } catch (const std::bad_alloc&) {
            throw FileFailure(indexPath, "not enough memory");
        }
        current_[indexFile] = StagedName(indexFile, ".big");
        try {
            os::WriteWholeFile(index.data(), index.size(), folder_ + current_[indexFile]);
        } catch (const FileError& e) {
            throw FileFailure(indexPath, e.Cause());
        }
        SwapIn(indexFile);
    }

    void Finish()
    {
        for (size_t i = 0; i < plan_.files.size(); ++i)
            journal_.files[i].hash = HashFile(plan_.files[i].path);
        const JournalState before = journal_.state;
        journal_.state = JournalState::Done;
        try {
            Record();
        } catch (const FileError&) {
            // The journal's rename is the moment the install is made: when
            // only the folder flush after it failed, the install stands.
            if (!RecordedAsDone()) {
                journal_.state = before;
                throw;
            }
        }
        // What is left in new\ (a header written over by a later record)
        // is no longer needed; failing to remove it harms nothing.
        try {
            for (const std::string& name : os::ListFilesUnder(folder_ + "new"))
                os::RemoveFile(folder_ + "new\\" + name);
            os::RemoveFolder(folder_ + "new");
        } catch (const FileError&) {
        }
    }

    // Puts everything back as it was. A step that fails here leaves the
    // journal for the next run's recovery.
    void RollBack() noexcept
    {
        if (!begun_ || g_safeguardOff == SafeguardOff::Rollback)
            return;
        try {
            open_.reset();
            PutBack();
            Journal journal = journal_;
            journal.state = JournalState::Staging;  // nothing of the game left to put back
            RollBackInstall(game_, journal);
        } catch (...) {
        }
    }

private:
    static std::string StagedName(size_t file, const char* extension)
    {
        return "new\\f" + std::to_string(file) + extension;
    }

    size_t FileOf(const std::string& path) const { return index_.at(FileKey(path)); }

    bool RecordedAsDone() const
    {
        try {
            for (const Journal& j : ListJournals(game_))
                if (j.number == journal_.number)
                    return j.state == JournalState::Done;
        } catch (const FileError&) {
        }
        return false;
    }

    void Record()
    {
        if (g_safeguardOff != SafeguardOff::Journal)
            WriteJournal(game_, journal_);
    }

    void StageLooseFile(const BigArchive& pack, const PlannedRecord& planned)
    {
        const size_t file = FileOf(planned.path);
        const BigEntry& entry = pack.GetEntry(planned.packIndex);
        const std::string staged = StagedName(file, ".big");
        try {
            os::WriteWholeFile(entry.data.data(), entry.data.size(), folder_ + staged);
        } catch (const FileError& e) {
            throw FileFailure(planned.path, e.Cause());
        }
        current_[file] = staged;
    }

    void ApplyToArchive(const BigArchive& pack, const PlannedRecord& planned)
    {
        if (!open_) {
            openFile_ = FileOf(planned.path);
            openPath_ = planned.path;
            const std::string source = current_[openFile_].empty() ? planned.path : folder_ + current_[openFile_];
            try {
                open_.emplace(StreamedBigArchive::Open(source));
            } catch (...) {
                throw Box("error opening big!!!");
            }
        }
        const BigEntry& source = pack.GetEntry(planned.packIndex);
        if (planned.action == PlanAction::Add) {
            BigEntry entry;
            entry.name = planned.name;
            entry.offset = 0;
            entry.size = source.size;
            entry.data = source.data;
            open_->AddEntry(std::move(entry));
            return;
        }
        // The check found the entry; the archive changed since if it is gone.
        const int32_t index = open_->FindEntry(source.name);
        if (index < 0)
            throw Box(planned.path + "\n" + planned.name, planned.path);
        open_->ReplaceEntry(index, source.name, source.data);
    }

    // The open archive and its header file, written into new\.
    void WriteBack()
    {
        if (!open_)
            return;
        const std::string staged = StagedName(openFile_, ".big");
        // Only the directory and the pack's entries are in memory: the
        // entries left as they were stream from the file the archive was
        // opened from into the staged one, laid out as BigArchive lays them.
        // A read error of that file surfaces here, as a file error naming
        // the archive, where reading it whole would have met it on opening.
        StreamedBigArchive out = std::move(*open_);
        open_.reset();
        out.SetPath(folder_ + staged);
        // Mend: a failed write ends the run in the file-error box; it is
        // never followed by "Setup complete".
        if (!out.Write())
            throw FileFailure(openPath_, CauseOf(*out.LastError(), out.Path()));
        current_[openFile_] = staged;
        if (!out.WriteHeaderFile())
            throw FileFailure(HeaderFilePath(openPath_), CauseOf(*out.LastError(), HeaderFilePath(out.Path())));
        current_[FileOf(HeaderFilePath(openPath_))] = StagedName(openFile_, ".bh");
    }

    // The old file gets a second name in old\ (a hard link; where the disk
    // has none, it moves there: never a copy), then the new one takes its
    // place in one rename. Each step is on disk before the next, so that
    // recovery always finds every file in one of its two places.
    void SwapIn(size_t i)
    {
        const PlannedFile& planned = plan_.files[i];
        const std::string& target = planned.path;
        try {
            if (planned.existed) {
                const std::string backup = folder_ + journal_.files[i].backup;
                if (os::TryLinkFile(target, backup)) {
                    progress_[i] = Progress::Linked;
                } else {
                    os::RenameFile(target, backup);
                    progress_[i] = Progress::Moved;
                    os::FlushFolderHolding(target);
                }
                os::FlushFolderHolding(backup);
            }
            os::RenameFile(folder_ + current_[i], target);
            progress_[i] = Progress::InPlace;
            os::FlushFolderHolding(target);
        } catch (const FileError& e) {
            throw FileFailure(target, e.Cause());
        }
    }

    // Each file back as it was, newest first, by what this run did to it.
    void PutBack()
    {
        for (size_t i = progress_.size(); i-- > 0;) {
            const PlannedFile& planned = plan_.files[i];
            const Progress done = progress_[i];
            if (done == Progress::Untouched || done == Progress::Linked)
                continue;  // the old file never left its place
            if (planned.existed)
                os::RenameFile(folder_ + journal_.files[i].backup, planned.path);
            else
                os::RemoveFile(planned.path);
            os::FlushFolderHolding(planned.path);
            progress_[i] = Progress::Untouched;
        }
    }

    enum class Progress { Untouched, Linked, Moved, InPlace };

    const std::string& game_;
    const InstallPlan& plan_;
    InstallUi& ui_;
    std::map<std::string, size_t> index_;  // FileKey -> plan file
    std::vector<std::string> current_;     // per plan file: its staged name, once written
    std::vector<Progress> progress_;       // per plan file: how far its swap went
    Journal journal_;
    std::string folder_;
    bool begun_ = false;
    std::optional<StreamedBigArchive> open_;
    size_t openFile_ = 0;
    std::string openPath_;
};

void Show(InstallUi& ui, RunFailure::Kind kind, const std::string& text, const std::optional<std::string>& caption)
{
    if (kind == RunFailure::Kind::Box)
        ui.ShowBox(text, caption, BoxIcon::None);
    else
        ui.ReportFileError(text, caption.value_or(std::string()));
}

}  // namespace

void TurnOffSafeguardForTesting(SafeguardOff which) { g_safeguardOff = which; }

InstallOutcome RunInstall(const InstallRequest& request, InstallRecordList& records, InstallUi& ui)
{
    // Mend: each run starts from an empty list, so a second press never
    // applies the first run's records again.
    records.clear();

    if (request.gameFolder.empty()) {
        ui.ShowBox("error! fifa not found!!", std::nullopt, BoxIcon::None);
        return InstallOutcome::Failed;
    }
    // An install that a crash or a power cut interrupted is undone first.
    try {
        RecoverUnfinishedInstalls(request.gameFolder);
    } catch (const FileError& e) {
        ui.ReportFileError(e.Path(), e.Cause());
        return InstallOutcome::Failed;
    }

    std::optional<BigArchive> pack;
    try {
        pack.emplace(BigArchive::Open(request.packPath));
    } catch (...) {
        ui.ShowBox("error #0", std::nullopt, BoxIcon::None);
        return InstallOutcome::Failed;
    }
    const int32_t scriptIndex = pack->FindEntry(kPackScriptName);
    if (scriptIndex < 0) {
        ui.ShowBox("error #1", std::nullopt, BoxIcon::None);
        return InstallOutcome::Failed;
    }

    ui.CreateProgress("Wait, installing...");
    const BigEntry& script = pack->GetEntry(scriptIndex);
    LoadInstallScript(script.data.data(), script.data.size(), records);
    const int maximum = static_cast<int>(records.size()) + 4;
    ui.SetProgressRange(maximum);

    // The check: the first record that would fail shows its box now, before
    // anything is changed.
    const InstallPlan plan = PlanRecords(request.gameFolder, *pack, records);
    if (plan.failure) {
        ui.DestroyProgress();
        Show(ui, plan.failure->kind == PlanFailure::Kind::Box ? RunFailure::Kind::Box : RunFailure::Kind::FileError,
             plan.failure->text, plan.failure->caption);
        return InstallOutcome::Failed;
    }

    Transaction transaction(request, plan, ui);
    try {
        try {
            transaction.Begin();
            transaction.Stage(*pack, records);
            pack.reset();
            transaction.Swap();
            transaction.Finish();
        } catch (const FileError& e) {
            throw FileFailure(e.Path(), e.Cause());
        } catch (const std::bad_alloc&) {
            throw FileFailure(request.gameFolder, "not enough memory");
        }
    } catch (const RunFailure& failure) {
        transaction.RollBack();
        ui.DestroyProgress();
        Show(ui, failure.kind, failure.text, failure.caption);
        return InstallOutcome::Failed;
    }

    ui.SetProgressPos(maximum);
    ui.DestroyProgress();
    ui.ShowBox("Setup complete", std::string("ok"), BoxIcon::Information);
    return InstallOutcome::Complete;
}
