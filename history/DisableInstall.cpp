#include "history/DisableInstall.h"

#include "history/BackupLayout.h"
#include "history/GameEntry.h"
#include "history/InstallHistory.h"
#include "history/RestoreAnyInstall.h"
#include "install/InstallRun.h"

namespace {

// Install `number` among those `question` counts, or why not.
EnableResult Find(const InstallHistory& history, int number, HistoryQuestion question)
{
    EnableResult result;
    const Journal* named = history.Numbered(number, HistoryQuestion::RestoreN);
    if (!named) {
        for (const Journal& j : history.Counting(HistoryQuestion::RestoreN))
            result.recorded.push_back(j.number);
        return result;
    }
    result.install = *named;
    if (!CountsFor(*named, question)) {
        result.status = EnableResult::Status::NotDisabled;
        return result;
    }
    result.why = history.KeptPackFault(*named);
    result.status = result.why.empty() ? EnableResult::Status::Enabled : EnableResult::Status::PackUnusable;
    return result;
}

// The install run on the kept pack of `disabled`, on top.
EnableResult RunEnable(const std::string& gameFolder, const Journal& disabled, InstallUi& ui)
{
    EnableResult result;
    result.install = disabled;
    InstallRequest request;
    request.gameFolder = gameFolder;
    request.packPath = InstallFolder(gameFolder, disabled) + disabled.keptPack;
    request.packShown = disabled.pack;  // as the disabled install was given it
    request.edits = disabled.edits;
    request.enables = InstallFolderName(disabled);
    InstallRecordList records;
    InstallRunReport report;
    if (RunInstall(request, records, ui, &report) != InstallOutcome::Complete) {
        result.status = EnableResult::Status::Failed;
        return result;
    }
    result.status = EnableResult::Status::Enabled;
    result.number = report.number;
    return result;
}

}  // namespace

RestoreResult DisableInstall(const std::string& gameFolder, int number)
{
    const InstallHistory history = InstallHistory::Enter(gameFolder);
    RestoreResult result;
    const Journal* named = history.Numbered(number, HistoryQuestion::RestoreN);
    if (!named) {
        result.status = RestoreResult::Status::NotRecorded;
        for (const Journal& j : history.Counting(HistoryQuestion::RestoreN))
            result.recorded.push_back(j.number);
        return result;
    }
    result.install = *named;
    if (named->state == JournalState::Disabled) {
        result.status = RestoreResult::Status::AlreadyDisabled;
        return result;
    }
    if (named->state == JournalState::Pruned) {
        result.status = RestoreResult::Status::Pruned;
        return result;
    }
    // Without its pack it could never be enabled: that is a removal, which
    // restore N is for.
    result.blockedWhy = history.KeptPackFault(*named);
    if (!result.blockedWhy.empty()) {
        result.status = RestoreResult::Status::PackUnusable;
        return result;
    }
    return RestoreInstall(gameFolder, number, false, true);
}

EnableResult EnableInstall(const std::string& gameFolder, int number, InstallUi& ui)
{
    Journal disabled;
    {
        const GameEntry entry(gameFolder, ui);
        EnableResult found = Find(entry.History(), number, HistoryQuestion::Enable);
        if (found.status != EnableResult::Status::Enabled)
            return found;
        disabled = found.install;
    }
    // The run takes the lock again, and refuses when the record is no
    // longer disabled by then.
    return RunEnable(gameFolder, disabled, ui);
}

EnableResult MoveInstallToTop(const std::string& gameFolder, int number, InstallUi& ui, RestoreResult& taken)
{
    Journal disabled;
    {
        const GameEntry entry(gameFolder, ui);
        const InstallHistory& history = entry.History();
        EnableResult found = Find(history, number, HistoryQuestion::Restore);
        taken.install = found.install;
        if (found.status == EnableResult::Status::Enabled) {
            const Journal* last = history.Last(HistoryQuestion::Owners);
            if (last && last->number == number) {
                found.status = EnableResult::Status::OnTopAlready;
                taken.status = RestoreResult::Status::NothingToUndo;
                return found;
            }
        }
        taken = DisableInstall(gameFolder, number);
        if (taken.status != RestoreResult::Status::Restored) {
            found.status = EnableResult::Status::NotRecorded;
            return found;
        }
        disabled = taken.install;
    }
    disabled.state = JournalState::Disabled;
    return RunEnable(gameFolder, disabled, ui);
}
