#include "cli/BigEditInGame.h"

#include "archive/EntryNamePattern.h"
#include "cli/Cli.h"
#include "cli/ConsoleInstallUi.h"
#include "gameindex/FileIndex.h"
#include "install/InstallBoxes.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "os/File.h"
#include "os/NameCompare.h"

namespace cli {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A path as compared here: backslashes, no leading ".\" steps.
std::string Comparable(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    while (path.size() > 2 && path[0] == '.' && path[1] == '\\')
        path.erase(0, 2);
    return path;
}

bool IsAbsolute(const std::string& path)
{
    return (!path.empty() && IsSeparator(path[0])) || (path.size() > 1 && path[1] == ':');
}

// The console's user interface less the box that ends a complete install:
// an edit says in its own words what it made.
class EditUi : public ConsoleInstallUi {
public:
    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override
    {
        const Box complete = boxes::Complete();
        if (icon == complete.icon && text == complete.text && caption == complete.caption)
            return;
        ConsoleInstallUi::ShowBox(text, caption, icon);
    }
};

}  // namespace

std::optional<GameArchivePlace> GameArchiveOf(const std::string& archiveOption, const std::string& gameOption,
                                              bool& failed)
{
    // The typed text is compared, as the user spelt it; the archive's path
    // in the game becomes a record's target (ANSI, backslashes).
    failed = false;
    const std::string archive = Comparable(archiveOption);
    const auto target = [](const std::string& relative) { return SlashesAsBackslashes(NameFromHost(relative)); };
    if (!gameOption.empty()) {
        const std::string game = GameFolderFrom(gameOption);
        std::string prefix = Comparable(gameOption);
        if (!IsSeparator(prefix.back()))
            prefix += '\\';
        if (archive.size() > prefix.size() && os::NamesEqualNoCase(archive.substr(0, prefix.size()), prefix))
            return GameArchivePlace{game, target(archive.substr(prefix.size()))};
        if (!IsAbsolute(archive) && os::FileExists(game + target(archive)))
            return GameArchivePlace{game, target(archive)};
        Error(archiveOption + " is no archive of the game in " + gameOption +
              ": name it by its path in the game folder (data\\zdata_02.big) or under it");
        failed = true;
        return std::nullopt;
    }
    // ...\GAME\data\NAME, where data holds the index: cut in the text as
    // typed, whose separators the system reads as its own.
    const size_t nameCut = archiveOption.find_last_of("\\/");
    if (nameCut == std::string::npos || nameCut < 4)
        return std::nullopt;
    const size_t dataCut = nameCut < 5 ? std::string::npos : archiveOption.find_last_of("\\/", nameCut - 1);
    const size_t dataStart = dataCut == std::string::npos ? 0 : dataCut + 1;
    const std::string data = archiveOption.substr(dataStart, nameCut - dataStart);
    if (!os::NamesEqualNoCase(data, "data") ||
        !os::FileExists(FromHost(archiveOption.substr(0, nameCut + 1) + kIndexFileName)))
        return std::nullopt;
    return GameArchivePlace{GameFolderFrom(dataStart == 0 ? std::string(".") : archiveOption.substr(0, dataStart)),
                            target(archiveOption.substr(dataStart))};
}

std::string EditTitle(const std::string& command, const GameArchivePlace& place)
{
    return "big " + command + " " + ToHost(place.archive);
}

int EditInGame(GameArchiveEdit edit, const GameArchivePlace& place)
{
    edit.gameFolder = place.gameFolder;
    edit.archive = place.archive;
    EditUi ui;
    InstallRunReport report;
    if (RunGameArchiveEdit(edit, ui, &report) != InstallOutcome::Complete)
        return kExitFailed;
    Journal made;
    made.number = report.number;
    Print("%s: made as install %s (bigpatch restore undoes it)\n", edit.title.c_str(), InstallFolderName(made).c_str());
    return kExitOk;
}

}  // namespace cli
