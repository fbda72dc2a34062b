// The planner. It walks the records exactly as the run applies them, on
// archive directories (names and sizes) instead of whole archives, and
// writes down every step the run will take, so that whatever would stop the
// run is found before the game is touched and the run has nothing left to
// decide.
#include "install/InstallPlan.h"

#include "install/SizeText.h"

#include <algorithm>
#include <map>
#include <new>
#include <set>

#include "archive/BigDirectory.h"
#include "archive/BigLayout.h"
#include "archive/EntryLookup.h"
#include "gameindex/FileIndex.h"
#include "install/GamePath.h"
#include "install/GameView.h"
#include "install/InstallBoxes.h"
#include "history/BackupLayout.h"
#include "install/PathSafety.h"
#include "install/ProgramFiles.h"
#include "os/File.h"
#include "os/ProgramFolders.h"

namespace {

// Room for the journal the run writes beside the game's files.
constexpr uint64_t kJournalAllowance = 64 * 1024;

struct SimEntry {
    std::string name;
    uint64_t size = 0;
};

std::vector<SimEntry> EntriesOf(const BigDirectory& directory)
{
    std::vector<SimEntry> entries;
    entries.reserve(directory.entries.size());
    for (const BigDirectoryEntry& e : directory.entries)
        entries.push_back({e.name, e.size});
    return entries;
}

// An archive the pack itself brings as a loose file: its bytes are in
// memory, not yet on disk.
std::vector<SimEntry> DirectoryOfBytes(const std::vector<uint8_t>& bytes, const std::string& path)
{
    return EntriesOf(ReadBigDirectory(bytes.data(), bytes.size(), path));
}

std::string FolderOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ArchiveFault(const FileError& e) { return ArchiveFaultText(e); }

bool IsFolder(const std::string& path)
{
    try {
        return os::FolderExists(path);
    } catch (const FileError&) {
        return false;
    }
}

// The cause line of "error #0": the pack and what is wrong with it.
std::string PackFault(const InstallRequest& request, const FileError& e)
{
    const std::string& path = request.packPath;
    if (IsFolder(path))
        return path + ": a folder, not a BIG archive";
    if (e.Kind() == FileErrorKind::NotFound && e.Path() == path) {
        if (!request.packNotFound.empty())
            return request.packNotFound;
        const std::string folder = os::FolderLookedIn(path);
        return path + ": not found" + (folder.empty() ? std::string() : " in " + folder);
    }
    return (e.Path() == path ? PackNamed(request) : e.Path()) + ": " + ArchiveFault(e);
}

// A fault of the pack, "path: cause", naming the pack as the player knows it.
std::string PackFaultLine(const InstallRequest& request, const FileError& e)
{
    return (e.Path() == request.packPath ? PackNamed(request) : e.Path()) + ": " + e.Cause();
}

// Thrown inside the walk to end a record's planning at a stop. A quiet one
// (EveryStop only) skips the record without a word: its cause was named at
// an earlier record.
struct Stop {
    PlanStop stop;
    bool quiet = false;
};

class Planner {
public:
    Planner(const std::string& gameFolder, const BigReader& pack, PlanMode mode, const GameView* view,
            InstallPlan& plan)
        : game_(gameFolder), pack_(pack), mode_(mode), view_(view), plan_(plan)
    {
        plan_.gameFolder = gameFolder;
        try {
            free_ = os::FreeSpace(gameFolder);
        } catch (const FileError&) {
            free_ = UINT64_MAX;  // unknown: the writes themselves will tell
        }
        plan_.freeSpace = free_;
    }

    void Walk(const InstallRecordList& records, const std::vector<ArchiveEdit>& edits)
    {
        plan_.recordCount = records.size() + edits.size();
        try {
            for (size_t k = 0; k < records.size(); ++k) {
                const InstallRecord& record = *records[k];
                PlannedRecord& planned = plan_.records.emplace_back();
                planned.number = k + 1;
                planned.kind = KindOfRecord(record);
                planned.name = RecordName(record);
                planned.target = RecordTarget(record);
                record_ = k + 1;
                Attempt(planned, [&] {
                    if (planned.kind == RecordKind::Copy)
                        LooseFile(planned);
                    else
                        ArchiveRecord(planned);
                });
                // Whatever its kind, an archive record is followed by the
                // decision whether its archive stays open for the next.
                if (planned.kind != RecordKind::Copy && open_) {
                    const bool last = k + 1 == records.size();
                    if (last || !ContinuesArchiveRun(planned.target, RecordTarget(*records[k + 1])))
                        Attempt(planned, [&] { planned.writeBackAfter = WriteBack(); });
                }
            }
            // A trailing loose-file record can leave an archive open: it is
            // written back, never dropped.
            if (open_ && !plan_.records.empty())
                Attempt(plan_.records.back(), [&] { plan_.records.back().writeBackAfter = WriteBack(); });
            Edits(edits, records.size());
            record_ = 0;
            Index();
        } catch (const Stop& stop) {
            // FirstStop: the walk ends here.
            plan_.stops.push_back(stop.stop);
        }
    }

private:
    enum class Content { Original, PackEntry, Directory, Blob };
    struct SimFile {
        size_t planIndex = 0;
        Content content = Content::Original;
        int32_t packIndex = -1;
        std::vector<SimEntry> entries;
        uint64_t stagedSize = 0;  // what the run holds written for it so far
    };

    // Plans one step; a stop ends the walk (FirstStop) or only the step,
    // which is then left out of what follows (EveryStop).
    template <typename Step>
    void Attempt(PlannedRecord& planned, Step step)
    {
        try {
            step();
        } catch (const Stop& stop) {
            planned.stops = !stop.quiet;
            if (mode_ == PlanMode::FirstStop)
                throw;
            if (!stop.quiet)
                plan_.stops.push_back(stop.stop);
        }
    }

    // A box's cause, when not given, is what the plan found.
    [[noreturn]] void Fail(InstallFailure failure, std::string why, std::string cause = {})
    {
        if (Box* box = std::get_if<Box>(&failure))
            box->cause = cause.empty() ? why : std::move(cause);
        PlanStop stop;
        stop.record = record_;
        stop.failure = std::move(failure);
        stop.why = std::move(why);
        throw Stop{std::move(stop)};
    }

    [[noreturn]] void FailFile(const FileError& e, std::string why) { Fail(FailureOf(e), std::move(why)); }

    std::string Relative(const std::string& path) const { return path.substr(game_.size()); }

    // Where the game's file at `path` is read; nullopt when the view takes
    // it as absent.
    std::optional<std::string> Source(const std::string& path) const
    {
        return view_ ? view_->Source(path) : std::optional<std::string>(path);
    }

    void RefuseUnsafe(const PlannedRecord& planned, const std::string& relative)
    {
        if (LeavesGameFolder(relative))
            Fail(boxes::UnsafePath(planned.target, planned.name), Quoted(relative) + " leaves the game folder",
                 pack_.Path() + ": record " + std::to_string(record_) + " writes to " + Quoted(relative) +
                     ", which leaves the game folder");
        if (ReachesBackupFolder(game_, relative))
            Fail(boxes::ReservedPath(planned.target, planned.name),
                 Quoted(relative) + " lies in " + kBackupFolderName + ", where installs keep what undoes them",
                 pack_.Path() + ": record " + std::to_string(record_) + " writes to " + Quoted(relative) + ", in " +
                     kBackupFolderName + ", where installs keep what undoes them");
    }

    // A file under the game folder in the one form the plan compares: the
    // game's file key, which the view, staging, owners and restore use too,
    // so the spellings Windows reads as one file are one file to them all.
    std::string FileKey(const std::string& path) const { return GameFileKey(Relative(path)); }

    int32_t PackEntryOf(const PlannedRecord& planned)
    {
        const int32_t index = pack_.FindEntry(planned.name);
        if (index >= 0)
            return index;
        const std::string why = "the pack has no entry " + Quoted(planned.name);
        const std::string missing = pack_.Path() + " has no entry " + Quoted(planned.name);
        switch (planned.kind) {
        case RecordKind::Copy:
            Fail(boxes::LooseEntryMissing(), why,
                 missing + " to copy into the game folder as " + Quoted(planned.target + planned.name));
        case RecordKind::Add:
            Fail(boxes::AddEntryMissing(planned.path, planned.name, pack_.Path()), why,
                 missing + " to add to " + planned.path);
        default:
            Fail(boxes::ReplaceEntryMissing(planned.path, planned.name), why,
                 missing + " to replace in " + planned.path);
        }
    }

    // The simulated file at `path`, made known on first use.
    SimFile& File(const std::string& path)
    {
        const std::string key = FileKey(path);
        auto found = files_.find(key);
        if (found != files_.end())
            return found->second;
        SimFile& file = files_[key];
        file.planIndex = plan_.files.size();
        PlannedFile& planned = plan_.files.emplace_back();
        planned.path = path;
        planned.relative = Relative(path);
        std::optional<std::string> source;
        try {
            source = Source(path);
            planned.existed = source && os::FileExists(*source) && !os::FolderExists(*source);
        } catch (const FileError&) {
            planned.existed = false;
        }
        if (planned.existed) {
            // A pipe or a device where a file goes is no file to replace: it
            // would hang the read of it, or be lost without a copy.
            try {
                planned.oldSize = os::FileSize(*source);
            } catch (const FileError& e) {
                FailFile(e, Quoted(planned.relative) + " is there but is no file the install can keep and replace");
            }
        }
        return file;
    }

    // One file written beside the game: its bytes must fit on the disk
    // while the old version of the same staged file is still there.
    void Write(const std::string& path, SimFile& file, PlannedFileKind kind, uint64_t size)
    {
        const uint64_t peak = staged_ + size;
        plan_.bytesToWrite = std::max(plan_.bytesToWrite, peak);
        staged_ = staged_ - file.stagedSize + size;
        file.stagedSize = size;
        PlannedFile& planned = plan_.files[file.planIndex];
        planned.kind = kind;
        planned.newSize = size;
        if (free_ != UINT64_MAX && peak + kJournalAllowance > free_) {
            const std::string why = "the install needs " + SizeText(peak + kJournalAllowance) +
                                    " beside the game and " + SizeText(free_) + " are free";
            // Said once: every later write would only say it again.
            free_ = UINT64_MAX;
            if (mode_ == PlanMode::FirstStop)
                FailFile(os::WriteErrorFor(path, FileErrorKind::DiskFull), why);
            plan_.stops.push_back({record_, FailureOf(os::WriteErrorFor(path, FileErrorKind::DiskFull)), why});
        }
    }

    void LooseFile(PlannedRecord& planned)
    {
        const int32_t index = PackEntryOf(planned);
        const BigDirectoryEntry& entry = pack_.Entry(index);
        RefuseUnsafe(planned, planned.target + entry.name);
        planned.entryName = entry.name;
        planned.packIndex = index;
        planned.size = entry.size;
        planned.path = game_ + planned.target + entry.name;
        planned.program = IsProgramFile(planned.target + entry.name);
        // Folders are never created: a missing one fails the write.
        const std::string folder = FolderOf(planned.path);
        if (!folder.empty() && !os::FolderExists(folder))
            FailFile(os::WriteErrorFor(planned.path, FileErrorKind::NotFound),
                     "the game has no folder " + Quoted(Relative(folder)) + " and the installer makes no folders");
        SimFile& file = File(planned.path);
        planned.file = file.planIndex;
        Write(planned.path, file, PlannedFileKind::LooseFile, entry.size);
        file.content = Content::PackEntry;
        file.packIndex = index;
        file.entries.clear();
    }

    // The archive a record or an edit works on, made the open one: the
    // one open before is written back first when it is another.
    void ReachArchive(PlannedRecord& planned)
    {
        RefuseUnsafe(planned, planned.target);
        planned.path = game_ + planned.target;
        if (open_ && openTarget_ != planned.target)
            planned.writeBackBefore = WriteBack();
        if (!open_) {
            Open(planned);
            planned.opensArchive = true;
        }
        planned.file = openFile_;
        if (broken_)
            throw Stop{{}, true};  // its archive could not be opened: said at the opening record
    }

    void ArchiveRecord(PlannedRecord& planned)
    {
        if (planned.kind == RecordKind::None)
            return;
        ReachArchive(planned);
        const int32_t packIndex = PackEntryOf(planned);
        const BigDirectoryEntry& source = pack_.Entry(packIndex);
        planned.packIndex = packIndex;
        planned.size = source.size;
        if (planned.kind == RecordKind::Add) {
            planned.addsSecond = openNames_.Find(entries_, planned.name) >= 0;
            if (mode_ == PlanMode::EveryStop && planned.addsSecond)
                plan_.notes.push_back({record_, "add of " + Quoted(planned.name) + ", which " +
                                                    Quoted(planned.target) +
                                                    " already holds: the archive gets a second entry of that "
                                                    "name, and a lookup finds the first (use replace to change it)"});
            openNames_.Appended(planned.name, entries_.size());
            entries_.push_back({planned.name, planned.size});
            return;
        }
        const int32_t at = openNames_.Find(entries_, source.name);
        if (at < 0) {
            const std::string elsewhere = HeldElsewhere(planned);
            Fail(boxes::EntryNotInArchive(planned.path, planned.name),
                 "replace of " + Quoted(planned.name) + ", which " + Quoted(planned.target) +
                     " does not hold and no add before this one puts there" + elsewhere,
                 planned.path + " has no entry " + Quoted(planned.name) + " to replace, and no add before this "
                     "record puts one there" + elsewhere);
        }
        // The entry takes the pack's spelling of its name: the same name, so
        // the index of names still holds.
        SimEntry& found = entries_[static_cast<size_t>(at)];
        planned.entryName = source.name;
        planned.replacedSize = found.size;
        found.name = source.name;
        found.size = source.size;
    }

    // Where a record looks for an entry in an archive that lacks it: the
    // game's numbered archive that does hold it, as "; data\zdata_05.big
    // holds it" (most often the author named the wrong one), or "". Read
    // only on the way to a failure; an archive that cannot be read is
    // passed over, as it says nothing of where the entry is.
    std::string HeldElsewhere(const PlannedRecord& planned) const
    {
        const std::string dataFolder = DataFolderOf(game_);
        for (int number = kFirstIndexedArchive; number <= kLastIndexedArchive; ++number) {
            const std::string path = IndexedArchivePath(dataFolder, number);
            if (FileKey(path) == FileKey(planned.path))
                continue;
            const std::optional<std::string> source = Source(path);
            if (!source)
                continue;
            try {
                if (FindEntryNamed(ReadBigDirectory(*source).entries, planned.name) >= 0)
                    return "; " + Relative(path) + " holds it";
            } catch (const FileError&) {
            }
        }
        return {};
    }

    // The edits after the script's records, numbered on from them: each
    // opens its archive as a record does, and the archive is written back
    // once the next edit names another one.
    void Edits(const std::vector<ArchiveEdit>& edits, size_t scriptRecords)
    {
        for (size_t k = 0; k < edits.size(); ++k) {
            const ArchiveEdit& edit = edits[k];
            PlannedRecord& planned = plan_.records.emplace_back();
            planned.number = scriptRecords + k + 1;
            planned.kind = edit.kind;
            planned.name = edit.entry;
            planned.target = edit.archive;
            planned.newName = edit.newName;
            record_ = planned.number;
            Attempt(planned, [&] { ArchiveEditStep(planned); });
            if (open_ && (k + 1 == edits.size() || !ContinuesArchiveRun(edit.archive, edits[k + 1].archive)))
                Attempt(planned, [&] { planned.writeBackAfter = WriteBack(); });
        }
    }

    void ArchiveEditStep(PlannedRecord& planned)
    {
        ReachArchive(planned);
        const int32_t at = openNames_.Find(entries_, planned.name);
        if (at < 0)
            Fail(boxes::EntryNotInArchive(planned.path, planned.name),
                 RecordKindName(planned.kind) + std::string(" of ") + Quoted(planned.name) + ", which " +
                     Quoted(planned.target) + " does not hold");
        const auto index = static_cast<size_t>(at);
        planned.entryName = entries_[index].name;
        planned.replacedSize = entries_[index].size;
        if (planned.kind == RecordKind::Delete) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
            // One name for two entries would leave one of them unreadable.
            const int32_t taken = openNames_.Find(entries_, planned.newName);
            if (planned.newName.empty() || (taken >= 0 && taken != at))
                Fail(boxes::EntryNameTaken(planned.path, planned.newName),
                     "rename of " + Quoted(planned.name) + " to " + Quoted(planned.newName) + ", which " +
                         Quoted(planned.target) + (planned.newName.empty() ? " cannot hold" : " holds already"));
            entries_[index].name = planned.newName;
        }
        openNames_.Invalidate();
    }

    // The directory the run would find at `path`: what an earlier record
    // left there, or the file on disk.
    std::vector<SimEntry> DirectoryAt(const std::string& path, SimFile& file)
    {
        switch (file.content) {
        case Content::Directory: return file.entries;
        case Content::PackEntry: return DirectoryOfBytes(pack_.Read(file.packIndex), path);
        case Content::Blob: throw FormatError(path, "Bad ID");
        case Content::Original: break;
        }
        if (!plan_.files[file.planIndex].existed)
            throw FileError(path, "not found", FileErrorKind::NotFound);
        return EntriesOf(ReadBigDirectory(*Source(path)));
    }

    void Open(const PlannedRecord& planned)
    {
        SimFile& file = File(planned.path);
        open_ = true;
        broken_ = false;
        openFile_ = file.planIndex;
        openTarget_ = planned.target;
        openPath_ = plan_.files[file.planIndex].path;  // as the plan first named it: one header file for every spelling
        const std::string key = FileKey(planned.path);
        if (unopenable_.count(key)) {
            broken_ = true;
            return;
        }
        try {
            entries_ = DirectoryAt(planned.path, file);
            openNames_.Invalidate();
        } catch (const FileError& e) {
            if (e.Path() == pack_.Path())
                FailFile(e, "the pack cannot be read");
            broken_ = true;
            unopenable_.insert(key);
            std::string why, cause;
            if (file.content != Content::Original) {
                why = Quoted(planned.target) + ", as an earlier record of this pack writes it, is no archive the "
                      "installer can open (" + e.Cause() + ")";
                cause = planned.path + ", as an earlier record of this pack writes it: " + ArchiveFault(e);
            } else if (os::FolderExists(planned.path)) {
                why = "the game's " + Quoted(planned.target) + " cannot be read (it is a folder)";
                cause = planned.path + ": a folder, not a BIG archive";
            } else if (!plan_.files[file.planIndex].existed) {
                why = "the game has no " + Quoted(planned.target) + " and no record before this one makes it";
                cause = planned.path + ": not found, and no record before this one makes it";
            } else {
                why = "the game's " + Quoted(planned.target) + " cannot be read (" + e.Cause() + ")";
                cause = planned.path + ": " + ArchiveFault(e);
            }
            Fail(boxes::ArchiveUnopenable(), why, cause);
        }
    }

    // Closes the open archive: written back with its header file, unless it
    // could not be opened (nothing to write, EveryStop only).
    bool WriteBack()
    {
        const bool broken = broken_;
        open_ = false;
        broken_ = false;
        openTarget_.clear();
        if (broken) {
            entries_.clear();
            openNames_.Invalidate();
            return false;
        }
        SimFile& archive = File(openPath_);
        Write(openPath_, archive, PlannedFileKind::Archive, BigArchiveFileSize(entries_));
        archive.content = Content::Directory;
        archive.entries = std::move(entries_);
        entries_.clear();
        openNames_.Invalidate();
        const std::string header = HeaderFilePath(openPath_);
        SimFile& headerFile = File(header);
        plan_.files[archive.planIndex].headerFile = headerFile.planIndex;
        Write(header, headerFile, PlannedFileKind::HeaderFile, BigHeaderFileSize(archive.entries.size()));
        headerFile.content = Content::Blob;
        return true;
    }

    // The index over the numbered archives as the records leave them: the
    // rebuild's own checks (every archive's count first, then each
    // directory), so a damaged archive is named before anything changes.
    void Index()
    {
        const std::string dataFolder = DataFolderOf(game_);
        const std::string indexPath = IndexPathOf(game_);
        const std::string why = "the index " + std::string(kDataFolderName) + kIndexFileName +
                                " cannot be rebuilt from the game's archives";
        uint64_t total = 0;
        try {
            std::vector<std::pair<std::string, SimFile*>> present;
            for (int n = kFirstIndexedArchive; n <= kLastIndexedArchive; ++n) {
                const std::string path = IndexedArchivePath(dataFolder, n);
                const auto found = files_.find(FileKey(path));
                SimFile* sim = found == files_.end() ? nullptr : &found->second;
                const bool inPlay = sim && sim->content != Content::Original;
                const std::optional<std::string> source = Source(path);
                if (!inPlay && (!source || !os::FileExists(*source)))
                    continue;
                present.emplace_back(inPlay ? path : *source, sim);
                if (!inPlay && os::FileSize(*source) < 12)
                    ReadBigDirectory(*source);  // says what is wrong, in the reader's words
            }
            for (const auto& [path, sim] : present) {
                if (sim && sim->content == Content::Directory)
                    total += sim->entries.size();
                else if (sim && sim->content == Content::PackEntry)
                    total += DirectoryOfBytes(pack_.Read(sim->packIndex), path).size();
                else if (sim && sim->content == Content::Blob)
                    throw FormatError(path, "Bad ID");
                else
                    total += ReadBigDirectory(path).entries.size();
            }
        } catch (const FileError& e) {
            FailIndex(FailureOf(e), why);
        }
        if (!os::FolderExists(dataFolder))
            FailIndex(FailureOf(os::WriteErrorFor(indexPath, FileErrorKind::NotFound)),
                      "the game has no folder " + std::string(kDataFolderName));
        SimFile& index = File(indexPath);
        Write(indexPath, index, PlannedFileKind::Index, kIndexEmptySize + kIndexRecordSize * total);
        index.content = Content::Blob;
        // The index is written last, whatever wrote its name before.
        const size_t at = index.planIndex;
        if (at + 1 != plan_.files.size()) {
            PlannedFile moved = plan_.files[at];
            plan_.files.erase(plan_.files.begin() + static_cast<std::ptrdiff_t>(at));
            plan_.files.push_back(moved);
            const auto renumber = [&](size_t& i) {
                if (i != kNoFile && i > at)
                    --i;
                else if (i == at)
                    i = plan_.files.size() - 1;
            };
            for (auto& [key, sim] : files_)
                if (&sim != &index)
                    renumber(sim.planIndex);
            for (PlannedFile& f : plan_.files)
                renumber(f.headerFile);
            for (PlannedRecord& r : plan_.records)
                renumber(r.file);
            index.planIndex = plan_.files.size() - 1;
        }
    }

    // The index stops the install whatever the mode: it is the last step.
    [[noreturn]] void FailIndex(InstallFailure failure, std::string why)
    {
        throw Stop{{0, std::move(failure), std::move(why)}};
    }

    const std::string& game_;
    const BigReader& pack_;
    const PlanMode mode_;
    const GameView* view_;
    InstallPlan& plan_;
    std::map<std::string, SimFile> files_;
    std::set<std::string> unopenable_;  // archives that could not be opened (EveryStop)
    size_t record_ = 0;
    uint64_t free_ = 0;
    uint64_t staged_ = 0;
    bool open_ = false;
    bool broken_ = false;  // the open archive could not be opened (EveryStop)
    size_t openFile_ = kNoFile;
    std::string openTarget_, openPath_;
    std::vector<SimEntry> entries_;  // the open archive's directory
    EntryNameIndex openNames_;       // and the first entry of each name in it
};

InstallPlan StoppedBeforeProgress(const std::string& gameFolder, Box box, std::string why)
{
    InstallPlan plan;
    plan.gameFolder = gameFolder;
    plan.stops.push_back({0, std::move(box), std::move(why), true});
    return plan;
}

}  // namespace

const char* PlannedFileKindName(PlannedFileKind kind)
{
    switch (kind) {
    case PlannedFileKind::LooseFile: return "file";
    case PlannedFileKind::Archive: return "archive";
    case PlannedFileKind::HeaderFile: return "header";
    case PlannedFileKind::Index: return "index";
    }
    return "?";
}

std::vector<std::string> ProgramFilesOf(const InstallPlan& plan)
{
    std::vector<std::string> files;
    std::set<size_t> named;
    for (const PlannedRecord& r : plan.records)
        if (r.program && r.file != kNoFile && named.insert(r.file).second)
            files.push_back(plan.files[r.file].relative);
    return files;
}

InstallPlan PlanRecords(const std::string& gameFolder, const BigReader& pack, const InstallRecordList& records,
                        PlanMode mode, const GameView* view, const std::vector<ArchiveEdit>& edits)
{
    InstallPlan plan;
    Planner planner(gameFolder, pack, mode, view, plan);
    planner.Walk(records, edits);
    return plan;
}

InstallPlan PlanInstall(const InstallRequest& request, PackInHand& pack, PlanMode mode)
{
    pack = PackInHand{};
    if (request.gameFolder.empty())
        return StoppedBeforeProgress(request.gameFolder,
                                     WithCause(boxes::GameNotFound(), request.gameNotFound.empty()
                                                                          ? "no game folder was given"
                                                                          : request.gameNotFound),
                                     "the game folder is not known");
    const std::string outOfMemory = PackNamed(request) + ": not enough memory for it";
    try {
        pack.archive.emplace(BigReader::Open(request.packPath));
    } catch (const FileError& e) {
        return StoppedBeforeProgress(request.gameFolder, WithCause(boxes::PackUnreadable(), PackFault(request, e)),
                                     PackFaultLine(request, e));
    } catch (const std::bad_alloc&) {
        return StoppedBeforeProgress(request.gameFolder, WithCause(boxes::PackUnreadable(), outOfMemory),
                                     outOfMemory);
    } catch (const std::exception& e) {
        return StoppedBeforeProgress(request.gameFolder,
                                     WithCause(boxes::PackUnreadable(), PackNamed(request) + ": " + e.what()),
                                     PackNamed(request) + ": " + e.what());
    }
    const int32_t scriptIndex = pack.archive->FindEntry(kInstallScriptName);
    if (scriptIndex < 0)
        return StoppedBeforeProgress(
            request.gameFolder,
            WithCause(boxes::NoScript(), PackNamed(request) + " has no entry " + Quoted(kInstallScriptName)),
            PackNamed(request) + " has no entry " + kInstallScriptName);
    std::vector<uint8_t> script;
    try {
        script = pack.archive->Read(scriptIndex);
    } catch (const FileError& e) {
        return StoppedBeforeProgress(request.gameFolder, WithCause(boxes::PackUnreadable(), PackFault(request, e)),
                                     PackFaultLine(request, e));
    } catch (const std::bad_alloc&) {
        return StoppedBeforeProgress(request.gameFolder, WithCause(boxes::PackUnreadable(), outOfMemory),
                                     outOfMemory);
    }
    LoadInstallScript(script.data(), script.size(), pack.records);
    InstallPlan plan = PlanRecords(request.gameFolder, *pack.archive, pack.records, mode, request.view, request.edits);
    plan.packIdentity = ReadPackIdentity(*pack.archive);
    return plan;
}

InstallPlan PlanInstall(const InstallRequest& request, PlanMode mode)
{
    PackInHand pack;
    return PlanInstall(request, pack, mode);
}
