// bigpatch restore | history: undo finished installs from the journal they
// keep in the game folder, and list them.
#include <cstdio>
#include <ctime>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/InstallJson.h"
#include "cli/InstallNames.h"
#include "cli/JsonText.h"
#include "install/InstallRestore.h"
#include "os/File.h"

namespace cli {
namespace {

// "its kept copy PATH is missing"
std::string KeptCopy(const UnrestorableFile& file)
{
    return "its kept copy " + os::HostPath(file.kept) + " " + file.why;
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
    int status = kExitOk;  // failed once any file could not be put back
    for (;;) {
        const RestoreResult result = RestoreLastInstall(game, force);
        if (result.status == RestoreResult::Status::NothingToUndo) {
            if (undone == 0) {
                Error("nothing to undo: no finished install is recorded in " + os::HostPath(game + kBackupFolderName));
                return kExitFailed;
            }
            break;
        }
        if (result.status == RestoreResult::Status::Refused) {
            for (const std::string& file : result.changed)
                Error(ToHost(file) + " has changed since " + InstallNamed(result.install));
            for (const UnrestorableFile& file : result.unrestorable)
                Error(ToHost(file.relative) + " cannot be put back: " + KeptCopy(file));
            if (result.unrestorable.empty())
                Error("nothing of " + InstallNamed(result.install) +
                      " was restored; --force restores it anyway and loses those changes");
            else
                Error("nothing of " + InstallNamed(result.install) + " was restored; --force puts back every other file" +
                      (result.changed.empty() ? "" : " and loses those changes"));
            return kExitFailed;
        }
        size_t back = 0, removed = 0;
        for (const JournalFile& f : result.install.files)
            (f.existed ? back : removed)++;
        back -= result.unrestorable.size();
        const bool partly = result.status == RestoreResult::Status::PartlyRestored;
        std::printf("%s %s: %zu files put back, %zu removed\n", partly ? "partly restored" : "restored",
                    InstallNamed(result.install).c_str(), back, removed);
        for (const UnrestorableFile& file : result.unrestorable)
            Error(ToHost(file.relative) + " was not put back: " + KeptCopy(file) + "; it stays as " +
                  InstallNamed(result.install) + " wrote it");
        if (partly)
            status = kExitFailed;
        ++undone;
        if (!all)
            break;
    }
    return status;
}

int History(const std::string& gameOption, bool json)
{
    const std::string game = GameOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    const std::vector<Journal> journals = ListJournals(game);
    nlohmann::json installs = nlohmann::json::array();
    if (journals.empty() && !json)
        std::printf("no installs recorded\n");
    for (const Journal& j : journals) {
        size_t changed = 0, created = 0;
        for (const JournalFile& f : j.files)
            (f.existed ? changed : created)++;
        const uint64_t restoreBytes = RestoreDataBytes(game, j);
        if (json) {
            nlohmann::json install = InstallJson(j);
            install.update({{"state", JournalStateName(j.state)},
                            {"time", j.time},
                            {"packSize", j.packHash.empty() ? nlohmann::json() : nlohmann::json(j.packSize)},
                            {"packHash", TextOrNull(j.packHash)},
                            {"records", j.records},
                            {"filesChanged", changed},
                            {"filesCreated", created},
                            {"restoreBytes", restoreBytes}});
            installs.push_back(install);
        } else {
            std::printf("%s  %-9s  %s  %s  %zu records, %zu files changed, %zu created, %llu bytes of restore data\n",
                        InstallFolderName(j).c_str(), JournalStateName(j.state), When(j.time).c_str(),
                        PackShown(j).c_str(), j.records, changed, created,
                        static_cast<unsigned long long>(restoreBytes));
        }
    }
    if (json)
        PrintJsonDocument({{"installs", installs}});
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
    static bool historyJson = false;
    AddGameOption(history, historyGame);
    history->add_flag("--json", historyJson,
                      "as JSON: number, folder, state, time, pack (path, name, version, author, size, hash), records, "
                      "files changed and created, bytes of restore data");
    SetAction(history, [] { return History(historyGame, historyJson); });
}

}  // namespace cli
