#include "history/BackupStore.h"

#include <algorithm>

#include "history/BackupLayout.h"
#include "history/JournalFormat.h"
#include "os/File.h"

std::vector<Journal> ListJournals(const std::string& gameFolder)
{
    std::vector<Journal> journals;
    const std::string backups = BackupFolder(gameFolder);
    // What the journals name is moved and removed by roll-backs: a link in
    // their place would lead them out of the game folder.
    if (os::IsSymbolicLink(backups))
        throw FileError(backups, std::string(kDamagedByLink));
    if (!os::FolderExists(backups))
        return journals;
    for (const std::string& name : os::ListFolder(backups)) {
        const int number = InstallNumberOf(name);
        if (number == 0)
            continue;
        if (os::IsSymbolicLink(backups + name))
            throw FileError(backups + name, std::string(kDamagedByLink));
        if (!os::FolderExists(backups + name))
            continue;
        std::optional<Journal> read = ReadJournalFile(backups + name + "\\" + kJournalFileName);
        const bool whole = read.has_value();
        Journal journal = whole ? std::move(*read) : Journal{};
        journal.number = number;
        journal.folderName = name;
        journal.readable = whole;
        journals.push_back(std::move(journal));
    }
    std::sort(journals.begin(), journals.end(), [](const Journal& a, const Journal& b) {
        return a.number != b.number ? a.number < b.number : a.folderName < b.folderName;
    });
    return journals;
}

void WriteJournal(const std::string& gameFolder, const Journal& journal)
{
    const std::string path = InstallFolder(gameFolder, journal) + kJournalFileName;
    if (journal.number < 1 || journal.number > kLargestInstallNumber)
        throw FileError(path, "cannot record install " + std::to_string(journal.number) +
                                  ": installs are numbered 1 to " + std::to_string(kLargestInstallNumber));
    WriteJournalFile(path, journal);
}

bool RecordedAsDone(const std::string& gameFolder, int number)
{
    try {
        for (const Journal& j : ListJournals(gameFolder))
            if (j.number == number)
                return j.state == JournalState::Done;
    } catch (const FileError&) {
    }
    return false;
}
