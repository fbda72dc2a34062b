#include "install/InstallRestore.h"

#include "os/File.h"

RestoreResult RestoreLastInstall(const std::string& gameFolder, bool force)
{
    RecoverUnfinishedInstalls(gameFolder);
    RestoreResult result;
    std::vector<Journal> journals = ListJournals(gameFolder);
    const Journal* last = nullptr;
    for (const Journal& j : journals)
        if (j.state == JournalState::Done)
            last = &j;
    if (!last)
        return result;
    result.install = *last;
    for (const JournalFile& f : last->files) {
        const std::string target = gameFolder + f.relative;
        bool same = false;
        try {
            same = os::FileExists(target) && HashFile(target) == f.hash;
        } catch (const FileError&) {
            same = false;
        }
        if (!same)
            result.changed.push_back(f.relative);
    }
    if (!result.changed.empty() && !force) {
        result.status = RestoreResult::Status::ChangedSince;
        return result;
    }
    // Marked first, so that an interrupted restore is finished, not
    // mistaken for an install still in place.
    result.install.state = JournalState::Restoring;
    WriteJournal(gameFolder, result.install);
    RollBackInstall(gameFolder, result.install);
    result.status = RestoreResult::Status::Restored;
    return result;
}
