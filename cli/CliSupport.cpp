#include <cstdarg>
#include <stdexcept>

#include "cli/Cli.h"
#include "cli/ConsoleInstallUi.h"
#include "download/DownloadedPack.h"
#include "install/GameFolder.h"
#include "install/InstallPlan.h"
#include "os/CodePage.h"
#include "os/Console.h"
#include "os/File.h"
#include "os/PathText.h"

namespace cli {

std::string FromHost(const std::string& hostPath) { return os::PathFromHost(hostPath); }
std::string NameFromHost(const std::string& hostName) { return os::Utf8ToAnsi(hostName); }
std::string ToHost(const std::string& text) { return os::ShownText(text); }
std::string ShownPath(const std::string& path) { return os::ShownText(os::PathInMessage(path)); }

namespace {

void PrintList(std::FILE* stream, const char* format, va_list arguments)
{
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    if (length > 0) {
        std::string text(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.pop_back();
        os::WriteText(stream, text);
    }
    va_end(again);
}

}  // namespace

void Print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintList(stdout, format, arguments);
    va_end(arguments);
}

void PrintTo(std::FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintList(stream, format, arguments);
    va_end(arguments);
}

std::string GameFolderFrom(const std::string& option, std::string* notFound)
{
    if (option.empty()) {
        const GameFolderLookup lookup = LookUpGameFolder();
        if (lookup.found.size() > 1) {
            // Not "not found": the player has to choose, and is told how.
            std::string message = "the game is in " + std::to_string(lookup.found.size()) +
                                  " Wine prefixes; choose one with --game DIR or WINEPREFIX=PREFIX:";
            for (const GameInPrefix& game : lookup.found) {
                std::string folder;
                try {
                    folder = os::HostPath(game.folder);
                } catch (const FileError&) {
                    folder = ToHost(game.folder);
                }
                message += "\n  WINEPREFIX=" + ToHost(os::HostText(game.winePrefix)) + "  (--game " + folder + ")";
            }
            throw std::runtime_error(message);
        }
        if (lookup.folder.empty() && !lookup.detail.empty()) {
            if (notFound)
                *notFound = lookup.detail;
            else
                Error(ToHost(lookup.detail));
        }
        if (lookup.found.size() == 1)
            PrintTo(stderr, "game: found in the Wine prefix %s\n",
                    ToHost(os::HostText(lookup.found[0].winePrefix)).c_str());
        return lookup.folder;
    }
    std::string folder = FromHost(option);
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
}

namespace {

// A path as the user would type it again: host text as spelled, the
// program's separators as the host's.
std::string Typed(const std::string& path) { return ShownPath(path); }

}  // namespace

std::unique_ptr<DownloadedPack> PackFrom(const std::string& option)
{
    return OpenDownloadedPack(FromHost(option));
}

InstallRequest InstallRequestFor(const std::string& gameOption, const DownloadedPack& pack)
{
    InstallRequest request;
    request.gameFolder = GameFolderFrom(gameOption, &request.gameNotFound);
    if (!gameOption.empty() && !os::FolderExists(request.gameFolder)) {
        // As a registry value naming a folder that is gone: the installer's
        // box, with the cause.
        request.gameNotFound = "the folder --game names does not exist: " + Typed(request.gameFolder);
        request.gameFolder.clear();
    }
    if (request.gameFolder.empty()) {
        if (request.gameNotFound.empty())
            request.gameNotFound = "the game folder was not found in the registry";
        if (request.gameNotFound.find("--game") == std::string::npos)
            request.gameNotFound += "; give the game's folder with --game DIR";
    }
    request.packPath = pack.File();
    if (pack.Shown() != pack.File())
        request.packShown = pack.Shown();
    if (!request.gameFolder.empty())
        PrintTo(stderr, "game: %s\n", Typed(request.gameFolder).c_str());
    PrintTo(stderr, "pack: %s\n", Typed(PackNamed(request)).c_str());
    std::fflush(stderr);
    return request;
}

std::string GameOrError(const std::string& option)
{
    const std::string game = GameFolderFrom(option);
    if (game.empty()) {
        Error("the game folder was not found in the registry; give --game DIR");
        return {};
    }
    if (!os::FolderExists(game)) {
        Error((option.empty() ? os::HostPath(game) : option) + ": no such game folder");
        return {};
    }
    return game;
}

std::unique_ptr<GameEntry> EnterGame(const std::string& game)
{
    ConsoleInstallUi ui;  // for the waiting notice and the failure's box
    try {
        return std::make_unique<GameEntry>(game, ui);
    } catch (const FileError& e) {
        ui.ReportFileError(e.Path(), e.Cause());
        return nullptr;
    }
}

std::unique_ptr<GameEntry> EnterGameOf(const std::string& gameOption)
{
    const std::string game = GameOrError(gameOption);
    return game.empty() ? nullptr : EnterGame(game);
}

void AddGameOption(CLI::App* command, std::string& game)
{
    command->add_option("--game", game,
                        "the game folder (default: the one the registry names, as the installer "
                        "finds it; on Linux in the Wine prefix $WINEPREFIX, else the one of ~/.wine, "
                        "Steam, Lutris, Bottles or PlayOnLinux that holds the game: see bigpatch where)");
}

}  // namespace cli
