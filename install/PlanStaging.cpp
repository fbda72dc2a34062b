#include "install/PlanStaging.h"

#include "gameindex/FileIndex.h"
#include "install/GamePath.h"
#include "install/GameView.h"
#include "install/InstallBoxes.h"
#include "os/File.h"
#include "os/NameCompare.h"

PlanStaging::PlanStaging(const InstallPlan& plan, std::string packPath, std::string folder, std::string prefix,
                         const GameView* view, InstallUi* ui)
    : plan_(plan), packPath_(std::move(packPath)), folder_(std::move(folder)), prefix_(std::move(prefix)),
      view_(view), ui_(ui), staged_(plan.files.size())
{
}

std::string PlanStaging::NameFor(size_t file, const char* extension) const
{
    return prefix_ + "f" + std::to_string(file) + extension;
}

std::optional<std::string> PlanStaging::GameSource(const std::string& path) const
{
    return view_ ? view_->Source(path) : std::optional<std::string>(path);
}

void PlanStaging::Stage(const BigReader& pack)
{
    for (const PlannedRecord& planned : plan_.records) {
        if (ui_)
            ui_->StepProgress();
        if (planned.writeBackBefore)
            WriteBack();
        if (planned.opensArchive)
            OpenArchive(planned);
        switch (planned.kind) {
        case RecordKind::Copy: StageLooseFile(pack, planned); break;
        case RecordKind::Add:
        case RecordKind::Replace: ApplyToArchive(pack, planned); break;
        case RecordKind::None: break;
        case RecordKind::Delete:
        case RecordKind::Rename: EditArchive(planned); break;
        }
        if (planned.writeBackAfter)
            WriteBack();
    }
}

void PlanStaging::StageIndex(IndexRecordCache* cache, const IndexProgress& progress)
{
    const size_t indexFile = plan_.files.size() - 1;
    const std::string& indexPath = plan_.files[indexFile].path;
    const std::string dataFolder = DataFolderOf(plan_.gameFolder);
    // Each numbered archive as this install leaves it, or as the view has it.
    const auto folded = [](const std::string& relative) { return GameFileKey(relative); };
    const auto archiveAt = [&](int number) -> std::string {
        const std::string path = IndexedArchivePath(dataFolder, number);
        const std::string key = folded(path.substr(plan_.gameFolder.size()));
        for (size_t i = 0; i < indexFile; ++i)
            if (!staged_[i].empty() && folded(plan_.files[i].relative) == key)
                return folder_ + staged_[i];
        return GameSource(path).value_or(std::string());
    };
    std::vector<uint8_t> index;
    try {
        index = BuildFileIndexOf(archiveAt, IndexReadMode::Streamed, cache, 0, progress);
    } catch (const FileError& e) {
        throw InstallStop{FailureOf(e)};
    } catch (const std::bad_alloc&) {
        throw FileStop(indexPath, "not enough memory");
    }
    const std::string name = NameFor(indexFile, ".big");
    try {
        os::WriteWholeFile(index.data(), index.size(), folder_ + name);
    } catch (const FileError& e) {
        throw FileStop(indexPath, e.Cause());
    }
    staged_[indexFile] = name;
}

// A failure to read the pack is a file error naming the pack; one to write
// names the game's file the bytes are for.
void PlanStaging::StageLooseFile(const BigReader& pack, const PlannedRecord& planned)
{
    const std::string name = NameFor(planned.file, ".big");
    try {
        pack.WriteEntryTo(planned.packIndex, folder_ + name);
    } catch (const FileError& e) {
        if (e.Path() == pack.Path())
            throw;
        throw FileStop(planned.path, e.Cause());
    }
    staged_[planned.file] = name;
}

// The archive as the game holds it, or as an earlier record of this
// install left it.
void PlanStaging::OpenArchive(const PlannedRecord& planned)
{
    openFile_ = planned.file;
    const std::string& path = plan_.files[openFile_].path;
    const std::optional<std::string> source =
        staged_[openFile_].empty() ? GameSource(path) : std::optional<std::string>(folder_ + staged_[openFile_]);
    try {
        if (!source)
            throw FileError(path, "not found", FileErrorKind::NotFound);
        open_.emplace(StreamedBigArchive::Open(*source));
    } catch (const std::exception&) {
        // A FileError of the open or of the directory's read, or a directory
        // too large to hold (bad_alloc, length_error): the run's own stop.
        throw InstallStop{boxes::ArchiveUnopenable()};
    }
}

void PlanStaging::ApplyToArchive(const BigReader& pack, const PlannedRecord& planned)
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
        throw InstallStop{boxes::EntryNotInArchive(planned.path, planned.name)};
    if (packFile)
        open_->ReplaceEntryFrom(index, source.name, *packFile, at, source.size);
    else
        open_->ReplaceEntry(index, source.name, pack.Read(planned.packIndex));
}

void PlanStaging::EditArchive(const PlannedRecord& planned)
{
    // The plan found the entry (and the new name free); the archive changed
    // since if not.
    const int32_t index = open_->FindEntry(planned.name);
    if (index < 0)
        throw InstallStop{boxes::EntryNotInArchive(planned.path, planned.name)};
    if (planned.kind == RecordKind::Delete) {
        open_->DeleteEntry(index);
        return;
    }
    const int32_t taken = open_->FindEntry(planned.newName);
    if (taken >= 0 && taken != index)
        throw InstallStop{boxes::EntryNameTaken(planned.path, planned.newName)};
    open_->RenameEntry(index, planned.newName);
}

// The open archive and its header file, written into the folder.
void PlanStaging::WriteBack()
{
    const PlannedFile& archive = plan_.files[openFile_];
    const PlannedFile& header = plan_.files[archive.headerFile];
    const std::string name = NameFor(openFile_, ".big");
    // Only the directory and the pack's entries are in memory: the
    // entries left as they were stream from the file the archive was
    // opened from into the staged one, laid out as BigArchive lays them.
    // A read error of that file surfaces here, as a file error naming
    // the archive, where reading it whole would have met it on opening.
    StreamedBigArchive out = std::move(*open_);
    open_.reset();
    out.SetPath(folder_ + name);
    // Mend: a failed write ends the run in the file-error box; it is
    // never followed by "Setup complete". Whichever file failed (the
    // staged one, or the version it streams from), it is a version of
    // the game's archive, and the box names that.
    if (!out.Write()) {
        // The pack's bytes stream in here too: a pack that cannot be
        // read is named as the pack.
        if (out.LastError()->Path() == packPath_)
            throw InstallStop{FailureOf(*out.LastError())};
        throw FileStop(archive.path, out.LastError()->Cause());
    }
    staged_[openFile_] = name;
    if (!out.WriteHeaderFile())
        throw FileStop(header.path, out.LastError()->Cause());
    staged_[archive.headerFile] = NameFor(openFile_, ".bh");
}
