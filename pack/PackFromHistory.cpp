/*
 * Rebuilds a pack's manifest and source files from what a range of recorded installs wrote, taking
 * the bytes from the game as it stands now. The journals say which loose files and archive entries
 * to look at; each one still there becomes a draft line and a source held in memory, while those
 * gone, the clashing names and the deletes and renames go into `leftOut` with a reason. The target
 * folder is written only after the whole range has been read, so a failure up to then leaves it
 * untouched. The manifest text, with `leftOut` in its heading, goes last.
 */
#include "pack/PackFromHistory.h"

#include <map>
#include <optional>
#include <stdexcept>

#include "archive/BigReader.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "install/PathSafety.h"
#include "os/File.h"
#include "os/NameCompare.h"
#include "os/PathText.h"
#include "pack/PackFromFolder.h"

namespace {

// A name of the core's (ANSI, backslashes) as a source path of the manifest
// (host text, "/").
std::string SourcePathOf(const std::string& ansi)
{
    std::string path = os::ShownText(ansi);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// A path without a backslash is returned whole, so a loose file directly in the game folder keeps
// its full name.
std::string BaseName(const std::string& path)
{
    const size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string InstallName(const Journal& j) { return "install " + InstallFolderName(j); }

// The entry as the game holds it now: the first of its name, or the last
// for an add that made a second one.
std::optional<std::vector<uint8_t>> EntryNow(const BigReader& archive, const std::string& name, bool second)
{
    // With entries of one name at 3, 7 and 9, the result is 3, or 9 when `second` is set. An empty
    // optional means the name is gone, which the caller reports and does not treat as a failure.
    int32_t found = archive.FindEntry(name);
    if (found < 0)
        return std::nullopt;
    if (second)
        for (int32_t i = found + 1; i < archive.EntryCount(); ++i)
            if (os::NamesEqualNoCase(archive.Entry(i).name, name))
                found = i;
    return archive.Read(found);
}

}  // namespace

HistoryPackResult WritePackFromHistory(const InstallHistory& history, int first, int last, const std::string& folder,
                                       const std::string& shownGame)
{
    const std::string& gameFolder = history.GameFolder();
    // Whose writes the game holds: a pruned install's files are still its own.
    const std::vector<Journal> journals = history.Counting(HistoryQuestion::Owners);
    // Points into `journals`, which is const and outlives every use below, so the pointers stay
    // valid.
    std::vector<const Journal*> chosen;
    std::string recorded;
    for (const Journal& j : journals) {
        recorded += (recorded.empty() ? "" : ", ") + InstallFolderName(j);
        if (j.number >= first && j.number <= last)
            chosen.push_back(&j);
    }
    const auto isRecorded = [&](int number) {
        for (const Journal* j : chosen)
            if (j->number == number)
                return true;
        return false;
    };
    // Only the two ends must be recorded; numbers missing between them are passed over. With 2, 4
    // and 5 recorded, 2 to 5 takes all three, while 2 to 6 throws and names 6.
    if (!isRecorded(first) || !isRecorded(last))
        throw std::runtime_error("install " + std::to_string(isRecorded(first) ? last : first) +
                                 " is no finished install recorded in the game" +
                                 (recorded.empty() ? std::string(" (none is)") : "; the recorded ones are " + recorded));
    // A folder that does not exist yet or is empty passes, so no older file can mix with the new
    // sources.
    if (os::FolderExists(folder) && !os::ListFolder(folder).empty())
        throw std::runtime_error(os::ShownText(folder) + " is not empty: pack init --from-history writes a new folder");

    HistoryPackResult result;
    PackDraft draft;
    struct Source {
        std::string path;  // under `folder`, as the file layer takes it
        std::vector<uint8_t> bytes;
    };
    std::vector<Source> sources;
    std::map<std::string, std::vector<uint8_t>> bytesOfName;  // the pack holds each name once
    std::map<std::string, BigReader> archives;
    // Opens each archive once for the whole range, keyed without regard to case. The returned
    // reference survives later calls, since inserting into a std::map moves no element.
    const auto archiveNow = [&](const std::string& relative) -> const BigReader& {
        auto found = archives.find(os::NameFoldKey(relative));
        if (found == archives.end())
            found = archives.emplace(os::NameFoldKey(relative), BigReader::Open(gameFolder + relative)).first;
        return found->second;
    };
    for (const Journal* j : chosen) {
        // Edits cannot become manifest lines, so they are only reported; a range holding nothing
        // else ends in the throw below.
        for (const ArchiveEdit& edit : j->edits)
            result.leftOut.push_back(
                std::string("the ") + (edit.kind == RecordKind::Delete ? "delete" : "rename") + " of " +
                os::ShownText(edit.entry) + (edit.kind == RecordKind::Rename ? " to " + os::ShownText(edit.newName) : "") +
                " in " + os::ShownText(edit.archive) + " (" + InstallName(*j) +
                "): a pack holds no delete or rename; make it again after installing (bigpatch big " +
                (edit.kind == RecordKind::Delete ? "delete" : "rename") + ")");
        for (const JournalWrite& w : j->writes) {
            if (w.kind != RecordKind::Copy && w.kind != RecordKind::Add && w.kind != RecordKind::Replace)
                continue;  // an edit's own, named above
            // `file` is an index into this journal's own `files`; one past the end names no path,
            // so the write is passed over.
            if (w.file >= j->files.size())
                continue;
            const std::string& relative = j->files[w.file].relative;
            DraftLine line;
            line.kind = w.kind;
            std::vector<uint8_t> bytes;
            std::string sourceName;
            if (w.kind == RecordKind::Copy) {
                const std::string path = gameFolder + relative;
                if (!os::FileExists(path)) {
                    result.leftOut.push_back(os::ShownText(relative) + " (" + InstallName(*j) +
                                             "): no longer in the game");
                    continue;
                }
                line.name = BaseName(relative);
                // "data\cars\a.fsh" splits into name "a.fsh" and target "data\cars\"; the target
                // keeps its closing backslash, and is empty for a file in the game folder itself.
                line.target = relative.substr(0, relative.size() - line.name.size());
                bytes = os::ReadWholeFile(path);
                sourceName = "game\\" + relative;
            } else {
                std::optional<std::vector<uint8_t>> now = EntryNow(archiveNow(relative), w.entry, w.second);
                if (!now) {
                    result.leftOut.push_back(os::ShownText(w.entry) + " in " + os::ShownText(relative) + " (" +
                                             InstallName(*j) + "): no longer in the archive");
                    continue;
                }
                line.name = w.entry;
                line.target = relative;
                // These are the stored bytes: a RefPack entry stays a RefPack stream, so
                // `compress` stays false for the line.
                bytes = std::move(*now);
                // The archive's own name becomes a folder: entry "a\b.fsh" of "data\cars.big"
                // gives "cars.big\a\b.fsh", and the manifest names it "files/cars.big/a/b.fsh".
                sourceName = BaseName(relative) + "\\" + w.entry;
            }
            if (!PathRefusal(sourceName).empty())
                continue;  // no install wrote such a name: the plan refuses it
            // The key is the line's name without its target, so "a.fsh" copied to two folders with
            // different bytes keeps only the first. Equal bytes pass and get a line of their own.
            // `bytes` is copied here because it is compared next and moved into `sources`
            // afterwards.
            const auto [held, fresh] = bytesOfName.emplace(os::NameFoldKey(line.name), bytes);
            if (!fresh && held->second != bytes) {
                result.leftOut.push_back(os::ShownText(line.name) + " for " + os::ShownText(line.target) + " (" +
                                         InstallName(*j) + "): the pack holds each name once, and an earlier line "
                                         "gives other bytes for it");
                continue;
            }
            line.source = "files/" + SourcePathOf(sourceName);
            (w.kind == RecordKind::Copy ? result.copies : w.kind == RecordKind::Add ? result.adds : result.replaces)++;
            // The same file as `line.source`, but spelled for the file layer: backslashes, and
            // under `folder`, where the manifest's path is relative to the manifest.
            sources.push_back({folder + "\\files\\" + sourceName, std::move(bytes)});
            draft.lines.push_back(std::move(line));
        }
    }
    // Must stay ahead of the writes: it keeps an empty result from leaving a folder behind, and
    // guarantees at least one source below.
    if (draft.lines.empty())
        throw std::runtime_error("installs " + std::to_string(first) + " to " + std::to_string(last) +
                                 " wrote nothing that is still in the game");

    for (const Source& s : sources) {
        // Also creates `folder` itself on the way, which the manifest's write relies on.
        os::CreateFolders(s.path.substr(0, s.path.find_last_of("\\/")));
        os::WriteWholeFile(s.bytes.data(), s.bytes.size(), s.path);
    }
    std::vector<std::string> heading = {"made by bigpatch pack init --from-history " + std::to_string(first) + "-" +
                                            std::to_string(last) + " from the game in " + shownGame,
                                        "the files and entries those installs wrote, as the game holds them now"};
    for (const std::string& left : result.leftOut)
        heading.push_back("left out: " + left);
    const std::string text = ManifestTextOf(draft, heading);
    os::WriteWholeFile(text.data(), text.size(), folder + "\\manifest.txt");
    return result;
}
