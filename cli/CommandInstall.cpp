// bigpatch install: the same install run as the window's Install button.
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/ConsoleInstallUi.h"
#include "cli/InstallNames.h"
#include "download/DownloadedPack.h"
#include "history/BackupLayout.h"
#include "install/InstallRun.h"
#include "os/File.h"

namespace cli {
namespace {

int Install(const std::string& game, const std::string& pack, bool again)
{
    const std::unique_ptr<DownloadedPack> source = PackFrom(pack);
    InstallRequest request = InstallRequestFor(game, *source);
    request.installAgain = again;
    InstallRecordList records;
    ConsoleInstallUi ui;
    InstallRunReport report;
    const InstallOutcome outcome = RunInstall(request, records, ui, &report);
    if (outcome == InstallOutcome::AlreadyInstalled) {
        Error(pack + " is installed already: " + SamePackText(*report.samePack, InstallNamed(*report.samePack)) +
              "; nothing was changed (--again installs it once more)");
        return kExitFailed;
    }
    if (outcome != InstallOutcome::Complete)
        return kExitFailed;
    // The number history, restore and prune know it by.
    Journal recorded;
    recorded.number = report.number;
    Print("installed as %s\n", InstallFolderName(recorded).c_str());
    return kExitOk;
}

}  // namespace

void AddInstallCommand(CLI::App& app)
{
    CLI::App* install = app.add_subcommand(
        "install", "Install a pack into the game, as the pack's setup.exe would");
    static std::string game, pack = kPackFileName;
    static bool again = false;
    AddGameOption(install, game);
    install->add_option("--pack", pack, std::string(kPackOptionHelp) + " (default: files.data in the current folder)");
    install->add_flag("--again", again, "install the pack even when the same pack is installed already");
    SetAction(install, [] { return Install(game, pack, again); });
}

}  // namespace cli
