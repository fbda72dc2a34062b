// The install run. Its steps, boxes and progress positions are what players
// and pack authors have known for years, so they stay as they were; where
// the old run could lose data or report a failure as success, it is mended
// (each mend is marked "Mend:" below).
//
// Mend: the old run rewrote archives one by one, so a failure at a later
// record left earlier archives changed and the index stale: a broken game.
// This run plans the whole script first (InstallPlan.h), writes every new
// file beside the game, keeps a journal, and only then swaps files in; a
// failure after the first swap puts every file back before its box is shown.
//
// The run executes the plan and decides nothing the plan has decided: which
// file each record writes, when an archive is opened and written back.
#include "install/InstallRun.h"

#include <ctime>
#include <optional>

#include "archive/BigReader.h"
#include "archive/StreamedBigArchive.h"
#include "gameindex/FileIndex.h"
#include "install/InstallBoxes.h"
#include "install/InstallJournal.h"
#include "os/File.h"

namespace {

SafeguardOff g_safeguardOff = SafeguardOff::None;

// Thrown inside the run to end it; the run's one catch shows it.
struct RunStop {
    InstallFailure failure;
};

RunStop FileStop(std::string path, std::string cause) { return {FileFailure{std::move(path), std::move(cause)}}; }

// One install as a transaction over the files the plan names.
class Transaction {
public:
    Transaction(const InstallRequest& request, const InstallPlan& plan, InstallUi& ui)
        : game_(request.gameFolder), packPath_(request.packPath), plan_(plan), ui_(ui), current_(plan.files.size()),
          progress_(plan.files.size(), Progress::Untouched)
    {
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
        os::CreateFolder(folder_ + kStagedFolderName);
        os::CreateFolder(folder_ + kKeptFolderName);
        os::FlushFolderHolding(folder_ + kStagedFolderName);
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
                f.backup = std::string(kKeptFolderName) + "\\" + std::to_string(i);
            journal_.files.push_back(std::move(f));
        }
        for (const PlannedRecord& r : plan_.records)
            if (r.file != kNoFile && r.kind != RecordKind::None)
                journal_.writes.push_back({r.file, r.kind,
                                           r.kind == RecordKind::Add       ? r.name
                                           : r.kind == RecordKind::Replace ? r.entryName
                                                                           : std::string(),
                                           r.addsSecond});
        Record();
    }

    // The records' work, each after its progress step: every new file is
    // written into new\, and an archive's later group reads what the
    // earlier group left there.
    void Stage(const BigReader& pack)
    {
        for (const PlannedRecord& planned : plan_.records) {
            ui_.StepProgress();
            if (planned.writeBackBefore)
                WriteBack();
            if (planned.opensArchive)
                OpenArchive(planned);
            switch (planned.kind) {
            case RecordKind::Copy: StageLooseFile(pack, planned); break;
            case RecordKind::Add:
            case RecordKind::Replace: ApplyToArchive(pack, planned); break;
            case RecordKind::None: break;
            }
            if (planned.writeBackAfter)
                WriteBack();
        }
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

        const std::string& indexPath = plan_.files[indexFile].path;
        std::vector<uint8_t> index;
        try {
            index = BuildFileIndex(DataFolderOf(game_));
        } catch (const FileError& e) {
            throw RunStop{FailureOf(e)};
        } catch (const std::bad_alloc&) {
            throw FileStop(indexPath, "not enough memory");
        }
        current_[indexFile] = StagedName(indexFile, ".big");
        try {
            os::WriteWholeFile(index.data(), index.size(), folder_ + current_[indexFile]);
        } catch (const FileError& e) {
            throw FileStop(indexPath, e.Cause());
        }
        SwapIn(indexFile);
    }

    void Finish()
    {
        // The pack is no longer open: it is hashed as the file it is now.
        RecordPack();
        // What the install wrote, to tell a later change; and what it kept,
        // so that a restore can tell a kept copy damaged since.
        for (size_t i = 0; i < plan_.files.size(); ++i) {
            journal_.files[i].hash = HashFile(plan_.files[i].path);
            if (plan_.files[i].existed)
                journal_.files[i].oldHash = HashFile(folder_ + journal_.files[i].backup);
        }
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
            const std::string staged = folder_ + kStagedFolderName;
            for (const std::string& name : os::ListFilesUnder(staged))
                os::RemoveFile(staged + "\\" + name);
            os::RemoveFolder(staged);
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
        return std::string(kStagedFolderName) + "\\f" + std::to_string(file) + extension;
    }

    // Which pack this is, so that history can name it and a later install
    // of the same bytes be told. A pack that cannot be read again by now
    // goes unrecorded: the install itself is made.
    void RecordPack()
    {
        journal_.identity = plan_.packIdentity;
        try {
            journal_.packSize = os::FileSize(packPath_);
            journal_.packHash = HashFile(packPath_);
        } catch (const FileError&) {
            journal_.packSize = 0;
            journal_.packHash.clear();
        }
    }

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

    // A failure to read the pack is a file error naming the pack; one to
    // write names the game's file the bytes are for.
    void StageLooseFile(const BigReader& pack, const PlannedRecord& planned)
    {
        const std::string staged = StagedName(planned.file, ".big");
        try {
            pack.WriteEntryTo(planned.packIndex, folder_ + staged);
        } catch (const FileError& e) {
            if (e.Path() == pack.Path())
                throw;
            throw FileStop(planned.path, e.Cause());
        }
        current_[planned.file] = staged;
    }

    // The archive as the game holds it, or as an earlier record of this
    // install left it in new\.
    void OpenArchive(const PlannedRecord& planned)
    {
        openFile_ = planned.file;
        const std::string& path = plan_.files[openFile_].path;
        const std::string source = current_[openFile_].empty() ? path : folder_ + current_[openFile_];
        try {
            open_.emplace(StreamedBigArchive::Open(source));
        } catch (...) {
            throw RunStop{boxes::ArchiveUnopenable()};
        }
    }

    void ApplyToArchive(const BigReader& pack, const PlannedRecord& planned)
    {
        // The pack's bytes stay in the pack until the archive is written:
        // they stream from it then, so a pack of any size costs a chunk.
        const BigDirectoryEntry& source = pack.Entry(planned.packIndex);
        const os::InputFile* packFile = pack.File();
        const auto at = static_cast<uint64_t>(source.offset);
        if (planned.kind == RecordKind::Add) {
            if (packFile) {
                open_->AddEntryFrom(planned.name, *packFile, at, source.size);
            } else {
                BigEntry entry;
                entry.name = planned.name;
                entry.data = pack.Read(planned.packIndex);
                entry.size = source.size;
                open_->AddEntry(std::move(entry));
            }
            return;
        }
        // The plan found the entry; the archive changed since if it is gone.
        const int32_t index = open_->FindEntry(source.name);
        if (index < 0)
            throw RunStop{boxes::EntryNotInArchive(planned.path, planned.name)};
        if (packFile)
            open_->ReplaceEntryFrom(index, source.name, *packFile, at, source.size);
        else
            open_->ReplaceEntry(index, source.name, pack.Read(planned.packIndex));
    }

    // The open archive and its header file, written into new\.
    void WriteBack()
    {
        const PlannedFile& archive = plan_.files[openFile_];
        const PlannedFile& header = plan_.files[archive.headerFile];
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
        // never followed by "Setup complete". Whichever file failed (the
        // staged one, or the version it streams from), it is a version of
        // the game's archive, and the box names that.
        if (!out.Write()) {
            // The pack's bytes stream in here too: a pack that cannot be
            // read is named as the pack.
            if (out.LastError()->Path() == packPath_)
                throw RunStop{FailureOf(*out.LastError())};
            throw FileStop(archive.path, out.LastError()->Cause());
        }
        current_[openFile_] = staged;
        if (!out.WriteHeaderFile())
            throw FileStop(header.path, out.LastError()->Cause());
        current_[archive.headerFile] = StagedName(openFile_, ".bh");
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
            throw FileStop(target, e.Cause());
        }
    }

    // Each file back as it was, newest first, by what this run did to it.
    // One file that will not go back does not keep the others from going
    // back; the first failure is thrown once all were tried, and the journal
    // (still "swapping") lets the next run finish the job.
    void PutBack()
    {
        std::optional<FileError> first;
        for (size_t i = progress_.size(); i-- > 0;) {
            const PlannedFile& planned = plan_.files[i];
            const Progress done = progress_[i];
            if (done == Progress::Untouched || done == Progress::Linked)
                continue;  // the old file never left its place
            try {
                if (planned.existed)
                    os::RenameFile(folder_ + journal_.files[i].backup, planned.path);
                else
                    os::RemoveFile(planned.path);
                os::FlushFolderHolding(planned.path);
                progress_[i] = Progress::Untouched;
            } catch (const FileError& e) {
                if (!first)
                    first = e;
            }
        }
        if (first)
            throw *first;
    }

    enum class Progress { Untouched, Linked, Moved, InPlace };

    const std::string& game_;
    const std::string& packPath_;
    const InstallPlan& plan_;
    InstallUi& ui_;
    std::vector<std::string> current_;     // per plan file: its staged name, once written
    std::vector<Progress> progress_;       // per plan file: how far its swap went
    Journal journal_;
    std::string folder_;
    bool begun_ = false;
    std::optional<StreamedBigArchive> open_;
    size_t openFile_ = kNoFile;
};

}  // namespace

void TurnOffSafeguardForTesting(SafeguardOff which) { g_safeguardOff = which; }

InstallOutcome RunInstall(const InstallRequest& request, InstallRecordList& records, InstallUi& ui)
{
    // Mend: each run starts from an empty list, so a second press never
    // applies the first run's records again.
    records.clear();

    // An install that a crash or a power cut interrupted is undone first,
    // so that the plan sees the game as it was before it.
    if (!request.gameFolder.empty()) {
        try {
            RecoverUnfinishedInstalls(request.gameFolder);
        } catch (const FileError& e) {
            ui.Show(FailureOf(e));
            return InstallOutcome::Failed;
        }
    }

    PackInHand pack;
    const InstallPlan plan = PlanInstall(request, pack);
    records = std::move(pack.records);
    const PlanStop* stop = plan.Failure();
    if (stop && stop->beforeProgress) {
        ui.Show(stop->failure);
        return InstallOutcome::Failed;
    }

    ui.CreateProgress(boxes::kProgressText);
    const int maximum = static_cast<int>(records.size()) + 4;
    ui.SetProgressRange(maximum);

    // The first record that would fail shows its box now, before anything
    // is changed.
    if (stop) {
        ui.DestroyProgress();
        ui.Show(stop->failure);
        return InstallOutcome::Failed;
    }

    Transaction transaction(request, plan, ui);
    try {
        try {
            transaction.Begin();
            transaction.Stage(*pack.archive);
            pack.archive.reset();
            transaction.Swap();
            transaction.Finish();
        } catch (const FileError& e) {
            throw RunStop{FailureOf(e)};
        } catch (const std::bad_alloc&) {
            throw FileStop(request.gameFolder, "not enough memory");
        }
    } catch (const RunStop& failure) {
        transaction.RollBack();
        ui.DestroyProgress();
        ui.Show(failure.failure);
        return InstallOutcome::Failed;
    }

    ui.SetProgressPos(maximum);
    ui.DestroyProgress();
    ui.Show(boxes::Complete());
    return InstallOutcome::Complete;
}
