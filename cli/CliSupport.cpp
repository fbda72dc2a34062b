#include "cli/Cli.h"
#include "install/GameFolder.h"
#include "os/CodePage.h"
#include "os/File.h"

namespace cli {

#ifdef _WIN32
// The console and argv already speak the ANSI code page.
std::string FromHost(const std::string& hostPath) { return hostPath; }
std::string ToHost(const std::string& ansi) { return ansi; }
#else
std::string FromHost(const std::string& hostPath) { return os::Utf8ToAnsi(hostPath); }
std::string ToHost(const std::string& ansi)
{
    try {
        return os::AnsiToUtf8(ansi);
    } catch (const std::exception&) {
        return ansi;
    }
}
#endif

std::string GameFolderFrom(const std::string& option)
{
    if (option.empty()) {
        // The installer's box says only "not found"; the reason goes first.
        const GameFolderLookup lookup = LookUpGameFolder();
        if (lookup.folder.empty() && !lookup.detail.empty())
            Error(ToHost(lookup.detail));
        return lookup.folder;
    }
    std::string folder = FromHost(option);
    if (folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    return folder;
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

void AddGameOption(CLI::App* command, std::string& game)
{
    command->add_option("--game", game,
                        "the game folder (default: the one the registry names, as the installer "
                        "finds it; on Linux in the Wine prefix $WINEPREFIX or ~/.wine)");
}

}  // namespace cli
