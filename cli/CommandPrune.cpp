// bigpatch prune: drops the restore data of all but the last K installs.
#include <cstdio>
#include <optional>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/InstallNames.h"
#include "cli/NumberOption.h"
#include "install/GameLock.h"
#include "history/BackupLayout.h"
#include "history/PruneInstalls.h"
#include "install/SizeText.h"
#include "os/File.h"

namespace cli {
namespace {

// A run without --yes goes through the same call as a real one and differs only in the flag handed
// to PruneInstalls, so the installs and the size it announces come from the same result.
int Prune(const std::string& gameOption, size_t keep, bool yes)
{
    const std::unique_ptr<GameEntry> entry = EnterGameOf(gameOption);
    if (!entry)
        return kExitFailed;
    // A reference into the entry's history: `entry` has to stay alive while `game` is used.
    const std::string& game = entry->History().GameFolder();
    const PruneResult result = PruneInstalls(game, keep, yes);
    // Tested before `yes`, so with nothing to drop both kinds of run say the same and succeed.
    if (result.dropped.empty()) {
        Print("nothing to drop: the restore data of every recorded install is kept (--keep %zu)\n", keep);
        return kExitOk;
    }
    std::string installs;
    for (const Journal& j : result.dropped)
        installs += (installs.empty() ? "" : ", ") + InstallNamed(j);
    const std::string bytes = SizeText(result.bytes);
    if (!yes) {
        Print("would free %s: the restore data of %s\n", bytes.c_str(), installs.c_str());
        Print("nothing was removed; --yes removes it (those installs then stay in the game for good)\n");
        return kExitOk;
    }
    Print("freed %s: %s can no longer be restored\n", bytes.c_str(), installs.c_str());
    return kExitOk;
}

}  // namespace

void AddPruneCommand(CLI::App& app)
{
    CLI::App* prune = app.add_subcommand(
        "prune", "Drop the restore data of all but the last K installs (they stay in the game as they are); "
                 "without --yes, only say what it would free");
    static std::string game;
    // The 0 is never taken for the user's choice, since --keep is required. A typed 0 is allowed
    // and keeps no install's restore data.
    static int keep = 0;
    static bool yes = false;
    AddGameOption(prune, game);
    // The lower bound of 0 is what makes the cast to size_t in the action sound: a negative int
    // would turn into a huge count.
    prune->add_option("--keep", keep, "how many of the last installs keep their restore data")
        ->required()
        ->transform(WholeNumberIn(0, kLargestInstallNumber, "count of installs"));
    prune->add_flag("--yes", yes, "drop it (without: only print what it would free)");
    SetAction(prune, [] { return Prune(game, static_cast<size_t>(keep), yes); });
}

}  // namespace cli
