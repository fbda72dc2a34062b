// bigpatch disable | enable | top: an install taken out of the game with its
// pack kept, made again on top, or moved to the top (history/DisableInstall.h).
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/ConsoleInstallUi.h"
#include "cli/InstallNames.h"
#include "cli/RestoreReport.h"
#include "cli/UsageMistakes.h"
#include "install/SizeText.h"
#include "history/BackupLayout.h"
#include "history/DisableInstall.h"
#include "history/GameEntry.h"

namespace cli {
namespace {

// Runs disable, enable and top, and turns the status each operation returns into a message and an
// exit code. WithNumber checks the typed number first and then calls the action, which finds the
// game, does the work and passes an unsuccessful status to ReportDisable or ReportEnable. Top uses
// both halves, so it holds a RestoreResult for the taking out and an EnableResult for the
// installing again.
std::string Numbered(int number)
{
    // InstallFolderName takes a journal, so a blank one carrying just the number stands in for the
    // new install, of which the caller knows only that.
    Journal recorded;
    recorded.number = number;
    return InstallFolderName(recorded);
}

// What the disable did, or why it did nothing (`verb`: "disabled", "moved").
int ReportDisable(const std::string& game, const std::string& numberText, const RestoreResult& result,
                  const char* verb, const char* command)
{
    const std::string named = InstallNamed(result.install);
    // Callers come here only with a status other than Restored. The verb and command differ
    // between disable and top, so that one switch words the refusals of both.
    switch (result.status) {
    case RestoreResult::Status::NotRecorded: return NotRecorded(game, numberText, result.recorded, command);
    case RestoreResult::Status::AlreadyDisabled:
        Error(named + " is disabled already; nothing was changed (bigpatch enable " + numberText +
              " installs it again)");
        return kExitFailed;
    case RestoreResult::Status::Pruned:
        Error(named + " was pruned: its restore data was dropped, so it cannot be taken out; nothing was changed");
        return kExitFailed;
    case RestoreResult::Status::PackUnusable:
        Error(named + " cannot be " + verb + ": " + ToHost(result.blockedWhy) +
              "; nothing was changed (bigpatch restore " + numberText + " removes it for good)");
        return kExitFailed;
    // The reasons are printed first, then the line saying that the game was left alone.
    case RestoreResult::Status::Refused:
        PrintTakingOutRefused(result);
        Error("nothing of " + named + " was " + verb + "; the game is as it was");
        return kExitFailed;
    default: return kExitOk;
    }
}

// The files a restore of the last install put back and removed, or the
// later installs made again without it.
std::string TakenOut(const RestoreResult& result)
{
    // Reapplied installs take precedence over the file counts: when there are any, their names are
    // the whole text.
    if (!result.reapplied.empty()) {
        std::string again;
        for (const Journal& j : result.reapplied)
            again += (again.empty() ? "" : ", ") + InstallNamed(j);
        return "made again without it: " + again;
    }
    size_t back = 0, removed = 0;
    // A file that existed before the install counts as put back, one that the install created as
    // removed. With existed true, true, false, back is 2 and removed is 1.
    for (const JournalFile& f : result.install.files)
        (f.existed ? back : removed)++;
    return CountText(back, "file") + " put back, " + std::to_string(removed) + " removed";
}

// Gives a warning only: the operation itself succeeded, so the caller's exit code does not change.
void WarnUnfinished(const RestoreResult& result)
{
    if (!result.unfinished.empty())
        Warn("the game is as it should be, but its records could not all be brought up to date (" +
             ToHost(result.unfinished) + "); the next command on the game completes them");
}

int Disable(const std::string& gameOption, const std::string& numberText)
{
    const std::unique_ptr<GameEntry> entry = EnterGameOf(gameOption);
    if (!entry)
        return kExitFailed;
    // The entry stays in scope until the function returns, since game may refer to a string held
    // by its history.
    const std::string& game = entry->History().GameFolder();
    const RestoreResult result = DisableInstall(game, InstallNumberTyped(numberText));
    // Anything but Restored means that the install was not taken out, so the success line and the
    // warning below are skipped.
    if (result.status != RestoreResult::Status::Restored)
        return ReportDisable(game, numberText, result, "disabled", "disable");
    Print("disabled %s: %s; its pack is kept (bigpatch enable %s installs it again)\n",
          InstallNamed(result.install).c_str(), TakenOut(result).c_str(), numberText.c_str());
    WarnUnfinished(result);
    return kExitOk;
}

// Why enable (or the second half of top) did nothing.
int ReportEnable(const std::string& game, const std::string& numberText, const EnableResult& result)
{
    const std::string named = InstallNamed(result.install);
    // Enabled is dealt with by the callers, so this switch words the failures, each of which
    // leaves the install as it was.
    switch (result.status) {
    case EnableResult::Status::NotRecorded: return NotRecorded(game, numberText, result.recorded, "enable");
    case EnableResult::Status::NotDisabled:
        Error(named + " is not disabled (it is " + JournalStateName(result.install.state) +
              "); nothing was changed");
        return kExitFailed;
    case EnableResult::Status::PackUnusable:
        Error(named + " cannot be enabled: " + ToHost(result.why) + "; nothing was changed (bigpatch restore " +
              numberText + " removes its record)");
        return kExitFailed;
    case EnableResult::Status::Failed:
        Error(named + " stays disabled; nothing was changed");
        return kExitFailed;
    default: return kExitOk;
    }
}

// Unlike Disable, this holds no GameEntry of its own and passes EnableInstall just the folder. The
// console ui serves the install and also reports a FileError, which ends the command with a
// failure.
int Enable(const std::string& gameOption, const std::string& numberText)
{
    const std::string game = GameOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    ConsoleInstallUi ui;
    EnableResult result;
    try {
        result = EnableInstall(game, InstallNumberTyped(numberText), ui);
    } catch (const FileError& e) {
        ui.ReportFileError(e.Path(), e.Cause());
        return kExitFailed;
    }
    // Checked before the success line, because result.number is used there as the number of the
    // new install.
    if (result.status != EnableResult::Status::Enabled)
        return ReportEnable(game, numberText, result);
    // The record enabled and the install it produced have different numbers: enabling 3 may print
    // that it was installed again as 7.
    Print("enabled %s: installed again on top, as %s\n", InstallNamed(result.install).c_str(),
          Numbered(result.number).c_str());
    return kExitOk;
}

// One call does both halves, and afterwards the two results are checked in the order the work
// happened: nothing to do, not taken out, taken out but not installed again, moved. Changing that
// order would blame the wrong half.
int Top(const std::string& gameOption, const std::string& numberText)
{
    const std::string game = GameOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    ConsoleInstallUi ui;
    RestoreResult taken;
    EnableResult result;
    try {
        result = MoveInstallToTop(game, InstallNumberTyped(numberText), ui, taken);
    } catch (const FileError& e) {
        ui.ReportFileError(e.Path(), e.Cause());
        return kExitFailed;
    }
    // Comes first because it is a success in which nothing was taken out, so the taken result must
    // not be judged.
    if (result.status == EnableResult::Status::OnTopAlready) {
        Print("%s is on top already: no later install is in the game; nothing was changed\n",
              InstallNamed(result.install).c_str());
        return kExitOk;
    }
    if (taken.status != RestoreResult::Status::Restored)
        return ReportDisable(game, numberText, taken, "moved", "top");
    // Said before the second half is judged, so the warning appears whether or not the install
    // could be made again.
    WarnUnfinished(taken);
    // Here the game has changed, as the first half succeeded. The message therefore says where the
    // install now stands and how to try again, instead of claiming that nothing was changed.
    if (result.status != EnableResult::Status::Enabled) {
        Error(InstallNamed(taken.install) + " was taken out but could not be installed again; it stays disabled "
              "(bigpatch enable " + numberText + " tries again)");
        return kExitFailed;
    }
    Print("moved %s to the top: taken out (%s), then installed again as %s\n", InstallNamed(taken.install).c_str(),
          TakenOut(taken).c_str(), Numbered(result.number).c_str());
    return kExitOk;
}

// N, as restore N takes it: digits alone, or a usage mistake.
void AddNumber(CLI::App* command, std::string& number)
{
    // Kept as text, so messages can repeat the number just as it was typed, such as 0003.
    command->add_option("N", number, "the install, by its number in history")->required();
}

// The gate in front of all three actions. They parse the text again themselves and rely on this
// check having turned down anything that yields 0.
int WithNumber(const char* command, const std::string& number, int (*action)(const std::string&, const std::string&),
               const std::string& game)
{
    // Zero is the mark for text that is no install number, so a typed 0 is refused as well.
    if (InstallNumberTyped(number) == 0)
        return UsageMistake(command, number + " is not an install number (one that history lists, such as 3 or 0003)");
    return action(game, number);
}

}  // namespace

void AddDisableCommands(CLI::App& app)
{
    // Each command has its own pair of variables, static because the captureless actions below
    // read them once the command line is parsed.
    static std::string disableGame, disableNumber, enableGame, enableNumber, topGame, topNumber;
    CLI::App* disable = app.add_subcommand(
        "disable", "Take install N out of the game as restore N does, but keep its pack and its record "
                   "(history shows it disabled), to enable it again");
    AddGameOption(disable, disableGame);
    AddNumber(disable, disableNumber);
    SetAction(disable, [] { return WithNumber("disable", disableNumber, Disable, disableGame); });

    CLI::App* enable = app.add_subcommand(
        "enable", "Install disabled install N again from the pack it kept, on top of every other install");
    AddGameOption(enable, enableGame);
    AddNumber(enable, enableNumber);
    SetAction(enable, [] { return WithNumber("enable", enableNumber, Enable, enableGame); });

    CLI::App* top = app.add_subcommand(
        "top", "Move install N to the top (disable, then enable), so that its files win every conflict");
    AddGameOption(top, topGame);
    AddNumber(top, topNumber);
    SetAction(top, [] { return WithNumber("top", topNumber, Top, topGame); });
}

}  // namespace cli
