// bigpatch restore | history: undo finished installs from the journal they
// keep in the game folder, and list them.
#include <cstdio>
#include <ctime>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "install/InstallRestore.h"
#include "os/File.h"

namespace cli {
namespace {

std::string Named(const Journal& j)
{
    char number[16];
    std::snprintf(number, sizeof number, "%04d", j.number);
    return std::string("install ") + number + (j.pack.empty() ? "" : " (" + ToHost(j.pack) + ")");
}

std::string When(int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    char text[32] = "?";
    if (const std::tm* local = std::localtime(&t))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    return text;
}

int Restore(const std::string& gameOption, bool all, bool force)
{
    const std::string game = GameOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    int undone = 0;
    for (;;) {
        const RestoreResult result = RestoreLastInstall(game, force);
        if (result.status == RestoreResult::Status::NothingToUndo) {
            if (undone == 0) {
                Error("nothing to undo: no finished install is recorded in " + os::HostPath(game + kBackupFolderName));
                return kExitFailed;
            }
            break;
        }
        if (result.status == RestoreResult::Status::ChangedSince) {
            for (const std::string& file : result.changed)
                Error(ToHost(file) + " has changed since " + Named(result.install));
            Error("nothing of " + Named(result.install) +
                  " was restored; --force restores it anyway and loses those changes");
            return kExitFailed;
        }
        size_t back = 0, removed = 0;
        for (const JournalFile& f : result.install.files)
            (f.existed ? back : removed)++;
        std::printf("restored %s: %zu files put back, %zu removed\n", Named(result.install).c_str(), back, removed);
        ++undone;
        if (!all)
            break;
    }
    return kExitOk;
}

int History(const std::string& gameOption)
{
    const std::string game = GameOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    const std::vector<Journal> journals = ListJournals(game);
    if (journals.empty())
        std::printf("no installs recorded\n");
    for (const Journal& j : journals) {
        size_t changed = 0, created = 0;
        for (const JournalFile& f : j.files)
            (f.existed ? changed : created)++;
        std::printf("%04d  %-9s  %s  %s  %zu records, %zu files changed, %zu created\n", j.number,
                    JournalStateName(j.state), When(j.time).c_str(), ToHost(j.pack.empty() ? "-" : j.pack).c_str(),
                    j.records, changed, created);
    }
    return kExitOk;
}

}  // namespace

void AddRestoreCommands(CLI::App& app)
{
    CLI::App* restore = app.add_subcommand(
        "restore", "Undo the last finished install (every file it changed back, every file it made removed)");
    static std::string game;
    static bool all = false, force = false;
    AddGameOption(restore, game);
    restore->add_flag("--all", all, "undo every recorded install, back to the game before the first");
    restore->add_flag("--force", force, "restore even files that changed since the install");
    SetAction(restore, [] { return Restore(game, all, force); });

    CLI::App* history = app.add_subcommand("history", "List the installs recorded in the game folder");
    static std::string historyGame;
    AddGameOption(history, historyGame);
    SetAction(history, [] { return History(historyGame); });
}

}  // namespace cli
