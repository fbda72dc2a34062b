// bigpatch restore | history: undo finished installs from the journal they
// keep in the game folder, and list them.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/ConsoleInstallUi.h"
#include "cli/InstallJson.h"
#include "cli/InstallNames.h"
#include "cli/RestoreReport.h"
#include "cli/UsageMistakes.h"
#include "cli/JsonText.h"
#include "install/GameLock.h"
#include "install/SizeText.h"
#include "history/InstallRestore.h"
#include "history/InstallHistory.h"
#include "history/InstallOwners.h"
#include "history/RestoreAnyInstall.h"
#include "install/ProgramFiles.h"
#include "os/File.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "packfile/PackHash.h"

namespace cli {
namespace {

std::string When(int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    char text[32] = "?";
    if (const std::tm* local = std::localtime(&t))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    return text;
}

const char* StepName(RestoreStep::Kind kind)
{
    switch (kind) {
    case RestoreStep::Kind::PutBack: return "put back";
    case RestoreStep::Kind::Remove: return "remove";
    case RestoreStep::Kind::MakeAgain: return "make again";
    }
    return "?";
}

// A dry run's plan: what the restore would put back, remove and make again.
// `after`: with --all, the installs undone after this one, each checked
// only when its turn comes (the game then is what undoing this one leaves).
void PrintWouldRestore(const std::string& game, const RestoreResult& result, const std::vector<Journal>& after, bool json)
{
    size_t counts[3] = {0, 0, 0};
    for (const RestoreStep& step : result.steps)
        ++counts[static_cast<int>(step.kind)];
    if (json) {
        nlohmann::json steps = nlohmann::json::array(), again = nlohmann::json::array(),
                       then = nlohmann::json::array();
        for (const RestoreStep& step : result.steps)
            steps.push_back({{"step", StepName(step.kind)},
                             {"path", JsonPath(game + step.relative)},
                             {"relative", JsonName(step.relative)}});
        for (const Journal& j : result.reapplied)
            again.push_back(InstallJson(j));
        for (const Journal& j : after)
            then.push_back(InstallJson(j));
        PrintJsonDocument({{"dryRun", true},
                           {"restores", InstallJson(result.install)},
                           {"steps", steps},
                           {"makesAgain", again},
                           {"thenRestores", then}});
        return;
    }
    Print("would restore %s: %zu files put back, %zu removed, %zu made again\n", InstallNamed(result.install).c_str(),
          counts[0], counts[1], counts[2]);
    for (const Journal& j : result.reapplied)
        Print("  made again without it: %s\n", InstallNamed(j).c_str());
    for (const RestoreStep& step : result.steps)
        Print("  %s %s\n", StepName(step.kind), ToHost(os::GamePathInMessage(step.relative)).c_str());
    std::string then;
    for (const Journal& j : after)
        then += (then.empty() ? "" : ", ") + InstallNamed(j);
    if (!then.empty())
        Print("then %s, each checked when its turn comes\n", then.c_str());
    Print("nothing was changed (--dry-run)\n");
}

int Restore(const std::string& gameOption, bool all, bool force, bool dryRun, bool json)
{
    const std::unique_ptr<GameEntry> entry = EnterGameOf(gameOption);
    if (!entry)
        return kExitFailed;
    const std::string& game = entry->History().GameFolder();
    int undone = 0;
    int status = kExitOk;  // failed once any file could not be put back
    for (;;) {
        const RestoreResult result = RestoreLastInstall(game, force, dryRun);
        if (result.status == RestoreResult::Status::WouldRestore) {
            std::vector<Journal> after;
            if (all) {
                after = entry->History().Counting(HistoryQuestion::Restore);
                after.pop_back();
                std::reverse(after.begin(), after.end());
            }
            PrintWouldRestore(game, result, after, json);
            return kExitOk;
        }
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
                Error(ToHost(os::GamePathInMessage(file.relative)) + " cannot be put back: " + KeptCopy(file));
            if (result.unrestorable.empty())
                Error("nothing of " + InstallNamed(result.install) +
                      " was restored; --force puts back everything that can be put back exactly and loses those "
                      "changes");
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
        Print("%s %s: %s put back, %zu removed\n", partly ? "partly restored" : "restored",
              InstallNamed(result.install).c_str(), CountText(back, "file").c_str(), removed);
        for (const UnrestorableFile& file : result.unrestorable)
            Error(ToHost(file.relative) + " was not put back: " + KeptCopy(file) + "; it stays as " +
                  InstallNamed(result.install) + " wrote it");
        if (!result.unfinished.empty())
            Warn("the header files and data\\fifa.fat could not be made again to describe what stays (" +
                 ToHost(result.unfinished) + "); bigpatch fat rebuild --bh makes them");
        if (partly)
            status = kExitFailed;
        ++undone;
        if (!all)
            break;
    }
    // Nothing of a disabled install is in the game; its record and pack
    // stay until restore N removes them.
    if (all)
        for (const Journal& j : InstallHistory(game).Counting(HistoryQuestion::Enable))
            Print("%s stays disabled, with its kept pack (bigpatch restore %d removes it)\n",
                  InstallNamed(j).c_str(), j.number);
    return status;
}

// restore N: install N taken out, every later one made again without it.
int RestoreNumber(const std::string& gameOption, const std::string& numberText, bool dryRun, bool json)
{
    const std::unique_ptr<GameEntry> entry = EnterGameOf(gameOption);
    if (!entry)
        return kExitFailed;
    const std::string& game = entry->History().GameFolder();
    const int number = InstallNumberTyped(numberText);
    // Not a number at all: no install has it, which the listing shows.
    const RestoreResult result = RestoreInstall(game, number > 0 ? number : 0, dryRun);
    if (result.status == RestoreResult::Status::WouldRestore) {
        PrintWouldRestore(game, result, {}, json);
        return kExitOk;
    }
    if (result.status == RestoreResult::Status::NotRecorded)
        return NotRecorded(game, numberText, result.recorded);
    if (result.status == RestoreResult::Status::Dropped) {
        Print("removed disabled %s: its record and its kept pack; the game was not changed\n",
              InstallNamed(result.install).c_str());
        return kExitOk;
    }
    if (result.status == RestoreResult::Status::Pruned) {
        Error(InstallNamed(result.install) + " was pruned: its restore data was dropped, so it cannot be taken out; "
              "nothing was changed");
        return kExitFailed;
    }
    if (result.status == RestoreResult::Status::Refused) {
        PrintTakingOutRefused(result);
        Error("nothing of " + InstallNamed(result.install) + " was restored; the game is as it was");
        return kExitFailed;
    }
    if (result.reapplied.empty()) {
        // The last install: as restore alone.
        size_t back = 0, removed = 0;
        for (const JournalFile& f : result.install.files)
            (f.existed ? back : removed)++;
        Print("restored %s: %s put back, %zu removed\n", InstallNamed(result.install).c_str(),
              CountText(back, "file").c_str(), removed);
        return kExitOk;
    }
    std::string again;
    for (const Journal& j : result.reapplied)
        again += (again.empty() ? "" : ", ") + InstallNamed(j);
    Print("restored %s; made again without it: %s\n", InstallNamed(result.install).c_str(), again.c_str());
    if (!result.unfinished.empty())
        Warn("the game is restored, but its records could not all be brought up to date (" +
             ToHost(result.unfinished) + "); the next install or restore completes them");
    return kExitOk;
}

// A loose file the install put into the game folder under a program's name
// (install/ProgramFiles.h), as its plan marked the record that wrote it.
bool WroteProgramFile(const JournalFile& f)
{
    return f.kind == PlannedFileKind::LooseFile && IsProgramFile(f.relative);
}

// The files a journal changes in `game`, as plan --json names the files of
// a plan.
nlohmann::json FilesJson(const std::string& game, const Journal& journal)
{
    nlohmann::json files = nlohmann::json::array();
    for (const JournalFile& f : journal.files)
        files.push_back({{"path", JsonPath(game + f.relative)},
                         {"relative", JsonName(f.relative)},
                         {"kind", PlannedFileKindName(f.kind)},
                         {"change", f.existed ? "change" : "create"},
                         {"oldSize", f.oldSize},
                         {"newSize", f.newSize},
                         {"program", WroteProgramFile(f)}});
    return files;
}

// The archive edits an install made beside its records (big delete, big
// rename inside the game), in the planner's words.
nlohmann::json EditsJson(const Journal& journal)
{
    nlohmann::json edits = nlohmann::json::array();
    for (const ArchiveEdit& edit : journal.edits)
        edits.push_back({{"kind", RecordKindName(edit.kind)},
                         {"archive", JsonName(edit.archive)},
                         {"entry", JsonName(edit.entry)},
                         {"newName", edit.kind == RecordKind::Rename ? nlohmann::json(JsonName(edit.newName)) : nlohmann::json()}});
    return edits;
}

// What one record of an install wrote, in the planner's words.
std::string WriteText(const Journal& journal, const JournalWrite& w)
{
    const std::string file = ToHost(os::GamePathInMessage(journal.files[w.file].relative));
    const std::string entry = ToHost(w.entry);
    switch (w.kind) {
    case RecordKind::Copy: return "copy " + file;
    case RecordKind::Add: return "add " + entry + " to " + file + (w.second ? " (a second entry of that name)" : "");
    case RecordKind::Replace: return "replace " + entry + " in " + file;
    case RecordKind::Delete: return "delete " + entry + " from " + file;
    case RecordKind::Rename: return "rename to " + entry + " in " + file;
    default: return std::string(RecordKindName(w.kind)) + " " + file;
    }
}

// history N: what install N wrote, record by record, and the files it changed.
int HistoryOf(const std::string& gameOption, const std::string& numberText, bool json)
{
    const std::unique_ptr<GameEntry> entry = EnterGameOf(gameOption);
    if (!entry)
        return kExitFailed;
    const std::string& game = entry->History().GameFolder();
    const InstallHistory& history = entry->History();
    const int number = InstallNumberTyped(numberText);
    const Journal* install = number > 0 ? history.Numbered(number, HistoryQuestion::Shown) : nullptr;
    if (!install) {
        std::string numbers;
        for (const Journal& j : history.Counting(HistoryQuestion::Shown))
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(j.number);
        Error(numberText + " is no install recorded in " + os::HostPath(game + kBackupFolderName) +
              (numbers.empty() ? " (none is)" : "; the recorded installs are " + numbers));
        return kExitUsage;
    }
    // Journals from before writes were recorded tell their loose files only.
    const std::vector<JournalWrite> writes = WritesOf(*install);
    if (json) {
        nlohmann::json out = InstallJson(*install);
        nlohmann::json written = nlohmann::json::array();
        for (const JournalWrite& w : writes)
            written.push_back({{"kind", RecordKindName(w.kind)},
                               {"file", JsonName(install->files[w.file].relative)},
                               {"entry", w.kind == RecordKind::Copy ? nlohmann::json() : nlohmann::json(JsonName(w.entry))},
                               {"second", w.second}});
        out.update({{"state", JournalStateName(install->state)},
                    {"time", install->time},
                    {"packHash", TextOrNull(install->packHash)},
                    {"writes", written},
                    {"files", FilesJson(game, *install)},
                    {"edits", EditsJson(*install)},
                    {"restoreBytes", history.RestoreDataBytes(*install)}});
        PrintJsonDocument(out);
        return kExitOk;
    }
    Print("%s  %s  %s  %s\n", InstallFolderName(*install).c_str(), JournalStateName(install->state),
          When(install->time).c_str(), PackShown(*install).c_str());
    for (const JournalWrite& w : writes)
        Print("  %s\n", WriteText(*install, w).c_str());
    for (const JournalFile& f : install->files)
        Print("  %s %s\n", f.existed ? "changed" : "created", ToHost(os::GamePathInMessage(f.relative)).c_str());
    return kExitOk;
}

int History(const std::string& gameOption, bool json)
{
    // The journals are read whole, never half-written by a running install.
    const std::unique_ptr<GameEntry> entry = EnterGameOf(gameOption);
    if (!entry)
        return kExitFailed;
    const std::string& game = entry->History().GameFolder();
    const InstallHistory& history = entry->History();
    const std::vector<Journal>& journals = history.All();
    nlohmann::json installs = nlohmann::json::array();
    if (journals.empty() && !json)
        Print("no installs recorded\n");
    for (const Journal& j : journals) {
        size_t changed = 0, created = 0;
        for (const JournalFile& f : j.files)
            (f.existed ? changed : created)++;
        const uint64_t restoreBytes = history.RestoreDataBytes(j);
        if (j.IsRestore()) {
            // Only while a restore is cut off: the next run completes it.
            if (json) {
                nlohmann::json reapplies = nlohmann::json::array();
                for (const std::string& folder : j.reapplies)
                    reapplies.push_back(JsonName(folder));
                installs.push_back({{"number", j.number},
                                    {"folder", JsonName(InstallFolderName(j))},
                                    {"kind", "restore"},
                                    {"state", JournalStateName(j.state)},
                                    {"time", j.time},
                                    {"removes", JsonName(j.removes)},
                                    {"reapplies", reapplies},
                                    {"files", FilesJson(game, j)},
                                    {"restoreBytes", restoreBytes}});
            } else {
                Print("%s  %-9s  %s  restore taking out install %s, not finished (the next install or "
                            "restore completes it)\n",
                            InstallFolderName(j).c_str(), JournalStateName(j.state), When(j.time).c_str(),
                            j.removes.c_str());
            }
            continue;
        }
        if (json) {
            nlohmann::json install = InstallJson(j);
            install.update({{"kind", "install"},
                            {"state", JournalStateName(j.state)},
                            {"time", j.time},
                            {"packSize", j.packHash.empty() ? nlohmann::json() : nlohmann::json(j.packSize)},
                            {"packHash", TextOrNull(j.packHash)},
                            {"sha256", IsPackHash(j.packHash) ? nlohmann::json(j.packHash) : nlohmann::json()},
                            {"records", j.records},
                            {"filesChanged", changed},
                            {"filesCreated", created},
                            {"files", FilesJson(game, j)},
                            {"edits", EditsJson(j)},
                            {"restoreBytes", restoreBytes}});
            installs.push_back(install);
        } else {
            // The pack's SHA-256 last, to compare with what its download page
            // publishes; journals from before it recorded another hash.
            const std::string sha256 = IsPackHash(j.packHash) ? ", sha256 " + j.packHash : "";
            Print("%s  %-9s  %s  %s  %s, %s changed, %zu created, %s of restore data%s\n",
                  InstallFolderName(j).c_str(), JournalStateName(j.state), When(j.time).c_str(), PackShown(j).c_str(),
                  CountText(j.records, "record").c_str(), CountText(changed, "file").c_str(), created,
                  SizeText(restoreBytes).c_str(), sha256.c_str());
            for (const JournalFile& f : j.files)
                if (WroteProgramFile(f))
                    Print("      program file: %s\n", ToHost(os::GamePathInMessage(f.relative)).c_str());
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
        "restore", "Undo the last finished install (every file it changed back, every file it made removed); "
                   "with N, take install N out and make every later one again without it");
    static std::string game, number;
    static bool all = false, force = false, dryRun = false, json = false;
    AddGameOption(restore, game);
    // An empty N is a mistake of the caller's (an unset variable in a
    // script), never "no number": that would undo the last install.
    restore->add_option("N", number, "the install to take out, by its number in history (default: the last)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return text.empty() ? std::string("\"\" is not an install number") : std::string();
            },
            "N"));
    restore->add_flag("--all", all, "undo every recorded install, back to the game before the first");
    restore->add_flag("--force", force, "restore even files that changed since the install (the last only)");
    restore->add_flag("--dry-run", dryRun,
                      "say what would be put back, removed and made again, from the plan the restore executes; "
                      "change nothing");
    restore->add_flag("--json", json, "with --dry-run: as JSON (restores, steps, makesAgain, thenRestores)");
    SetAction(restore, [] {
        if (!number.empty() && (all || force))
            return UsageMistake("restore", std::string(all ? "--all" : "--force") +
                                               " goes with restore alone, not with an install's number");
        if (!number.empty() && InstallNumberTyped(number) == 0)
            return UsageMistake("restore", number + " is not an install number (one that history lists, such as 3 or 0003)");
        if (json && !dryRun)
            return UsageMistake("restore", "--json goes with --dry-run");
        return number.empty() ? Restore(game, all, force, dryRun, json) : RestoreNumber(game, number, dryRun, json);
    });

    CLI::App* history = app.add_subcommand("history", "List the installs recorded in the game folder");
    static std::string historyGame, historyNumber;
    static bool historyJson = false;
    AddGameOption(history, historyGame);
    history->add_option("N", historyNumber, "an install's number: list what it wrote, record by record");
    history->add_flag("--json", historyJson,
                      "as JSON: number, folder, kind, state, time, pack (path, name, version, author, size, hash, sha256), "
                      "records, files changed and created and each file, bytes of restore data");
    SetAction(history, [] {
        return historyNumber.empty() ? History(historyGame, historyJson)
                                     : HistoryOf(historyGame, historyNumber, historyJson);
    });
}

}  // namespace cli
