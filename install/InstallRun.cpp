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
#include <new>
#include <optional>

#include "archive/BigReader.h"
#include "gameindex/FileIndex.h"
#include "history/KeptCopy.h"
#include "install/GameLock.h"
#include "install/InstallBoxes.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/FileHash.h"
#include "history/InstallHistory.h"
#include "history/Recovery.h"
#include "history/SwapTransaction.h"
#include "install/PlanStaging.h"
#include "os/File.h"
#include "packfile/PackHash.h"

namespace {

// The journal an install of `plan` starts from: what the pack is, and
// what each file and record will write.
Journal FirstJournalOf(const InstallRequest& request, const InstallPlan& plan)
{
    Journal journal;
    journal.pack = PackNamed(request);
    journal.enables = request.enables;
    journal.records = plan.recordCount;
    journal.edits = request.edits;
    journal.time = static_cast<int64_t>(std::time(nullptr));
    journal.files = JournalFilesOf(plan);
    journal.writes = JournalWritesOf(plan);
    return journal;
}

// One install: the plan's files staged, then swapped in by the one swap
// transaction.
class Transaction {
public:
    Transaction(const InstallRequest& request, const InstallPlan& plan, InstallUi& ui)
        : game_(request.gameFolder), packPath_(request.packPath), plan_(plan), ui_(ui),
          swap_(request.gameFolder, FirstJournalOf(request, plan)), journal_(swap_.Record())
    {
    }

    // The install's number in the history, once Begin has chosen it.
    int Number() const { return swap_.Number(); }
    const Journal& Recorded() const { return journal_; }

    // The install's own folder and its first journal: what will be written
    // where. The game is not touched.
    void Begin()
    {
        swap_.Open({kStagedFolderName, kKeptFolderName});
        folder_ = swap_.Folder();
        staging_.emplace(plan_, packPath_, folder_, std::string(kStagedFolderName) + "\\", nullptr, &ui_);
        for (size_t i = 0; i < plan_.files.size(); ++i) {
            journal_.files[i].staged = staging_->NameFor(i, ".big");
            if (plan_.files[i].existed)
                journal_.files[i].backup = std::string(kKeptFolderName) + "\\" + std::to_string(i);
        }
        swap_.Write();
    }

    // The records' work, each after its progress step: every new file is
    // written into new\.
    void Stage(const BigReader& pack) { staging_->Stage(pack); }

    // The index built from the staged archives and the game's others, and
    // staged like them: a damaged archive stops the install before any game
    // file moves. Then every file into its place, the index last, and (in
    // Finish) the journal marked done. The four steps the bar has past the
    // records stand for this work: half the index read, the index staged,
    // every file in place, the install recorded.
    void Swap()
    {
        staging_->StageIndex(nullptr, [this](uint64_t written, uint64_t total) {
            if (total > 0 && 2 * written >= total)
                ShowProgress(1);
        });
        ShowProgress(2);
        for (size_t i = 0; i < plan_.files.size(); ++i)
            journal_.files[i].staged = staging_->Staged(i);
        swap_.StartSwapping();
        KeepArchiveDeltas();
        swap_.SwapInFiles();
        swap_.SwapInIndex();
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
        try {
            swap_.Commit();
        } catch (const FileError&) {
            // Not made: a roll-back looks for the whole copies.
            for (size_t i = 0; i < plan_.files.size(); ++i)
                if (plan_.files[i].existed)
                    journal_.files[i].backup = wholeBackups[i];
            throw;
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

    // Puts everything back as it was (SwapTransaction::RollBack). What it
    // could not put back stays for the next run's recovery, which the
    // journal lets finish the job; the error naming those files is
    // returned.
    std::optional<FileError> RollBack()
    {
        if (staging_)
            staging_->Release();
        try {
            swap_.RollBack();
        } catch (const FileError& left) {
            return left;
        } catch (const std::bad_alloc&) {
            return FileError(game_, "not enough memory to put every file back (the next run puts them back)");
        }
        return std::nullopt;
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
            KeepDelta(i);
    }

    // The delta of file `i`, once its new version is staged.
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

    // Room a copy of the pack leaves on the disk for the journal after it.
    static constexpr uint64_t kKeptPackRoom = 1 << 20;

    const std::string& game_;
    const std::string& packPath_;
    const InstallPlan& plan_;
    InstallUi& ui_;
    // Per plan file: the hash of its new version when known before it is
    // in place, and of the old archive when it is kept as a delta.
    std::vector<std::string> newHashes_, deltaOldHashes_;
    SwapTransaction swap_;
    Journal& journal_;  // the transaction's
    std::optional<PlanStaging> staging_;
    std::string folder_;
    int shownPosition_ = 0;
};

}  // namespace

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
    } catch (const InstallStop& stop) {
        // The box names what the roll-back left, after the failure's cause.
        InstallFailure failure = stop.failure;
        if (const std::optional<FileError> left = transaction.RollBack())
            if (auto* file = std::get_if<FileFailure>(&failure))
                file->cause = CauseWithFilesLeft(file->cause, *left);
        ui.DestroyProgress();
        ui.Show(failure);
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
