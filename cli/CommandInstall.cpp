// bigpatch install: the same install run as the window's Install button.
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/ConsoleInstallUi.h"
#include "install/InstallRun.h"

namespace cli {
namespace {

int Install(const std::string& game, const std::string& pack)
{
    InstallRequest request;
    request.gameFolder = GameFolderFrom(game);
    request.packPath = FromHost(pack);
    InstallRecordList records;
    ConsoleInstallUi ui;
    return RunInstall(request, records, ui) == InstallOutcome::Complete ? kExitOk : kExitFailed;
}

}  // namespace

void AddInstallCommand(CLI::App& app)
{
    CLI::App* install = app.add_subcommand(
        "install", "Install a pack into the game, as the pack's setup.exe would");
    static std::string game, pack = kPackFileName;
    AddGameOption(install, game);
    install->add_option("--pack", pack, "the pack (default: files.data in the current folder)");
    SetAction(install, [] { return Install(game, pack); });
}

}  // namespace cli
