#include "history/InstallRestore.h"

#include <algorithm>

#include "archive/StreamedBigArchive.h"
#include "gameindex/FileIndex.h"
#include "install/GamePath.h"
#include "os/File.h"
#include "history/Recovery.h"
#include "history/FileHash.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/InstallHistory.h"
#include "history/KeptCopy.h"
#include "history/KeptFile.h"
#include "history/SwapTransaction.h"

namespace {

// A forced restore that leaves an archive as the install wrote it puts back
// the rest, the header files and the index among them, which then describe
// another archive than the one in the game: they are made again from the
// archives in place, as an install makes them.
void DescribeArchivesLeft(const std::string& gameFolder, const RestoreResult& result)
{
    bool archiveLeft = false, indexLeft = false;
    for (const UnrestorableFile& left : result.unrestorable)
        for (const JournalFile& f : result.install.files) {
            if (f.relative != left.relative)
                continue;
            // The index left as the install wrote it (changed since, its
            // kept copy cannot give it back) is made again all the same.
            if (f.kind == PlannedFileKind::Index)
                indexLeft = true;
            if (f.kind != PlannedFileKind::Archive)
                continue;
            archiveLeft = true;
            const std::string archive = gameFolder + f.relative;
            if (!os::FileExists(HeaderFilePath(archive)))
                continue;
            StreamedBigArchive opened = StreamedBigArchive::Open(archive);
            if (!opened.WriteHeaderFile())
                throw *opened.LastError();
        }
    if (archiveLeft || indexLeft)
        RebuildFileIndex(IndexPathOf(gameFolder), DataFolderOf(gameFolder));
}

}  // namespace

RestoreResult RestoreLastInstall(const std::string& gameFolder, bool force, bool dryRun, bool disable)
{
    const InstallHistory history = InstallHistory::Enter(gameFolder);
    RestoreResult result;
    const Journal* last = history.Last(HistoryQuestion::Restore);
    if (!last)
        return result;
    result.install = *last;
    const std::string folder = InstallFolder(gameFolder, *last);
    const KeptFiles kept(folder, *last);
    for (JournalFile& f : result.install.files) {
        const std::string target = gameFolder + f.relative;
        bool same = false;
        try {
            same = os::FileExists(target) && HashFile(target) == f.hash;
        } catch (const FileError&) {
            same = false;
        }
        if (!same)
            result.changed.push_back(f.relative);
        const std::unique_ptr<KeptFile> old = kept.Of(f);
        if (!old)
            continue;
        const std::string fault = old->Fault();
        if (fault.empty())
            continue;
        result.unrestorable.push_back({f.relative, old->Path(), fault});
        // Given up, in the journal too, so that an interrupted restore does
        // not put it in the game after all.
        f.backup.clear();
    }
    if ((!result.changed.empty() || !result.unrestorable.empty()) && !force) {
        result.install = *last;
        result.status = RestoreResult::Status::Refused;
        return result;
    }
    // What the roll-back below does, in its order: every kept copy back,
    // every made file removed; a file whose kept copy was given up stays.
    const auto describeSteps = [&] {
        for (auto f = result.install.files.rbegin(); f != result.install.files.rend(); ++f)
            if (!f->existed)
                result.steps.push_back({RestoreStep::Kind::Remove, f->relative});
            else if (!f->backup.empty())
                result.steps.push_back({RestoreStep::Kind::PutBack, f->relative});
    };
    if (dryRun) {
        // A delta was checked above against what it was kept over, and the
        // archive it is rebuilt from against what the install wrote: the
        // rebuild itself is left to the restore.
        describeSteps();
        result.status = RestoreResult::Status::WouldRestore;
        return result;
    }
    // Each archive kept as a delta is rebuilt whole beside it, its hash
    // checked, before anything in the game moves; the journal then names the
    // whole copies, so that an interrupted restore puts them back by rename.
    std::vector<std::string> rebuilt;
    const auto removeRebuilt = [&] {
        for (const std::string& path : rebuilt)
            try {
                os::RemoveFile(path);
            } catch (const FileError&) {
            }
    };
    for (JournalFile& f : result.install.files) {
        if (!f.existed || !KeptAsDelta(f))
            continue;
        const std::string whole = WholeKeptName(f);
        try {
            ProduceKeptFile(folder, f, gameFolder + f.relative, folder + whole);
            rebuilt.push_back(folder + whole);
            f.backup = whole;
        } catch (const FormatError& e) {
            result.unrestorable.push_back({f.relative, folder + f.backup, KeptCopyRebuildFault(e, folder + f.backup)});
            f.backup.clear();
        } catch (const FileError&) {
            removeRebuilt();
            throw;
        }
    }
    if (!result.unrestorable.empty() && !force) {
        removeRebuilt();
        result.install = *last;
        result.status = RestoreResult::Status::Refused;
        return result;
    }
    describeSteps();
    TakeBack(gameFolder, result.install, disable);
    result.install.state = JournalState::Restoring;
    result.install.disabling = disable;
    try {
        DescribeArchivesLeft(gameFolder, result);
    } catch (const FileError& e) {
        // The restore is made; what is left is for `fat rebuild --bh`.
        result.unfinished = e.Describe();
    }
    result.status = result.unrestorable.empty() ? RestoreResult::Status::Restored
                                                : RestoreResult::Status::PartlyRestored;
    return result;
}
