#include "history/BackupLayout.h"

#include <algorithm>
#include <cstdio>

#include "os/File.h"
#include "os/NameCompare.h"
#include "os/PathText.h"
#include "packfile/PackIdentity.h"

namespace {

// What lies under `folder` (relative names, with backslashes): its files of
// any kind in `files`, its folders in `folders`, each before the one that
// holds it.
void ListEverythingUnder(const std::string& folder, const std::string& prefix, std::vector<std::string>& files,
                         std::vector<std::string>& folders)
{
    std::vector<std::string> names = os::ListFolder(folder + prefix);
    std::sort(names.begin(), names.end());  // the same steps in the same order, every time
    for (const std::string& name : names) {
        const std::string relative = prefix + name;
        if (os::FolderExists(folder + relative)) {
            ListEverythingUnder(folder, relative + "\\", files, folders);
            folders.push_back(relative);
        } else {
            files.push_back(relative);
        }
    }
}

}  // namespace

const char kDamagedByLink[] =
    "is a symbolic link where bigpatch keeps its own folder: the backup folder is damaged, "
    "and nothing is moved or removed through it";

std::string BackupFolder(const std::string& gameFolder) { return gameFolder + kBackupFolderName; }

std::string InstallFolder(const std::string& gameFolder, int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "%04d\\", number);
    return BackupFolder(gameFolder) + name;
}

std::string InstallFolder(const std::string& gameFolder, const Journal& journal)
{
    return BackupFolder(gameFolder) + InstallFolderName(journal) + "\\";
}

std::string InstallFolderName(const Journal& journal)
{
    if (!journal.folderName.empty())
        return journal.folderName;
    char name[16];
    std::snprintf(name, sizeof name, "%04d", journal.number);
    return name;
}

std::string InstallNamedText(const Journal& journal)
{
    const std::string identity = DescribePackIdentity(journal.identity, false);
    const std::string pack = !identity.empty() ? identity : os::ShownText(os::PathInMessage(journal.pack));
    return "install " + InstallFolderName(journal) + (pack.empty() ? "" : " (" + pack + ")");
}

std::string SamePackText(const Journal& earlier, const std::string& named)
{
    std::string text = named + " is this pack, byte for byte";
    if (earlier.state == JournalState::Disabled)
        text += ", disabled (bigpatch enable " + std::to_string(earlier.number) + " installs it again)";
    return text;
}

int InstallNumberOf(const std::string& name)
{
    constexpr size_t kMostDigits = 9;  // kLargestInstallNumber's
    if (name.empty() || name.size() > kMostDigits ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(name);
}

namespace {

// The files in `folder` but its journal removed; the folders they were in
// (innermost first, as listed), for the caller to remove once it has seen
// to the journal. Whether the journal was there. `alsoKeep`, when given,
// stays too.
bool RemoveFilesButTheJournal(const std::string& folder, std::vector<std::string>& folders,
                              const std::string& alsoKeep = {})
{
    std::vector<std::string> files;
    ListEverythingUnder(folder, "", files, folders);
    std::sort(files.begin(), files.end());
    bool hadJournal = false;
    for (const std::string& name : files)
        if (name == kJournalFileName)
            hadJournal = true;
        else if (alsoKeep.empty() || name != alsoKeep)
            os::RemoveFile(folder + name);
    return hadJournal;
}

}  // namespace

void RemoveInstallFolder(const std::string& folder)
{
    if (!os::FolderExists(folder))
        return;
    std::vector<std::string> folders;
    if (RemoveFilesButTheJournal(folder, folders)) {
        os::RemoveFile(folder + kJournalFileName);
        os::FlushFolderHolding(folder + kJournalFileName);
    }
    for (const std::string& sub : folders)
        os::RemoveFolder(folder + sub);
    os::RemoveFolder(folder);
}

void RemoveRestoreData(const std::string& folder, const std::string& alsoKeep)
{
    if (!os::FolderExists(folder))
        return;
    std::vector<std::string> folders;
    RemoveFilesButTheJournal(folder, folders, alsoKeep);
    for (const std::string& sub : folders)
        if (alsoKeep.empty() || alsoKeep.rfind(sub + "\\", 0) != 0)
            os::RemoveFolder(folder + sub);
    os::FlushFolder(folder);
}

void RemoveBackupFolderIfEmpty(const std::string& gameFolder)
{
    const std::string backups = BackupFolder(gameFolder);
    try {
        if (os::FolderExists(backups) && os::ListFolder(backups).empty())
            os::RemoveFolder(backups);
    } catch (const FileError&) {
    }
}

void RefuseLinksIn(const std::string& folder, const Journal& journal)
{
    if (os::IsSymbolicLink(folder))
        throw FileError(folder, std::string(kDamagedByLink));
    if (!os::FolderExists(folder))
        return;
    // One walk tells every link (new\ and old\ among them) without a look
    // at each file: every command reads every install's folder so.
    const std::vector<os::TreeEntry> entries = os::WalkTree(folder);
    if (std::any_of(entries.begin(), entries.end(),
                    [](const os::TreeEntry& e) { return e.kind == os::TreeEntryKind::Unspellable || e.name.empty(); }))
        os::ListFilesUnder(folder);  // fails naming the folder, as a listing of it does
    for (const os::TreeEntry& entry : entries) {
        if (entry.kind != os::TreeEntryKind::Link)
            continue;
        const std::string& name = entry.name;
        bool kept = false;
        for (const JournalFile& f : journal.files)
            kept = kept || (f.existed && !f.backup.empty() && GameFileKey(f.backup) == GameFileKey(name));
        if (!kept)
            throw FileError(folder + name, std::string(kDamagedByLink));
    }
}
