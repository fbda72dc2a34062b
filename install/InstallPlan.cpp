// The check before change. It walks the records exactly as the run applies
// them, on archive directories (names and sizes) instead of whole archives,
// so that whatever would stop the run is found before the game is touched.
#include "install/InstallPlan.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "archive/ByteOrder.h"
#include "gameindex/FileIndex.h"
#include "install/PathSafety.h"
#include "os/File.h"
#include "os/NameCompare.h"

namespace {

const char kPackScriptName[] = "install.exec";
// Room for the journal the run writes beside the game's files.
constexpr uint64_t kJournalAllowance = 64 * 1024;

struct SimEntry {
    std::string name;
    uint64_t size = 0;
};

// The validation of BigDirectory.cpp, for an archive the pack itself brings
// as a loose file (its bytes are in memory, not yet on disk).
std::vector<SimEntry> DirectoryOfBytes(const std::vector<uint8_t>& bytes, const std::string& path)
{
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "BIGF", 4) != 0)
        throw FormatError(path, "Bad ID");
    if (bytes.size() < 16)
        throw FormatError(path, "damaged BIG archive: the file ends inside the header");
    const uint32_t count = LoadBE32(&bytes[8]);
    if ((count & 0x80000000u) || count > (bytes.size() - 16) / 9)
        throw FormatError(path, "damaged BIG archive: wrong entry count");
    std::vector<SimEntry> entries;
    size_t at = 16;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 8 > bytes.size())
            throw FormatError(path, "damaged BIG archive: the file ends inside the directory");
        const uint32_t offset = LoadBE32(&bytes[at]);
        const uint32_t size = LoadBE32(&bytes[at + 4]);
        at += 8;
        const void* zero = std::memchr(&bytes[at], 0, bytes.size() - at);
        if (!zero)
            throw FormatError(path, "damaged BIG archive: the file ends inside the directory");
        const size_t length = static_cast<const uint8_t*>(zero) - &bytes[at];
        SimEntry entry{std::string(reinterpret_cast<const char*>(&bytes[at]), length), size};
        at += length + 1;
        if ((offset & 0x80000000u) || uint64_t(offset) + size > bytes.size())
            throw FormatError(path, "damaged BIG archive: an entry reaches past the end of the file");
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<SimEntry> DirectoryOfFile(const std::string& path)
{
    const BigDirectory directory = ReadBigDirectory(path);
    std::vector<SimEntry> entries;
    entries.reserve(directory.entries.size());
    for (const BigDirectoryEntry& e : directory.entries)
        entries.push_back({e.name, e.size});
    return entries;
}

uint64_t ArchiveSize(const std::vector<SimEntry>& entries)
{
    uint64_t size = 16 + 8;
    for (const SimEntry& e : entries)
        size += e.name.size() + 9 + e.size;
    return size;
}

std::string FolderOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Thrown inside the walk; becomes the plan's failure.
struct Stop {
    PlanFailure failure;
};

class Planner {
public:
    Planner(const std::string& gameFolder, const BigArchive& pack, InstallPlan& plan)
        : game_(gameFolder), pack_(pack), plan_(plan)
    {
        plan_.gameFolder = gameFolder;
        try {
            free_ = os::FreeSpace(gameFolder);
        } catch (const FileError&) {
            free_ = UINT64_MAX;  // unknown: the writes themselves will tell
        }
        plan_.freeSpace = free_;
    }

    void Walk(const InstallRecordList& records)
    {
        plan_.recordCount = records.size();
        for (size_t k = 0; k < records.size(); ++k) {
            const InstallRecord& record = *records[k];
            PlannedRecord& planned = plan_.records.emplace_back();
            planned.number = k + 1;
            planned.name = RecordName(record);
            planned.target = RecordTarget(record);
            record_ = k + 1;
            if (record.intoArchive == 0)
                LooseFile(planned);
            else
                ArchiveRecord(planned, record.operation);
            if (record.intoArchive != 0) {
                const bool last = k + 1 == records.size();
                if ((last || RecordTarget(*records[k + 1]) != planned.target) && open_)
                    planned.writeBackAfter = WriteBack();
            }
        }
        // A trailing loose-file record can leave an archive open: it is
        // written back, never dropped.
        if (open_ && !plan_.records.empty())
            plan_.records.back().writeBackAfter = WriteBack();
        record_ = 0;
        Index();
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

    [[noreturn]] void FailBox(std::string text, std::optional<std::string> caption = std::nullopt)
    {
        PlanFailure f;
        f.kind = PlanFailure::Kind::Box;
        f.record = record_;
        f.text = std::move(text);
        f.caption = std::move(caption);
        throw Stop{f};
    }

    [[noreturn]] void FailFile(const FileError& e)
    {
        PlanFailure f;
        f.kind = PlanFailure::Kind::FileError;
        f.record = record_;
        f.text = e.Path();
        f.caption = e.Cause();
        f.icon = BoxIcon::Stop;
        throw Stop{f};
    }

    void RefuseUnsafe(const PlannedRecord& planned, const std::string& relative)
    {
        if (LeavesGameFolder(relative))
            FailBox("error! unsafe path in files.data:\n" + planned.target + "\n" + planned.name);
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
        planned.relative = path.substr(game_.size());
        try {
            planned.existed = os::FileExists(path) && !os::FolderExists(path);
            if (planned.existed)
                planned.oldSize = os::FileSize(path);
        } catch (const FileError&) {
            planned.existed = false;
        }
        return file;
    }

    // One file written beside the game: its bytes must fit on the disk
    // while the old version of the same staged file is still there.
    void Write(const std::string& path, SimFile& file, PlannedFileKind kind, uint64_t size)
    {
        const uint64_t peak = staged_ + size;
        plan_.bytesToWrite = std::max(plan_.bytesToWrite, peak);
        if (free_ != UINT64_MAX && peak + kJournalAllowance > free_)
            FailFile(os::WriteErrorFor(path, FileErrorKind::DiskFull));
        staged_ = staged_ - file.stagedSize + size;
        file.stagedSize = size;
        PlannedFile& planned = plan_.files[file.planIndex];
        planned.kind = kind;
        planned.newSize = size;
    }

    void LooseFile(PlannedRecord& planned)
    {
        planned.action = PlanAction::Copy;
        const int32_t index = pack_.FindEntry(planned.name);
        if (index < 0)
            FailBox("error #1\nFile no found in files.data!!!");
        const BigEntry& entry = pack_.GetEntry(index);
        RefuseUnsafe(planned, planned.target + entry.name);
        planned.entryName = entry.name;
        planned.packIndex = index;
        planned.size = entry.size;
        planned.path = game_ + planned.target + entry.name;
        // Folders are never created: a missing one fails the write.
        const std::string folder = FolderOf(planned.path);
        if (!folder.empty() && !os::FolderExists(folder))
            FailFile(os::WriteErrorFor(planned.path, FileErrorKind::NotFound));
        SimFile& file = File(planned.path);
        Write(planned.path, file, PlannedFileKind::LooseFile, entry.size);
        file.content = Content::PackEntry;
        file.packIndex = index;
        file.entries.clear();
    }

    void ArchiveRecord(PlannedRecord& planned, uint8_t operation)
    {
        if (operation > 1) {
            planned.action = PlanAction::Skip;
            return;
        }
        planned.action = operation == 0 ? PlanAction::Add : PlanAction::Replace;
        RefuseUnsafe(planned, planned.target);
        planned.path = game_ + planned.target;
        if (open_ && openTarget_ != planned.target)
            planned.writeBackBefore = WriteBack();
        if (!open_) {
            Open(planned.path);
            openTarget_ = planned.target;
            openPath_ = planned.path;
            planned.opensArchive = true;
        }
        const int32_t packIndex = pack_.FindEntry(planned.name);
        if (operation == 0) {
            if (packIndex < 0)
                FailBox(planned.path + "\nOperation: add" + planned.name, pack_.Path());
            planned.packIndex = packIndex;
            planned.size = pack_.GetEntry(packIndex).size;
            entries_.push_back({planned.name, planned.size});
            return;
        }
        if (packIndex < 0)
            FailBox(planned.path + "\nOperation: replace\n\t\t\t\t\t\t\tfile not exists in files.data\n" +
                    planned.name);
        const BigEntry& source = pack_.GetEntry(packIndex);
        auto found = std::find_if(entries_.begin(), entries_.end(), [&](const SimEntry& e) {
            return os::NamesEqualNoCase(e.name, source.name);
        });
        if (found == entries_.end())
            FailBox(planned.path + "\n" + planned.name, planned.path);
        planned.packIndex = packIndex;
        planned.entryName = source.name;
        planned.size = source.size;
        planned.replacedSize = found->size;
        found->name = source.name;
        found->size = source.size;
    }

    // The directory the run would find at `path`: what an earlier record
    // left there, or the file on disk.
    std::vector<SimEntry> DirectoryAt(const std::string& path)
    {
        SimFile& file = File(path);
        switch (file.content) {
        case Content::Directory: return file.entries;
        case Content::PackEntry: return DirectoryOfBytes(pack_.GetEntry(file.packIndex).data, path);
        case Content::Blob: throw FormatError(path, "Bad ID");
        case Content::Original: break;
        }
        if (!plan_.files[file.planIndex].existed)
            throw FileError(path, "not found", FileErrorKind::NotFound);
        return DirectoryOfFile(path);
    }

    void Open(const std::string& path)
    {
        try {
            entries_ = DirectoryAt(path);
        } catch (const FileError&) {
            FailBox("error opening big!!!");
        }
        open_ = true;
    }

    bool WriteBack()
    {
        SimFile& archive = File(openPath_);
        Write(openPath_, archive, PlannedFileKind::Archive, ArchiveSize(entries_));
        archive.content = Content::Directory;
        archive.entries = entries_;
        const std::string header = HeaderFilePath(openPath_);
        SimFile& headerFile = File(header);
        Write(header, headerFile, PlannedFileKind::HeaderFile, 16 + 8 * uint64_t(entries_.size()));
        headerFile.content = Content::Blob;
        open_ = false;
        openTarget_.clear();
        entries_.clear();
        return true;
    }

    // The index over the numbered archives as the records leave them: the
    // rebuild's own checks (every archive's count first, then each
    // directory), so a damaged archive is named before anything changes.
    void Index()
    {
        const std::string dataFolder = game_ + "data\\";
        const std::string indexPath = dataFolder + "fifa.fat";
        uint64_t total = 0;
        try {
            std::vector<std::pair<std::string, SimFile*>> present;
            for (int n = kFirstIndexedArchive; n <= kLastIndexedArchive; ++n) {
                const std::string path = IndexedArchivePath(dataFolder, n);
                const auto found = files_.find(FileKey(path));
                SimFile* sim = found == files_.end() ? nullptr : &found->second;
                const bool inPlay = sim && sim->content != Content::Original;
                if (!inPlay && !os::FileExists(path))
                    continue;
                present.emplace_back(path, sim);
                if (!inPlay && os::FileSize(path) < 12)
                    ReadBigDirectory(path);  // says what is wrong, in the reader's words
            }
            for (const auto& [path, sim] : present) {
                if (sim && sim->content == Content::Directory)
                    total += sim->entries.size();
                else if (sim && sim->content == Content::PackEntry)
                    total += DirectoryOfBytes(pack_.GetEntry(sim->packIndex).data, path).size();
                else if (sim && sim->content == Content::Blob)
                    throw FormatError(path, "Bad ID");
                else
                    total += ReadBigDirectory(path).entries.size();
            }
        } catch (const FileError& e) {
            FailFile(e);
        }
        if (!os::FolderExists(dataFolder))
            FailFile(os::WriteErrorFor(indexPath, FileErrorKind::NotFound));
        SimFile& index = File(indexPath);
        Write(indexPath, index, PlannedFileKind::Index, kIndexEmptySize + kIndexRecordSize * total);
        index.content = Content::Blob;
        // The index is written last, whatever wrote its name before.
        const size_t at = index.planIndex;
        if (at + 1 != plan_.files.size()) {
            PlannedFile moved = plan_.files[at];
            plan_.files.erase(plan_.files.begin() + static_cast<std::ptrdiff_t>(at));
            plan_.files.push_back(moved);
            for (auto& [key, sim] : files_)
                if (sim.planIndex > at)
                    --sim.planIndex;
            index.planIndex = plan_.files.size() - 1;
        }
    }

    const std::string& game_;
    const BigArchive& pack_;
    InstallPlan& plan_;
    std::map<std::string, SimFile> files_;
    size_t record_ = 0;
    uint64_t free_ = 0;
    uint64_t staged_ = 0;
    bool open_ = false;
    std::string openTarget_, openPath_;
    std::vector<SimEntry> entries_;
};

InstallPlan FailedBeforeProgress(const std::string& gameFolder, const std::string& text)
{
    InstallPlan plan;
    plan.gameFolder = gameFolder;
    PlanFailure failure;
    failure.text = text;
    failure.beforeProgress = true;
    plan.failure = failure;
    return plan;
}

}  // namespace

const char* PlanActionName(PlanAction action)
{
    switch (action) {
    case PlanAction::Copy: return "copy";
    case PlanAction::Add: return "add";
    case PlanAction::Replace: return "replace";
    case PlanAction::Skip: return "skip";
    }
    return "?";
}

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

std::string FileKey(const std::string& path)
{
    std::string key;
    try {
        key = os::HostPath(path);
    } catch (const FileError&) {
        key = path;
    }
#ifndef _WIN32
    // An existing file is the one the host path resolved to; a file still to
    // be created is named as Windows would match it.
    struct Probe {
        static bool Exists(const std::string& p)
        {
            try {
                return os::FileExists(p);
            } catch (const FileError&) {
                return false;
            }
        }
    };
    if (Probe::Exists(path))
        return key;
#endif
    for (char& c : key) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

InstallPlan PlanRecords(const std::string& gameFolder, const BigArchive& pack, const InstallRecordList& records)
{
    InstallPlan plan;
    Planner planner(gameFolder, pack, plan);
    try {
        planner.Walk(records);
    } catch (const Stop& stop) {
        plan.failure = stop.failure;
    }
    return plan;
}

InstallPlan PlanInstall(const InstallRequest& request)
{
    if (request.gameFolder.empty())
        return FailedBeforeProgress(request.gameFolder, "error! fifa not found!!");
    std::optional<BigArchive> pack;
    try {
        pack.emplace(BigArchive::Open(request.packPath));
    } catch (...) {
        return FailedBeforeProgress(request.gameFolder, "error #0");
    }
    const int32_t scriptIndex = pack->FindEntry(kPackScriptName);
    if (scriptIndex < 0)
        return FailedBeforeProgress(request.gameFolder, "error #1");
    InstallRecordList records;
    const BigEntry& script = pack->GetEntry(scriptIndex);
    LoadInstallScript(script.data.data(), script.data.size(), records);
    return PlanRecords(request.gameFolder, *pack, records);
}
