// Restoring an install under later ones. Every file the install taken out
// or a later one wrote is followed through the versions it goes through as
// the later installs are made again; each version ends in one place: the
// game (the last one), or among the kept copies of the next install that
// writes the file (so that restoring that one later gives it back).
//
// The restore's folder, while it is made:
//   journal           the restore's journal: the game files it changes
//   new\NNNN\         each later install's files, as made again
//   new\final\        a kept copy that goes back into the game
//   old\              the game's files as they were, once swapped out
//   redo\NNNN\        each later install's new journal and kept copies
#include "history/RestoreAnyInstall.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include "gameindex/FileIndex.h"
#include "history/KeptCopy.h"
#include "install/GamePath.h"
#include "install/GameView.h"
#include "install/InstallPlan.h"
#include "install/InstallRun.h"
#include "install/PlanStaging.h"
#include "os/File.h"
#include "os/NameCompare.h"
#include "history/Recovery.h"
#include "history/JournalFormat.h"
#include "history/FileHash.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/InstallHistory.h"
#include "history/KeptFile.h"
#include "history/SwapTransaction.h"

namespace {

std::string KeyOf(const std::string& relative) { return GameFileKey(relative); }

// One version of a game file: where its bytes lie, or none (the file is
// absent then).
struct Version {
    enum class Where { Absent, Game, Kept, Staged } where = Where::Absent;
    std::string path;
    std::string hash;  // of its bytes; empty until known
    // Kept: the folder of the install that kept it, and its name there.
    std::string keptIn, keptName;
    KeptFile* kept = nullptr;  // Kept: how to reach its bytes (owned by the transaction)
};

// A game file the restore changes.
struct Affected {
    std::string relative;  // as the first install that wrote it spelt it
    // The name a later install made again gives it where it creates the file
    // on the game without the install taken out: the spelling that installing
    // it there gives. Empty: the file keeps the name it has.
    std::string madeAs;
    PlannedFileKind kind = PlannedFileKind::LooseFile;
    bool existsNow = false;
    Version version;  // the one the game holds at this point of the work
    // The installs that wrote it, from the one taken out on, in order: each
    // one's folder and journal line.
    std::vector<std::pair<std::string, const JournalFile*>> writers;
};

// A kept copy to put in place among a later install's new kept copies.
struct KeptCopyMove {
    Version from;
    std::string to;  // in the restore's folder
    // An archive or the index: kept as a delta over its version made again
    // (its kind, path and hash); `over` empty for a file kept whole.
    std::string over, overHash;
    PlannedFileKind kind = PlannedFileKind::LooseFile;
};

// A prefix for the kept copies of an install's new journal that no file in
// its folder's old\ starts with, so that the old and the new never meet.
std::string FreshKeptPrefix(const std::string& installFolder)
{
    std::vector<std::string> names;
    if (os::FolderExists(installFolder + kKeptFolderName))
        names = os::ListFilesUnder(installFolder + kKeptFolderName);
    for (int generation = 1;; ++generation) {
        const std::string prefix = "r" + std::to_string(generation) + "-";
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& name) { return name.rfind(prefix, 0) == 0; }))
            return prefix;
    }
}

std::string HashOf(Version& version)
{
    if (version.hash.empty())
        version.hash = HashFile(version.path);
    return version.hash;
}

class RestoreTransaction {
public:
    RestoreTransaction(const std::string& game, const std::vector<Journal>& journals, size_t taken, bool disable)
        : game_(game), journals_(journals), taken_(taken), view_(game), swap_(game, Journal()),
          journal_(swap_.Record())
    {
        journal_.disabling = disable;
    }

    // Every file the install taken out and the later ones wrote, with the
    // version the game held before the first of them (which that one kept).
    // Refuses what the restore cannot take back: a file changed since, a
    // kept copy that is damaged, a later install without its pack.
    void Check(RestoreResult& result)
    {
        std::map<std::string, const JournalFile*> lastWrite;
        for (size_t k = taken_; k < journals_.size(); ++k) {
            const Journal& j = journals_[k];
            const std::string folder = InstallFolder(game_, j);
            std::optional<KeptFiles> keptFiles;
            for (const JournalFile& f : j.files) {
                const std::string key = KeyOf(f.relative);
                lastWrite[key] = &f;
                if (byKey_.count(key)) {
                    affected_[byKey_[key]].writers.emplace_back(folder, &f);
                    continue;
                }
                Affected& a = Add(f.relative, f.kind);
                a.writers.emplace_back(folder, &f);
                if (!f.existed)
                    continue;
                // Opened once per install: a folder damaged by a link is
                // refused before anything is read or moved through it.
                if (!keptFiles)
                    keptFiles.emplace(folder, j);
                std::unique_ptr<KeptFile> old = keptFiles->Of(f);
                const std::string fault = old ? old->Fault() : "is missing";
                if (!fault.empty()) {
                    result.unrestorable.push_back({f.relative, old ? old->Path() : folder, fault});
                    continue;
                }
                a.version = {Version::Where::Kept, old->ReadablePath(), f.oldHash, InstallFolderName(j), f.backup,
                             old.get()};
                if (KeptAsDelta(f)) {
                    a.version.where = Version::Where::Absent;  // until RebuildKeptArchives gives it
                    a.version.kept = nullptr;
                } else
                    kept_.push_back(std::move(old));
            }
        }
        for (Affected& a : affected_) {
            const std::string target = game_ + a.relative;
            bool same = false;
            try {
                a.existsNow = os::FileExists(target);
                same = a.existsNow && HashFile(target) == lastWrite[KeyOf(a.relative)]->hash;
            } catch (const FileError&) {
                same = false;
            }
            if (!same)
                result.changed.push_back(a.relative);
        }
        const InstallHistory history(game_, journals_);
        for (size_t k = taken_ + 1; k < journals_.size() && !result.blockedBy; ++k)
            if (std::string why = history.KeptPackFault(journals_[k]); !why.empty()) {
                result.blockedBy = journals_[k];
                result.blockedWhy = why;
            }
    }

    // The restore's folder and first journal; the game is not touched.
    void Begin()
    {
        journal_.time = static_cast<int64_t>(std::time(nullptr));
        journal_.removes = InstallFolderName(journals_[taken_]);
        for (size_t k = taken_ + 1; k < journals_.size(); ++k)
            journal_.reapplies.push_back(InstallFolderName(journals_[k]));
        std::vector<std::string> subfolders = {kStagedFolderName, kKeptFolderName, kRedoFolderName,
                                               std::string(kStagedFolderName) + "\\final",
                                               std::string(kStagedFolderName) + "\\kept"};
        for (const std::string& later : journal_.reapplies) {
            subfolders.push_back(kStagedFolderName + ("\\" + later));
            subfolders.push_back(kRedoFolderName + ("\\" + later));
            subfolders.push_back(kRedoFolderName + ("\\" + later + "\\") + kKeptFolderName);
        }
        swap_.Open(subfolders);
        folder_ = swap_.Folder();
        DescribeFiles();
        swap_.Write();
    }

    // The archive before the install taken out (or before the first later
    // one that wrote it), for each archive kept as a delta: rebuilt whole in
    // new\kept\ from the game's archive and the deltas of the installs
    // that wrote it, newest first, each checked by its hash. False, with
    // the archive among the unrestorable, when one cannot be.
    bool RebuildKeptArchives(RestoreResult& result)
    {
        for (size_t i = 0; i < affected_.size(); ++i) {
            Affected& a = affected_[i];
            const auto& writers = a.writers;
            if (!writers.front().second->existed || !KeptAsDelta(*writers.front().second))
                continue;
            // From the first later writer that kept its copy whole, or the
            // game itself, down to the first writer.
            size_t whole = 1;
            while (whole < writers.size() && KeptAsDelta(*writers[whole].second))
                ++whole;
            std::string base = whole < writers.size() ? writers[whole].first + writers[whole].second->backup
                                                      : game_ + a.relative;
            for (size_t w = whole; w-- > 0;) {
                const auto& [folder, file] = writers[w];
                const std::string kept = folder + file->backup;
                std::string fault = KeptCopyFault(folder, *file, os::ListFilesUnder(folder));
                const std::string out = folder_ + kStagedFolderName + "\\kept\\" + std::to_string(i) + "-" +
                                        std::to_string(w);
                if (fault.empty())
                    try {
                        ProduceKeptFile(folder, *file, base, out);
                    } catch (const FormatError& e) {
                        fault = KeptCopyRebuildFault(e, kept);
                    }
                if (!fault.empty()) {
                    result.unrestorable.push_back({a.relative, kept, fault});
                    return false;
                }
                base = out;
            }
            a.version = {Version::Where::Kept, base, writers.front().second->oldHash, {}, {}};
        }
        return true;
    }

    // Each later install planned and made again, in order, on the game as
    // the ones before it leave it. Returns the first that stops, with why.
    bool MakeLaterInstallsAgain(RestoreResult& result)
    {
        for (const Affected& a : affected_)
            SetInView(a);
        for (size_t k = taken_ + 1; k < journals_.size(); ++k) {
            const Journal& later = journals_[k];
            InstallRequest request;
            request.gameFolder = game_;
            request.packPath = InstallFolder(game_, later) + later.keptPack;
            request.view = &view_;
            request.edits = later.edits;
            PackInHand pack;
            const InstallPlan plan = PlanInstall(request, pack);
            if (const PlanStop* stop = plan.Failure()) {
                result.blockedBy = later;
                result.blockedWhy = (stop->why.empty() ? std::string() : stop->why + ": ") +
                                    "it would stop with \"" + FailureText(stop->failure) + "\"";
                return false;
            }
            const std::string name = InstallFolderName(later);
            PlanStaging staging(plan, request.packPath, folder_, std::string(kStagedFolderName) + "\\" + name + "\\",
                                &view_, nullptr);
            staging.Stage(*pack.archive);
            pack.archive.reset();
            staging.StageIndex(&indexRecords_);
            again_.push_back(Again(later, plan, staging));
        }
        return true;
    }

    // Every version in its place in the restore's folder, each later
    // install's new journal beside its kept copies, and the journal saying
    // what goes where in the game.
    void Place()
    {
        if (journal_.files.size() != affected_.size())
            DescribeFiles();
        std::set<std::string> placedIn;  // folders to flush before the journal names what is in them
        for (KeptCopyMove& move : moves_) {
            if (!move.over.empty())
                WriteKeptDelta(move.kind, move.from.path, move.over, move.overHash, move.to);
            else if (move.from.where == Version::Where::Staged)
                os::RenameFile(move.from.path, move.to);
            else if (move.from.kept)
                move.from.kept->CopyTo(move.to);
            else
                os::LinkOrCopyFile(move.from.path, move.to);
            placedIn.insert(move.to.substr(0, move.to.find_last_of('\\')));
        }
        for (size_t i = 0; i < affected_.size(); ++i) {
            const Version& last = affected_[i].version;
            std::string& staged = journal_.files[i].staged;
            switch (last.where) {
            case Version::Where::Absent: staged.clear(); break;
            case Version::Where::Staged: staged = last.path.substr(folder_.size()); break;
            case Version::Where::Kept:
            case Version::Where::Game:
                staged = std::string(kStagedFolderName) + "\\final\\" + std::to_string(i);
                if (last.kept)
                    last.kept->CopyTo(folder_ + staged);
                else
                    os::LinkOrCopyFile(last.path, folder_ + staged);
                placedIn.insert(folder_ + kStagedFolderName + "\\final");
                break;
            }
            journal_.files[i].newSize = staged.empty() ? 0 : os::FileSize(folder_ + staged);
            const Affected& a = affected_[i];
            journal_.files[i].arrivesAs =
                last.where == Version::Where::Staged && !a.madeAs.empty() && a.madeAs != a.relative ? a.madeAs
                                                                                                   : std::string();
        }
        for (const std::string& placed : placedIn)
            os::FlushFolder(placed);
        for (const Journal& again : again_)
            WriteJournalFile(folder_ + kRedoFolderName + "\\" + InstallFolderName(again) + "\\" + kJournalFileName,
                             again);
        swap_.StartSwapping();
    }

    // Every changed file into the game, the index last.
    void Swap()
    {
        swap_.SwapInFiles();
        swap_.SwapInIndex();
    }

    // The moment the restore is made.
    void Commit() { swap_.Commit(); }

    // Puts every file back and removes the restore's folder
    // (SwapTransaction::RollBack); throws FileError naming every file it
    // could not put back, which the next run's recovery then puts back.
    void RollBack() { swap_.RollBack(); }

    // The restore's folder removed before any game file moved (a refusal,
    // a dry run). One that stays harms nothing: its journal says staging,
    // and the next run's recovery removes it.
    void RemoveUnused()
    {
        try {
            swap_.RollBack();
        } catch (const FileError&) {
        }
    }

    const Journal& RestoreJournal() const { return journal_; }

    // What the swap will do to each game file, once the later installs are
    // made again: the game's last version of each, newest change first.
    std::vector<RestoreStep> Steps() const
    {
        std::vector<RestoreStep> steps;
        for (auto a = affected_.rbegin(); a != affected_.rend(); ++a)
            switch (a->version.where) {
            case Version::Where::Absent:
                if (a->existsNow)
                    steps.push_back({RestoreStep::Kind::Remove, a->relative});
                break;
            case Version::Where::Kept: steps.push_back({RestoreStep::Kind::PutBack, a->relative}); break;
            case Version::Where::Staged:
                steps.push_back({RestoreStep::Kind::MakeAgain, a->madeAs.empty() ? a->relative : a->madeAs});
                break;
            case Version::Where::Game: break;  // the game's own, as it stands
            }
        return steps;
    }
    const std::vector<Journal>& Reapplied() const { return again_; }

private:
    Affected& Add(const std::string& relative, PlannedFileKind kind)
    {
        byKey_[KeyOf(relative)] = affected_.size();
        Affected& a = affected_.emplace_back();
        a.relative = relative;
        a.kind = kind;
        return a;
    }

    void SetInView(const Affected& a)
    {
        view_.Set(a.relative, a.version.where == Version::Where::Absent ? std::nullopt
                                                                          : std::optional<std::string>(a.version.path));
    }

    // The restore's journal lines for the game files: each swapped out into
    // old\ (when the game has it now) and in from what the work leaves.
    void DescribeFiles()
    {
        journal_.files.clear();
        for (size_t i = 0; i < affected_.size(); ++i) {
            JournalFile f;
            f.relative = affected_[i].relative;
            f.kind = affected_[i].kind;
            f.existed = affected_[i].existsNow;
            if (f.existed) {
                f.backup = std::string(kKeptFolderName) + "\\" + std::to_string(i);
                try {
                    f.oldSize = os::FileSize(game_ + f.relative);
                } catch (const FileError&) {
                }
            }
            journal_.files.push_back(std::move(f));
        }
    }

    // The later install's new journal, after its files were made again:
    // what it changes on the game as it now stands, what it keeps of it.
    Journal Again(const Journal& later, const InstallPlan& plan, const PlanStaging& staging)
    {
        Journal again = later;
        again.state = JournalState::Done;
        again.files = JournalFilesOf(plan);
        again.writes = JournalWritesOf(plan);
        again.removes.clear();
        again.reapplies.clear();
        const std::string name = InstallFolderName(later);
        const std::string prefix = FreshKeptPrefix(InstallFolder(game_, later));
        for (size_t j = 0; j < plan.files.size(); ++j) {
            const PlannedFile& planned = plan.files[j];
            auto found = byKey_.find(KeyOf(planned.relative));
            if (found == byKey_.end()) {
                // A file none of the installs wrote before: the game's own.
                Affected& a = Add(planned.relative, planned.kind);
                a.existsNow = os::FileExists(planned.path);
                if (a.existsNow)
                    a.version = {Version::Where::Game, planned.path, {}, {}, {}};
                found = byKey_.find(KeyOf(planned.relative));
            }
            Affected& a = affected_[found->second];
            if (!planned.existed)
                a.madeAs = planned.relative;
            JournalFile& f = again.files[j];
            KeptCopyMove* move = nullptr;
            if (planned.existed) {
                // What it writes over is its kept copy now: where that is
                // already one of its own, kept whole, it stays as it is.
                if (a.version.where == Version::Where::Kept && a.version.keptIn == name) {
                    f.backup = a.version.keptName;
                } else {
                    f.backup = std::string(kKeptFolderName) + "\\" + prefix + std::to_string(j);
                    move = &moves_.emplace_back(
                        KeptCopyMove{a.version, folder_ + kRedoFolderName + "\\" + name + "\\" + f.backup, {}, {}});
                }
                f.oldHash = HashOf(a.version);
            }
            a.version = {Version::Where::Staged, folder_ + staging.Staged(j), {}, {}, {}};
            f.hash = HashOf(a.version);
            // An archive or the index is kept as a delta over what this
            // install now makes of it, as an install keeps it (a link in the
            // game whole).
            if (move && KeptAsDeltaKind(planned.kind) &&
                !(move->from.where == Version::Where::Game && os::IsSymbolicLink(move->from.path))) {
                move->kind = planned.kind;
                move->over = a.version.path;
                move->overHash = f.hash;
                move->to = ArchiveDeltaName(move->to);
                f.backup = ArchiveDeltaName(f.backup);
            }
            SetInView(a);
        }
        return again;
    }

    const std::string& game_;
    const std::vector<Journal>& journals_;
    const size_t taken_;  // the install taken out: an index into journals_
    GameView view_;
    std::vector<Affected> affected_;
    std::map<std::string, size_t> byKey_;
    std::vector<KeptCopyMove> moves_;
    std::vector<std::unique_ptr<KeptFile>> kept_;  // the kept files the versions read
    std::vector<Journal> again_;
    IndexRecordCache indexRecords_;  // each archive version's index records, read once
    SwapTransaction swap_;
    Journal& journal_;  // the transaction's
    std::string folder_;
};

// A stop while a later install is made again, as the file error a
// restore reports: a box (an archive that changed meanwhile) names the game.
FileError ErrorOf(const InstallFailure& failure, const std::string& gameFolder)
{
    if (const auto* file = std::get_if<FileFailure>(&failure))
        return FileError(file->path, file->cause);
    std::string text = FailureText(failure);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return FileError(gameFolder, "a later install could not be made again: " + text);
}

}  // namespace

RestoreResult RestoreInstall(const std::string& gameFolder, int number, bool dryRun, bool disable)
{
    const InstallHistory history = InstallHistory::Enter(gameFolder);
    RestoreResult result;
    if (const Journal* named = history.Numbered(number, HistoryQuestion::RestoreN);
        named && named->state == JournalState::Disabled && !disable) {
        result.install = *named;
        if (dryRun) {
            result.status = RestoreResult::Status::WouldRestore;
            return result;
        }
        RemoveInstallFolder(InstallFolder(gameFolder, *named));
        RemoveBackupFolderIfEmpty(gameFolder);
        result.status = RestoreResult::Status::Dropped;
        return result;
    }
    if (const Journal* named = history.Numbered(number, HistoryQuestion::RestoreN);
        named && !CountsFor(*named, HistoryQuestion::Restore)) {
        result.status = RestoreResult::Status::Pruned;
        result.install = *named;
        return result;
    }
    const std::vector<Journal> done = history.Counting(HistoryQuestion::Restore);
    const auto taken = std::find_if(done.begin(), done.end(), [&](const Journal& j) { return j.number == number; });
    if (taken == done.end()) {
        result.status = RestoreResult::Status::NotRecorded;
        for (const Journal& j : history.Counting(HistoryQuestion::RestoreN))
            result.recorded.push_back(j.number);
        return result;
    }
    if (taken + 1 == done.end())
        return RestoreLastInstall(gameFolder, false, dryRun, disable);

    result.install = *taken;
    RestoreTransaction transaction(gameFolder, done, static_cast<size_t>(taken - done.begin()), disable);
    transaction.Check(result);
    if (!result.changed.empty() || !result.unrestorable.empty() || result.blockedBy) {
        result.status = RestoreResult::Status::Refused;
        return result;
    }
    try {
        try {
            transaction.Begin();
            if (!transaction.RebuildKeptArchives(result) || !transaction.MakeLaterInstallsAgain(result)) {
                transaction.RemoveUnused();
                result.status = RestoreResult::Status::Refused;
                return result;
            }
            result.steps = transaction.Steps();
            if (dryRun) {
                result.reapplied = transaction.Reapplied();
                transaction.RemoveUnused();
                result.status = RestoreResult::Status::WouldRestore;
                return result;
            }
            transaction.Place();
            transaction.Swap();
            transaction.Commit();
        } catch (const InstallStop& stop) {
            throw ErrorOf(stop.failure, gameFolder);
        } catch (const std::bad_alloc&) {
            throw FileError(gameFolder, "not enough memory");
        }
    } catch (const FileError& failure) {
        try {
            transaction.RollBack();
        } catch (const FileError& left) {
            throw FileError(failure.Path(), CauseWithFilesLeft(failure.Cause(), left), failure.Kind());
        }
        throw;
    }
    result.status = RestoreResult::Status::Restored;
    result.reapplied = transaction.Reapplied();
    try {
        CompleteRestore(gameFolder, transaction.RestoreJournal());
    } catch (const FileError& e) {
        result.unfinished = e.Describe();
    }
    return result;
}
