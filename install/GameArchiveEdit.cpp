#include "install/GameArchiveEdit.h"

#include <optional>
#include <stdexcept>

#include "history/BackupLayout.h"
#include "packfile/PackWriter.h"
#include "os/File.h"
#include "os/NameCompare.h"

namespace {

// A name in the backup folder that nothing stands at. The pack is written
// before the install takes the game's lock, so two edits of one game at
// once must never choose the same name: a counter would give both the
// first free one, and the second's pack would replace the first's under
// its install. Random letters give each its own.
std::string FreshPackPath(const std::string& backups)
{
    for (;;) {
        const std::string path = backups + "edit-" + os::RandomLetters(10, backups) + ".pack";
        if (!os::FileExists(path) && !os::IsSymbolicLink(path))
            return path;
    }
}

// The pack: its script (the adds and replaces), each entry's bytes,
// streamed from its file as the pack is written, and its identity (the
// title), laid out by the one pack writer.
void WriteEditPack(const GameArchiveEdit& edit, const std::string& path)
{
    std::vector<ScriptLine> lines;
    if (edit.kind == RecordKind::Add || edit.kind == RecordKind::Replace)
        for (const GameArchiveEdit::Entry& entry : edit.entries)
            lines.push_back({edit.kind, entry.name, edit.archive});
    std::optional<PackWriter> pack;
    try {
        pack.emplace(path, lines, PackIdentity{CleanIdentityText(edit.title), "", ""});
    } catch (const std::length_error&) {
        throw FileError(edit.gameFolder + edit.archive,
                        "an entry name or the archive's path is longer than an install record holds (199 bytes)");
    }
    for (const GameArchiveEdit::Entry& entry : edit.entries) {
        if (entry.file.empty())
            pack->Add(entry.name, entry.bytes);
        else
            pack->AddFile(entry.name, entry.file);
    }
    pack->Write();
}

void RemoveQuietly(const std::string& packPath, const std::string& backups, bool removeFolder)
{
    try {
        if (!packPath.empty() && os::FileExists(packPath))
            os::RemoveFile(packPath);
        if (removeFolder && os::FolderExists(backups) && os::ListFolder(backups).empty())
            os::RemoveFolder(backups);
    } catch (const FileError&) {
        // A pack left behind harms nothing: no install reads it.
    }
}

}  // namespace

InstallOutcome RunGameArchiveEdit(const GameArchiveEdit& edit, InstallUi& ui, InstallRunReport* report)
{
    const std::string backups = BackupFolder(edit.gameFolder);
    bool madeFolder = false;
    std::string packPath;
    try {
        if (os::IsSymbolicLink(backups.substr(0, backups.size() - 1)))
            throw FileError(backups, "is a symbolic link, not the folder the install keeps its files in");
        if (!os::FolderExists(backups)) {
            os::CreateFolder(backups);
            madeFolder = true;
        }
        packPath = FreshPackPath(backups);
        WriteEditPack(edit, packPath);
    } catch (const FileError& e) {
        RemoveQuietly(packPath, backups, madeFolder);
        ui.Show(FailureOf(e));
        return InstallOutcome::Failed;
    }
    InstallRequest request;
    request.gameFolder = edit.gameFolder;
    request.packPath = packPath;
    request.edits = edit.edits;
    InstallRecordList records;
    const InstallOutcome outcome = RunInstall(request, records, ui, report);
    RemoveQuietly(packPath, backups, madeFolder);
    return outcome;
}
