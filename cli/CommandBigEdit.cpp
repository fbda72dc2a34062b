// bigpatch big add | replace | delete | rename: an archive changed in place.
// The archive is rewritten whole beside itself and put in its place in one
// step (StreamedBigArchive: unchanged entries stream from the old file), and
// its header file beside it is rewritten when there is one.
//
// An archive of a game folder is changed by the install engine instead, as
// an install of its own (BigEditInGame.h): journaled, the index rebuilt,
// listed in history and undone by restore. The checks here come first
// either way, so that a missing entry or a taken name is said plainly and
// nothing is started.
#include <algorithm>
#include <memory>
#include <optional>

#include "archive/BigArchive.h"
#include "archive/EntryNamePattern.h"
#include "archive/StreamedBigArchive.h"
#include "cli/BigEditInGame.h"
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "gameindex/FileIndex.h"
#include "gameindex/RefPack.h"
#include "os/File.h"
#include "os/NameCompare.h"
#include "packfile/ReservedNames.h"

namespace cli {
namespace {

// Where the archive is read: as typed, or in the game when it was named by
// its path there.
std::string ArchivePath(const std::optional<GameArchivePlace>& place, const std::string& archiveOption)
{
    const std::string typed = FromHost(archiveOption);
    return !place || os::FileExists(typed) ? typed : place->gameFolder + place->archive;
}

// Writes the changed archive over itself, then its header file if it has one.
int WriteBack(StreamedBigArchive& archive)
{
    if (!archive.Write()) {
        Error(ToHost(archive.LastError()->Describe()));
        return kExitFailed;
    }
    if (os::FileExists(HeaderFilePath(archive.Path())) && !archive.WriteHeaderFile()) {
        Error(ToHost(archive.LastError()->Describe()));
        return kExitFailed;
    }
    return kExitOk;
}

// The one entry NAME names (a pattern is no single name); -1 after saying so.
int32_t OneEntry(const StreamedBigArchive& archive, const std::string& archiveOption, const std::string& name)
{
    const std::string ansi = SlashesAsBackslashes(NameFromHost(name));
    int32_t index = archive.FindEntry(ansi);
    if (index < 0)
        index = archive.FindEntry(NameFromHost(name));
    if (index < 0)
        Error(archiveOption + ": no entry named \"" + name + "\"");
    return index;
}

struct AddOptions {
    std::string archive, game, name;
    std::vector<std::string> files;
    bool compress = false;
};

// The files' names and bytes as entries; false after saying why not.
bool EntriesToAdd(const AddOptions& options, const StreamedBigArchive& archive, bool inGame,
                  std::vector<GameArchiveEdit::Entry>& entries)
{
    for (const std::string& file : options.files) {
        GameArchiveEdit::Entry entry;
        entry.file = FromHost(file);
        const size_t cut = file.find_last_of("\\/");
        entry.name = options.name.empty() ? NameFromHost(cut == std::string::npos ? file : file.substr(cut + 1))
                                          : SlashesAsBackslashes(NameFromHost(options.name));
        if (inGame) {
            // The install carries the bytes in a pack of its own, one entry
            // of each name beside that pack's own entries.
            if (IsReservedEntryName(entry.name)) {
                Error("big add: an entry named \"" + ToHost(entry.name) + "\" cannot go into an archive of a game "
                      "(the install that carries it uses the name itself)");
                return false;
            }
            for (const GameArchiveEdit::Entry& before : entries)
                if (os::NamesEqualNoCase(before.name, entry.name)) {
                    Error("big add: two files would be entries named \"" + ToHost(entry.name) +
                          "\" of a game's archive; add them one at a time");
                    return false;
                }
        }
        if (archive.FindEntry(entry.name) >= 0)
            Warn(options.archive + " already holds \"" + ToHost(entry.name) +
                 "\": a second entry of that name is added, and a lookup finds the first (big replace changes it)");
        if (options.compress) {
            std::vector<uint8_t> bytes = os::ReadWholeFile(entry.file);
            if (!LooksLikeRefPack(bytes.data(), bytes.size()) && bytes.size() <= kRefPackMaxSize) {
                std::vector<uint8_t> packed = RefPackCompress(bytes);
                if (packed.size() < bytes.size())
                    bytes = std::move(packed);
            }
            entry.bytes = std::move(bytes);
            entry.file.clear();
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

int Add(const AddOptions& options)
{
    bool failed = false;
    const std::optional<GameArchivePlace> place = GameArchiveOf(options.archive, options.game, failed);
    if (failed)
        return kExitFailed;
    if (!options.name.empty() && options.files.size() != 1) {
        Error("big add: --name names one entry; give one FILE with it");
        return kExitUsage;
    }
    StreamedBigArchive archive = StreamedBigArchive::Open(ArchivePath(place, options.archive));
    GameArchiveEdit edit;
    edit.kind = RecordKind::Add;
    if (!EntriesToAdd(options, archive, place.has_value(), edit.entries))
        return kExitFailed;
    if (place) {
        edit.title = EditTitle("add", *place);
        for (const GameArchiveEdit::Entry& entry : edit.entries)
            edit.title += " " + ToHost(entry.name);
        return EditInGame(std::move(edit), *place);
    }
    // Each file stays open until the archive is written: its bytes stream
    // from it then, unless they are compressed first.
    std::vector<std::unique_ptr<os::InputFile>> sources;
    for (size_t k = 0; k < edit.entries.size(); ++k) {
        GameArchiveEdit::Entry& added = edit.entries[k];
        if (added.file.empty()) {
            BigEntry entry;
            entry.name = added.name;
            entry.size = static_cast<uint32_t>(added.bytes.size());
            entry.data = std::move(added.bytes);
            archive.AddEntry(std::move(entry));
            continue;
        }
        sources.push_back(std::make_unique<os::InputFile>(added.file));
        const os::InputFile& source = *sources.back();
        if (source.Size() > UINT32_MAX) {
            Error(options.files[k] + " holds more than an archive entry can (4 GiB)");
            return kExitFailed;
        }
        archive.AddEntryFrom(added.name, source, 0, static_cast<uint32_t>(source.Size()));
    }
    return WriteBack(archive);
}

int Replace(const std::string& archiveOption, const std::string& gameOption, const std::string& name,
            const std::string& file)
{
    bool failed = false;
    const std::optional<GameArchivePlace> place = GameArchiveOf(archiveOption, gameOption, failed);
    if (failed)
        return kExitFailed;
    StreamedBigArchive archive = StreamedBigArchive::Open(ArchivePath(place, archiveOption));
    const int32_t index = OneEntry(archive, archiveOption, name);
    if (index < 0)
        return kExitFailed;
    const os::InputFile source(FromHost(file));
    if (source.Size() > UINT32_MAX) {
        Error(file + " holds more than an archive entry can (4 GiB)");
        return kExitFailed;
    }
    const std::string kept = archive.GetEntry(index).name;
    if (place) {
        GameArchiveEdit edit;
        edit.kind = RecordKind::Replace;
        edit.title = EditTitle("replace", *place) + " " + ToHost(kept);
        edit.entries.push_back({kept, FromHost(file), {}});
        return EditInGame(std::move(edit), *place);
    }
    archive.ReplaceEntryFrom(index, kept, source, 0, static_cast<uint32_t>(source.Size()));
    return WriteBack(archive);
}

int Delete(const std::string& archiveOption, const std::string& gameOption, const std::vector<std::string>& names)
{
    bool failed = false;
    const std::optional<GameArchivePlace> place = GameArchiveOf(archiveOption, gameOption, failed);
    if (failed)
        return kExitFailed;
    StreamedBigArchive archive = StreamedBigArchive::Open(ArchivePath(place, archiveOption));
    std::vector<std::string> ansi;
    for (const std::string& name : names)
        ansi.push_back(NameFromHost(name));
    ChosenEntries chosen = ChooseEntries(
        ansi, archive.EntryCount(), [&](const std::string& n) { return archive.FindEntry(n); },
        [&](int32_t i) -> const std::string& { return archive.GetEntry(i).name; });
    if (!chosen.unmatched.empty()) {
        for (const std::string& name : chosen.unmatched)
            Error(archiveOption + ": no entry named \"" + ToHost(name) + "\"");
        return kExitFailed;  // nothing deleted
    }
    // From the last, so that each index still names its entry.
    std::sort(chosen.indices.rbegin(), chosen.indices.rend());
    if (place) {
        // Each taken out by its name: the first of that name once those
        // after it are gone, which is the one chosen.
        GameArchiveEdit edit;
        edit.kind = RecordKind::Delete;
        edit.title = EditTitle("delete", *place);
        for (const std::string& name : names)
            edit.title += " " + name;
        for (const int32_t index : chosen.indices)
            edit.edits.push_back({RecordKind::Delete, place->archive, archive.GetEntry(index).name, {}});
        return EditInGame(std::move(edit), *place);
    }
    for (const int32_t index : chosen.indices)
        archive.DeleteEntry(index);
    return WriteBack(archive);
}

int Rename(const std::string& archiveOption, const std::string& gameOption, const std::string& oldName,
           const std::string& newName)
{
    bool failed = false;
    const std::optional<GameArchivePlace> place = GameArchiveOf(archiveOption, gameOption, failed);
    if (failed)
        return kExitFailed;
    StreamedBigArchive archive = StreamedBigArchive::Open(ArchivePath(place, archiveOption));
    const int32_t index = OneEntry(archive, archiveOption, oldName);
    if (index < 0)
        return kExitFailed;
    const std::string name = SlashesAsBackslashes(NameFromHost(newName));
    if (name.empty() || name.find('\0') != std::string::npos) {
        Error("big rename: the new name is empty");
        return kExitUsage;
    }
    const int32_t taken = archive.FindEntry(name);
    if (taken >= 0 && taken != index) {
        Error(archiveOption + " already holds \"" + newName + "\": one name would stand for two entries");
        return kExitFailed;
    }
    if (place) {
        GameArchiveEdit edit;
        edit.kind = RecordKind::Rename;
        const std::string entry = archive.GetEntry(index).name;
        edit.title = EditTitle("rename", *place) + " " + ToHost(entry) + " " + ToHost(name);
        edit.edits.push_back({RecordKind::Rename, place->archive, entry, name});
        return EditInGame(std::move(edit), *place);
    }
    archive.RenameEntry(index, name);
    return WriteBack(archive);
}

}  // namespace

void AddBigEditCommands(CLI::App* big)
{
    const char* gameHelp =
        "the game folder ARCHIVE belongs to: the edit is made as an install (history lists it, restore undoes it)";

    CLI::App* add = big->add_subcommand("add", "Add files to an archive as new entries, in place");
    static AddOptions addOptions;
    add->add_option("ARCHIVE", addOptions.archive, "the archive")->required();
    add->add_option("FILE", addOptions.files, "files, each named by its base name")->required();
    add->add_option("--name", addOptions.name, "the entry's name for a single FILE (/ stands for \\)");
    add->add_flag("--compress", addOptions.compress, "store the entries RefPack-compressed where that is smaller");
    add->add_option("--game", addOptions.game, gameHelp);
    SetAction(add, [] { return Add(addOptions); });

    CLI::App* replace = big->add_subcommand("replace", "Give an entry the bytes of a file, in place");
    static std::string replaceArchive, replaceName, replaceFile, replaceGame;
    replace->add_option("ARCHIVE", replaceArchive, "the archive")->required();
    replace->add_option("NAME", replaceName, "the entry (/ stands for \\)")->required();
    replace->add_option("FILE", replaceFile, "the file with the new bytes")->required();
    replace->add_option("--game", replaceGame, gameHelp);
    SetAction(replace, [] { return Replace(replaceArchive, replaceGame, replaceName, replaceFile); });

    CLI::App* remove = big->add_subcommand("delete", "Take entries out of an archive, in place");
    static std::string deleteArchive, deleteGame;
    static std::vector<std::string> deleteNames;
    remove->add_option("ARCHIVE", deleteArchive, "the archive")->required();
    remove->add_option("NAME", deleteNames, "entries; / stands for \\, and *, ? and [...] are patterns")->required();
    remove->add_option("--game", deleteGame, gameHelp);
    SetAction(remove, [] { return Delete(deleteArchive, deleteGame, deleteNames); });

    CLI::App* rename = big->add_subcommand("rename", "Give an entry another name, in place");
    static std::string renameArchive, renameOld, renameNew, renameGame;
    rename->add_option("ARCHIVE", renameArchive, "the archive")->required();
    rename->add_option("OLD", renameOld, "the entry")->required();
    rename->add_option("NEW", renameNew, "its new name (/ stands for \\)")->required();
    rename->add_option("--game", renameGame, gameHelp);
    SetAction(rename, [] { return Rename(renameArchive, renameGame, renameOld, renameNew); });
}

}  // namespace cli
