/*
 * Writes, checks and gives back the copies kept of files an install replaced. A copy is either the
 * whole old file or a delta against the archive the install wrote, and the suffix of its backup
 * name alone tells which. A delta therefore needs that written archive as its base to be rebuilt,
 * while a whole copy stands by itself.
 */
#include "history/KeptCopy.h"

#include <algorithm>

#include "history/ArchiveDelta.h"
#include "history/FileHash.h"
#include "install/GamePath.h"
#include "os/File.h"

namespace {

// The game's one file key: a kept copy is found in any spelling the view,
// staging and owners take for the same file.
bool IsOneOf(const std::string& name, const std::vector<std::string>& names)
{
    const std::string key = GameFileKey(name);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& listed) { return GameFileKey(listed) == key; });
}

}  // namespace

bool KeptAsDelta(const JournalFile& file) { return IsArchiveDeltaName(file.backup); }

std::string WholeKeptName(const JournalFile& file)
{
    if (!KeptAsDelta(file))
        return file.backup;
    // sizeof counts the closing zero of the suffix array, hence the minus one: a suffix of 6
    // characters has size 7. This holds only while the suffix is declared as an array, not a
    // pointer.
    return file.backup.substr(0, file.backup.size() - (sizeof kArchiveDeltaSuffix - 1));
}

// Returns an empty text when no fault is found, otherwise words that follow "the kept copy".
// `folder` must end in its separator, as the name is simply appended, and `regularFiles` holds
// names relative to it.
std::string KeptCopyFault(const std::string& folder, const JournalFile& file,
                          const std::vector<std::string>& regularFiles)
{
    const std::string kept = folder + file.backup;
    if (!os::FileExists(kept))
        return "is missing";
    if (!IsOneOf(file.backup, regularFiles))
        return "is not a file";
    try {
        if (KeptAsDelta(file)) {
            const ArchiveDelta delta = ReadArchiveDelta(kept);
            if (delta.oldSize != file.oldSize)
                return "keeps an archive of " + std::to_string(delta.oldSize) + " bytes, not the " +
                       std::to_string(file.oldSize) + " it was kept with";
            if (!file.oldHash.empty() && delta.oldHash != file.oldHash)
                return "is not the file that was kept";
            // The base in the game is not read here, only the hash the delta records for it; a
            // changed base shows when the file is rebuilt.
            if (!file.hash.empty() && delta.baseHash != file.hash)
                return "was kept over another archive than the one the install wrote";
            return {};
        }
        const uint64_t size = os::FileSize(kept);
        if (size != file.oldSize)
            return "holds " + std::to_string(size) + " bytes, not the " + std::to_string(file.oldSize) +
                   " it was kept with";
        // Hashing comes after the size check, so a copy of the wrong length is refused without it.
        // A journal without an old hash is checked by size alone.
        if (!file.oldHash.empty() && HashFile(kept) != file.oldHash)
            return "is not the file that was kept";
    } catch (const FormatError& e) {
        return e.Cause();
    } catch (const FileError& e) {
        return "cannot be read: " + e.Cause();
    }
    return {};
}

// `base` matters only for a delta. For a whole copy `out` may be a link to it, so writing into
// `out` in place could change the kept copy too.
void ProduceKeptFile(const std::string& folder, const JournalFile& file, const std::string& base,
                     const std::string& out)
{
    if (KeptAsDelta(file))
        RebuildArchive(base, folder + file.backup, out);
    else
        os::LinkOrCopyFile(folder + file.backup, out);
}

std::string KeptCopyRebuildFault(const FormatError& refusal, const std::string& kept)
{
    // The paths are compared as plain text, so `kept` must be spelt just as it was given to the
    // rebuild; otherwise a damaged delta is blamed on the game's archive.
    if (refusal.Path() == kept)
        return refusal.Cause();
    return "cannot give it back: the archive in the game " + refusal.Cause();
}

bool KeptAsDeltaKind(PlannedFileKind kind) { return kind == PlannedFileKind::Archive || kind == PlannedFileKind::Index; }

std::string WriteKeptDelta(PlannedFileKind kind, const std::string& oldFile, const std::string& newFile,
                           const std::string& newHash, const std::string& deltaPath)
{
    // Every kind but Index takes the archive path, so ask KeptAsDeltaKind before coming here.
    if (kind == PlannedFileKind::Index)
        return WriteIndexDelta(oldFile, newFile, newHash, deltaPath);
    return WriteArchiveDelta(oldFile, newFile, newHash, deltaPath);
}

std::string KeepDelta(PlannedFileKind kind, const std::string& oldFile, const std::string& newFile,
                      const std::string& newHash, const std::string& folder, const std::string& deltaName)
{
    // A FileError ends as an empty result, so the caller must test for that before recording the
    // delta.
    try {
        return WriteKeptDelta(kind, oldFile, newFile, newHash, folder + deltaName);
    } catch (const FileError&) {
        // A delta written whole but not named by the journal is removed
        // with the folder; nothing reads it.
        return {};
    }
}
