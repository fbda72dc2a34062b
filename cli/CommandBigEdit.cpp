// bigpatch big add | replace | delete | rename: an archive changed in place.
// The archive is rewritten whole beside itself and put in its place in one
// step (StreamedBigArchive: unchanged entries stream from the old file), and
// its header file beside it is rewritten when there is one.
//
// An archive of a game folder is left to the install engine: a change there
// must be journaled, the index rebuilt and the change undoable, so these
// commands refuse one and say how to make the change as a pack.
#include <algorithm>
#include <memory>
#include <optional>

#include "archive/BigArchive.h"
#include "archive/EntryNamePattern.h"
#include "archive/StreamedBigArchive.h"
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "gameindex/FileIndex.h"
#include "gameindex/RefPack.h"
#include "os/File.h"

namespace cli {
namespace {

std::string FolderOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The game folder an archive belongs to, as the user would name it: --game,
// or the folder holding the archive's "data" folder when that one holds the
// game's index. Empty for an archive of no game. Works on the host text the
// user typed, whose folder names are the system's own.
std::string GameOf(const std::string& archiveOption, const std::string& gameOption)
{
    if (!gameOption.empty())
        return gameOption;
    const std::string folder = FolderOf(archiveOption);  // ends in a separator, or is empty
    if (folder.size() < 5)
        return {};
    const std::string name = folder.substr(0, folder.size() - 1);
    const size_t cut = name.find_last_of("\\/");
    const std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    bool isData = last.size() == 4;
    for (size_t i = 0; isData && i < 4; ++i)
        isData = (last[i] | 0x20) == "data"[i];
    if (!isData || !os::FileExists(FromHost(folder + kIndexFileName)))
        return {};
    return cut == std::string::npos ? std::string(".") : name.substr(0, cut + 1);
}

// Refuses an archive of a game; true when the edit may go ahead.
bool OutsideAnyGame(const std::string& command, const std::string& archiveOption, const std::string& archive,
                    const std::string& gameOption)
{
    (void)archive;
    const std::string game = GameOf(archiveOption, gameOption);
    if (game.empty())
        return true;
    Error(archiveOption + " is an archive of the game in " + game + ": big " + command +
          " does not change a game's archives in place, where restore could not undo it and the index "
          "would no longer match. Make the change a pack (bigpatch pack init DIR, a manifest line, "
          "bigpatch pack build, bigpatch install), or edit a copy of the archive");
    return false;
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

int Add(const AddOptions& options)
{
    const std::string path = FromHost(options.archive);
    if (!OutsideAnyGame("add", options.archive, path, options.game))
        return kExitFailed;
    if (!options.name.empty() && options.files.size() != 1) {
        Error("big add: --name names one entry; give one FILE with it");
        return kExitUsage;
    }
    StreamedBigArchive archive = StreamedBigArchive::Open(path);
    // Each file stays open until the archive is written: its bytes stream
    // from it then, unless they are compressed first.
    std::vector<std::unique_ptr<os::InputFile>> sources;
    for (const std::string& file : options.files) {
        const std::string filePath = FromHost(file);
        const size_t cut = file.find_last_of("\\/");
        const std::string name = options.name.empty() ? NameFromHost(cut == std::string::npos ? file : file.substr(cut + 1))
                                                      : SlashesAsBackslashes(NameFromHost(options.name));
        if (archive.FindEntry(name) >= 0)
            Warn(options.archive + " already holds \"" + ToHost(name) +
                 "\": a second entry of that name is added, and a lookup finds the first (big replace changes it)");
        if (options.compress) {
            std::vector<uint8_t> bytes = os::ReadWholeFile(filePath);
            if (!LooksLikeRefPack(bytes.data(), bytes.size()) && bytes.size() <= kRefPackMaxSize) {
                std::vector<uint8_t> packed = RefPackCompress(bytes);
                if (packed.size() < bytes.size())
                    bytes = std::move(packed);
            }
            BigEntry entry;
            entry.name = name;
            entry.size = static_cast<uint32_t>(bytes.size());
            entry.data = std::move(bytes);
            archive.AddEntry(std::move(entry));
            continue;
        }
        sources.push_back(std::make_unique<os::InputFile>(filePath));
        const os::InputFile& source = *sources.back();
        if (source.Size() > UINT32_MAX) {
            Error(file + " holds more than an archive entry can (4 GiB)");
            return kExitFailed;
        }
        archive.AddEntryFrom(name, source, 0, static_cast<uint32_t>(source.Size()));
    }
    return WriteBack(archive);
}

int Replace(const std::string& archiveOption, const std::string& gameOption, const std::string& name,
            const std::string& file)
{
    const std::string path = FromHost(archiveOption);
    if (!OutsideAnyGame("replace", archiveOption, path, gameOption))
        return kExitFailed;
    StreamedBigArchive archive = StreamedBigArchive::Open(path);
    const int32_t index = OneEntry(archive, archiveOption, name);
    if (index < 0)
        return kExitFailed;
    const os::InputFile source(FromHost(file));
    if (source.Size() > UINT32_MAX) {
        Error(file + " holds more than an archive entry can (4 GiB)");
        return kExitFailed;
    }
    const std::string kept = archive.GetEntry(index).name;
    archive.ReplaceEntryFrom(index, kept, source, 0, static_cast<uint32_t>(source.Size()));
    return WriteBack(archive);
}

int Delete(const std::string& archiveOption, const std::string& gameOption, const std::vector<std::string>& names)
{
    const std::string path = FromHost(archiveOption);
    if (!OutsideAnyGame("delete", archiveOption, path, gameOption))
        return kExitFailed;
    StreamedBigArchive archive = StreamedBigArchive::Open(path);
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
    for (const int32_t index : chosen.indices)
        archive.DeleteEntry(index);
    return WriteBack(archive);
}

int Rename(const std::string& archiveOption, const std::string& gameOption, const std::string& oldName,
           const std::string& newName)
{
    const std::string path = FromHost(archiveOption);
    if (!OutsideAnyGame("rename", archiveOption, path, gameOption))
        return kExitFailed;
    StreamedBigArchive archive = StreamedBigArchive::Open(path);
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
    archive.RenameEntry(index, name);
    return WriteBack(archive);
}

}  // namespace

void AddBigEditCommands(CLI::App* big)
{
    const char* gameHelp = "the game folder ARCHIVE belongs to (its archives are not edited in place)";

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
