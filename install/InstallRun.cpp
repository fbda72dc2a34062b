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

#include <algorithm>
#include <ctime>
#include <optional>

#include "archive/BigReader.h"
#include "gameindex/FileIndex.h"
#include "history/KeptCopy.h"
#include "install/GameLock.h"
#include "install/InstallBoxes.h"
#include "install/FileSwap.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/FileHash.h"
#include "history/InstallHistory.h"
#include "history/Recovery.h"
#include "install/PlanStaging.h"
#include "os/File.h"
#include "packfile/PackHash.h"

namespace {

SafeguardOff g_safeguardOff = SafeguardOff::None;

void RefuseLink(const std::string& folder)
{
    if (os::IsSymbolicLink(folder))
        throw FileError(folder, "is a symbolic link, not the folder the install keeps its files in");
}

// One install as a transaction over the files the plan names.
class Transaction {
public:
    Transaction(const InstallRequest& request, const InstallPlan& plan, InstallUi& ui)
        : game_(request.gameFolder), packPath_(request.packPath), plan_(plan), ui_(ui),
          progress_(plan.files.size(), SwapProgress::Untouched)
    {
        journal_.pack = PackNamed(request);
        journal_.enables = request.enables;
        journal_.records = plan.recordCount;
        journal_.edits = request.edits;
        journal_.time = static_cast<int64_t>(std::time(nullptr));
    }

    // The install's number in the history, once Begin has chosen it.
    int Number() const { return journal_.number; }
    const Journal& Recorded() const { return journal_; }

    // The install's own folder and its first journal: what will be written
    // where. The game is not touched.
    void Begin()
    {
        const std::string backups = BackupFolder(game_);
        const int number = InstallHistory(game_).NextNumber();
        journal_.number = number;
        folder_ = InstallFolder(game_, number);
        begun_ = true;
        staging_.emplace(plan_, packPath_, folder_, std::string(kStagedFolderName) + "\\", nullptr, &ui_);
        if (!os::FolderExists(backups)) {
            os::CreateFolder(backups);
            os::FlushFolderHolding(backups.substr(0, backups.size() - 1));
        }
        os::CreateFolder(folder_);
        os::CreateFolder(folder_ + kStagedFolderName);
        os::CreateFolder(folder_ + kKeptFolderName);
        // Whatever is written there, and later removed from there, must stay
        // in the game folder: a link planted in its place leads out of it.
        for (const std::string& folder : {backups, folder_, folder_ + kStagedFolderName, folder_ + kKeptFolderName})
            RefuseLink(folder);
        os::FlushFolderHolding(folder_ + kStagedFolderName);
        journal_.files = JournalFilesOf(plan_);
        for (size_t i = 0; i < plan_.files.size(); ++i) {
            journal_.files[i].staged = staging_->NameFor(i, ".big");
            if (plan_.files[i].existed)
                journal_.files[i].backup = std::string(kKeptFolderName) + "\\" + std::to_string(i);
        }
        journal_.writes = JournalWritesOf(plan_);
        Record();
    }

    // The records' work, each after its progress step: every new file is
    // written into new\.
    void Stage(const BigReader& pack) { staging_->Stage(pack); }

    // Every file into its place, the index last (built from the archives
    // now in place), then the journal marked done. The four steps the bar
    // has past the records stand for this work: the archives in place, half
    // the index read, the index in place, and (Finish) the install recorded.
    void Swap()
    {
        journal_.state = JournalState::Swapping;
        for (size_t i = 0; i < plan_.files.size(); ++i)
            if (!staging_->Staged(i).empty())
                journal_.files[i].staged = staging_->Staged(i);
        Record();
        KeepArchiveDeltas();
        const size_t indexFile = plan_.files.size() - 1;
        for (size_t i = 0; i < indexFile; ++i)
            SwapIn(i);
        ShowProgress(1);

        const std::string& indexPath = plan_.files[indexFile].path;
        std::vector<uint8_t> index;
        try {
            index = BuildFileIndex(DataFolderOf(game_), IndexReadMode::Streamed, 0,
                                   [this](uint64_t written, uint64_t total) {
                                       if (total > 0 && 2 * written >= total)
                                           ShowProgress(2);
                                   });
        } catch (const FileError& e) {
            throw InstallStop{FailureOf(e)};
        } catch (const std::bad_alloc&) {
            throw FileStop(indexPath, "not enough memory");
        }
        staging_->SetStaged(indexFile, staging_->NameFor(indexFile, ".big"));
        try {
            os::WriteWholeFile(index.data(), index.size(), folder_ + staging_->Staged(indexFile));
        } catch (const FileError& e) {
            throw FileStop(indexPath, e.Cause());
        }
        KeepDelta(indexFile);
        SwapIn(indexFile);
        ShowProgress(3);
    }

    void Finish()
    {
        // The pack is no longer open: it is hashed as the file it is now,
        // and kept for a restore that makes this install again.
        RecordPack();
        KeepPack();
        // What the install wrote, to tell a later change; and what it kept,
        // so that a restore can tell a kept copy damaged since.
        // An archive kept as a delta is named so from here on; its whole
        // copy goes once the journal that says so is on disk.
        std::vector<std::string> wholeBackups(plan_.files.size());
        for (size_t i = 0; i < plan_.files.size(); ++i) {
            JournalFile& f = journal_.files[i];
            f.hash = newHashes_[i].empty() ? HashFile(plan_.files[i].path) : newHashes_[i];
            if (!plan_.files[i].existed)
                continue;
            wholeBackups[i] = f.backup;
            if (deltaOldHashes_[i].empty()) {
                f.oldHash = HashFile(folder_ + f.backup);
            } else {
                f.oldHash = deltaOldHashes_[i];
                f.backup = ArchiveDeltaName(f.backup);
            }
        }
        const JournalState before = journal_.state;
        journal_.state = JournalState::Done;
        try {
            Record();
        } catch (const FileError&) {
            // The journal's rename is the moment the install is made: when
            // only the folder flush after it failed, the install stands.
            if (!RecordedAsDone(game_, journal_.number)) {
                journal_.state = before;
                for (size_t i = 0; i < plan_.files.size(); ++i)
                    if (plan_.files[i].existed)
                        journal_.files[i].backup = wholeBackups[i];
                throw;
            }
        }
        // Failing to remove a whole copy the journal no longer names costs
        // room, nothing else.
        for (size_t i = 0; i < plan_.files.size(); ++i)
            if (!deltaOldHashes_[i].empty())
                try {
                    os::RemoveFile(folder_ + wholeBackups[i]);
                } catch (const FileError&) {
                }
        // The disabled install this one enables goes now; what fails here
        // the next run's recovery finishes (the journal still names it).
        if (!journal_.enables.empty())
            try {
                CompleteEnable(game_, journal_);
            } catch (const FileError&) {
            }
        // What is left in new\ (a header written over by a later record)
        // is no longer needed; failing to remove it harms nothing.
        try {
            const std::string staged = folder_ + kStagedFolderName;
            if (os::IsSymbolicLink(staged)) {
                os::RemoveFile(staged);  // the link alone, never what it leads to
            } else {
                for (const std::string& name : os::ListFilesUnder(staged))
                    os::RemoveFile(staged + "\\" + name);
                os::RemoveFolder(staged);
            }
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
            staging_->Release();
            PutBack();
            Journal journal = journal_;
            journal.state = JournalState::Staging;  // nothing of the game left to put back
            RollBackInstall(game_, journal);
        } catch (const FileError&) {
            // What could not be put back stays named in the journal, for the
            // next run's recovery: the failure that led here is the one
            // reported.
        } catch (const std::exception&) {
            // No room to read the journal's list back (bad_alloc): the same.
        }
    }

private:
    // The bar at `past` steps after the records, once.
    void ShowProgress(int past)
    {
        const int position = static_cast<int>(plan_.recordCount) + past;
        if (position <= shownPosition_)
            return;
        shownPosition_ = position;
        ui_.SetProgressPos(position);
    }

    // Which pack this is, so that history can name it and a later install
    // of the same bytes be told. A pack that cannot be read again by now
    // goes unrecorded: the install itself is made.
    void RecordPack()
    {
        journal_.identity = plan_.packIdentity;
        try {
            journal_.packSize = os::FileSize(packPath_);
            journal_.packHash = PackHash(packPath_);
        } catch (const FileError&) {
            journal_.packSize = 0;
            journal_.packHash.clear();
        }
    }

    // The pack beside what undoes the install, so that a restore of an
    // earlier install can make this one again: a copy of its own (a reflink
    // where the file system offers one), never a second name of the
    // player's download, which a new version may be written over. Only when
    // the disk has room for it: without it the install stands all the same;
    // only a restore of an earlier one says that it cannot make this one
    // again.
    // An install that enables a disabled one must keep it: the disabled
    // record, and its pack, go once this one is done.
    void KeepPack()
    {
        const std::string kept = folder_ + kKeptPackName;
        const bool mustKeep = !journal_.enables.empty();
        if (journal_.packHash.empty()) {
            if (mustKeep)
                throw FileError(packPath_, "cannot be read to keep a copy of it");
            return;
        }
        try {
            if (os::FreeSpace(game_) < journal_.packSize + kKeptPackRoom) {
                if (mustKeep)
                    throw FileError(kept, "there is no room on the disk to keep a copy of the pack");
                return;
            }
            os::CloneOrCopyFile(packPath_, kept);
            os::FlushFolderHolding(kept);
            journal_.keptPack = kKeptPackName;
        } catch (const FileError&) {
            if (mustKeep)
                throw;
        }
    }

    // Each archive the install rewrites, and the index, is kept as a delta
    // over its new version, written and flushed before the file is replaced.
    // Its whole copy is kept all the same until the install is done, so that
    // a roll-back is a rename. A file that is a link is kept whole (the link
    // itself goes back), and so is one whose delta cannot be written.
    void KeepArchiveDeltas()
    {
        newHashes_.assign(plan_.files.size(), std::string());
        deltaOldHashes_.assign(plan_.files.size(), std::string());
        for (size_t i = 0; i < plan_.files.size(); ++i)
            if (plan_.files[i].kind != PlannedFileKind::Index)
                KeepDelta(i);
    }

    // The delta of file `i`, once its new version is staged (the index's
    // only after the archives are in place, since it is built from them).
    void KeepDelta(size_t i)
    {
        const PlannedFile& planned = plan_.files[i];
        const std::string& staged = staging_->Staged(i);
        if (!planned.existed || !KeptAsDeltaKind(planned.kind) || staged.empty() || os::IsSymbolicLink(planned.path))
            return;
        newHashes_[i] = HashFile(folder_ + staged);
        deltaOldHashes_[i] = ::KeepDelta(planned.kind, planned.path, folder_ + staged, newHashes_[i], folder_,
                                         ArchiveDeltaName(journal_.files[i].backup));
    }

    void Record()
    {
        if (g_safeguardOff != SafeguardOff::Journal)
            WriteJournal(game_, journal_);
    }

    void SwapIn(size_t i)
    {
        const PlannedFile& planned = plan_.files[i];
        try {
            SwapFileIn(planned.path, planned.existed, folder_ + journal_.files[i].backup,
                       folder_ + staging_->Staged(i), progress_[i]);
        } catch (const FileError& e) {
            throw FileStop(planned.path, e.Cause());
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
            if (progress_[i] == SwapProgress::Untouched)
                continue;
            try {
                PutFileBack(planned.path, planned.existed, folder_ + journal_.files[i].backup, progress_[i]);
            } catch (const FileError& e) {
                if (!first)
                    first = e;
            }
        }
        if (first)
            throw *first;
    }

    // Room a copy of the pack leaves on the disk for the journal after it.
    static constexpr uint64_t kKeptPackRoom = 1 << 20;

    const std::string& game_;
    const std::string& packPath_;
    const InstallPlan& plan_;
    InstallUi& ui_;
    std::vector<SwapProgress> progress_;  // per plan file: how far its swap went
    // Per plan file: the hash of its new version when known before it is
    // in place, and of the old archive when it is kept as a delta.
    std::vector<std::string> newHashes_, deltaOldHashes_;
    std::optional<PlanStaging> staging_;
    Journal journal_;
    std::string folder_;
    bool begun_ = false;
    int shownPosition_ = 0;
};

}  // namespace

void TurnOffSafeguardForTesting(SafeguardOff which) { g_safeguardOff = which; }

bool SafeguardIsOff(SafeguardOff which) { return which != SafeguardOff::None && g_safeguardOff == which; }

InstallOutcome RunInstall(const InstallRequest& request, InstallRecordList& records, InstallUi& shownUi,
                          InstallRunReport* report)
{
    // Mend: each run starts from an empty list, so a second press never
    // applies the first run's records again.
    records.clear();

    // Mend: two installs into one game at once took the same journal and
    // swapped files under each other. The run holds the game's lock from
    // the recovery on, and lets go before the box that ends it.
    LockHoldingUi ui(shownUi);

    // An install that a crash or a power cut interrupted is undone first,
    // so that the plan sees the game as it was before it.
    if (!request.gameFolder.empty()) {
        try {
            ui.TakeLock(request.gameFolder);
            const InstallHistory history = InstallHistory::Enter(request.gameFolder);
            // Every add of a pack installed twice stands twice in its
            // archive: a second install is most likely a mistake.
            if (!request.enables.empty()) {
                const auto enabled = history.Counting(HistoryQuestion::Enable);
                if (std::none_of(enabled.begin(), enabled.end(),
                                 [&](const Journal& j) { return InstallFolderName(j) == request.enables; }))
                    throw FileError(BackupFolder(request.gameFolder) + request.enables,
                                    "is no disabled install (enabled or removed meanwhile); nothing was changed");
            }
            if (!request.installAgain)
                if (std::optional<Journal> earlier = history.InstallOfPack(request.packPath)) {
                    if (report)
                        report->samePack = std::move(earlier);
                    return InstallOutcome::AlreadyInstalled;
                }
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

    if (!stop) {
        const std::vector<std::string> programs = ProgramFilesOf(plan);
        if (!programs.empty())
            ui.NoteProgramFiles(programs);
    }

    ui.CreateProgress(boxes::kProgressText);
    const int maximum = static_cast<int>(records.size() + request.edits.size()) + 4;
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
            throw InstallStop{FailureOf(e)};
        } catch (const std::bad_alloc&) {
            throw FileStop(request.gameFolder, "not enough memory");
        }
    } catch (const InstallStop& failure) {
        transaction.RollBack();
        ui.DestroyProgress();
        ui.Show(failure.failure);
        return InstallOutcome::Failed;
    }

    if (report) {
        report->number = transaction.Number();
        report->packHash = transaction.Recorded().packHash;
        report->packIdentity = transaction.Recorded().identity;
    }
    ui.SetProgressPos(maximum);
    ui.DestroyProgress();
    ui.Show(boxes::Complete());
    return InstallOutcome::Complete;
}
