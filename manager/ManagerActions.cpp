#include "manager/ManagerActions.h"

#include <algorithm>
#include <optional>
#include <set>

#include "gameindex/FileIndex.h"
#include "gameindex/IndexVerification.h"
#include "history/BackupLayout.h"
#include "history/DisableInstall.h"
#include "history/GameEntry.h"
#include "history/InstallHistory.h"
#include "history/InstallOwners.h"
#include "history/InstallRestore.h"
#include "history/PruneInstalls.h"
#include "history/RestoreAnyInstall.h"
#include "install/GameLock.h"
#include "install/InstallRun.h"
#include "manager/InstallRows.h"
#include "os/File.h"
#include "os/PathText.h"

namespace manager {
namespace {

constexpr size_t kShownNames = 12;

std::string Shown(const std::string& programText) { return os::ShownText(programText); }

// "1.1 MB (1203336 bytes)"
std::string ByteCount(uint64_t bytes)
{
    return Utf8Text(ByteCountText(bytes)) + (bytes >= 1024 ? " (" + std::to_string(bytes) + " bytes)" : "");
}

// "a, b, c and 4 more"
std::string NameList(const std::vector<std::string>& names)
{
    std::string list;
    for (size_t i = 0; i < names.size() && i < kShownNames; ++i) list += (i ? ", " : "") + names[i];
    if (names.size() > kShownNames) list += " and " + std::to_string(names.size() - kShownNames) + " more";
    return list;
}

std::string KeptCopy(const UnrestorableFile& file) { return "its kept copy " + Shown(file.kept) + " " + file.why; }

std::string RefusalText(const RestoreResult& result, const char* verb = "removed")
{
    std::string text = "Nothing of " + InstallNamed(result.install) + " was " + verb + "; the game is as it was.\n";
    for (const std::string& file : result.changed) text += "\n" + Shown(file) + " has changed since it was installed.";
    for (const UnrestorableFile& file : result.unrestorable)
        text += "\n" + Shown(file.relative) + " cannot be put back: " + KeptCopy(file) + ".";
    if (result.blockedBy)
        text += "\n" + InstallNamed(*result.blockedBy) + " cannot be made again without " +
                InstallNamed(result.install) + ": " + Shown(result.blockedWhy) + ".";
    return text;
}

// Runs `work` holding the game's lock, the waiting notice shown while
// another command holds it; a file error (the lock among them) is a box.
template <typename Work>
void Locked(ActionContext& context, Work work)
{
    try {
        GameLock lock(context.game, GameLock::Folder::IfThere, context.ui);
        work();
    } catch (const FileError& e) {
        context.ui.ReportFileError(e.Path(), e.Cause());
    }
}

}  // namespace

std::string InstallNamed(const Journal& install) { return InstallNamedText(install); }

void ReadHistory(ActionContext& context, const std::function<void(const InstallHistory&)>& read)
{
    const GameEntry entry(context.game, context.ui);
    read(entry.History());
}

void InstallPack(ActionContext& context, const std::string& pack)
{
    InstallRequest request;
    request.gameFolder = context.game;
    request.packPath = pack;
    context.step("Planning the install of " + Shown(pack) + "...");
    InstallPlan plan = PlanInstall(request);
    std::vector<std::string> questions;
    if (plan.Holds()) {
        // The installs as the install will find them, read whole; the lock
        // goes before the question.
        std::optional<InstallHistory> history;
        try {
            ReadHistory(context, [&](const InstallHistory& read) { history = read; });
            const InstallOwners owners(history->All());
            MarkOverrides(plan, owners);
            std::vector<std::string> overridden;
            std::set<int> seen;
            for (const PlannedRecord& record : plan.records)
                if (record.overridesInstall != 0 && seen.insert(record.overridesInstall).second)
                    for (const Journal& j : owners.Journals())
                        if (j.number == record.overridesInstall) overridden.push_back(InstallNamed(j));
            if (!overridden.empty())
                questions.push_back("It writes over what earlier installs put into the game: " + NameList(overridden) +
                                    ".");
        } catch (const FileError& e) {
            context.ui.ReportFileError(e.Path(), e.Cause());
            return;
        }
        std::vector<std::string> programs;
        for (const std::string& file : ProgramFilesOf(plan)) programs.push_back(Shown(file));
        if (!programs.empty())
            questions.push_back("It puts program files into the game folder, which run with your rights: " +
                                NameList(programs) + ".");
        // An unreadable backup folder asks nothing here: the install says what is wrong.
        std::optional<Journal> earlier;
        try {
            earlier = history->InstallOfPack(pack);
        } catch (const FileError&) {
        }
        if (earlier)
            questions.push_back("It is installed already: " + SamePackText(*earlier, InstallNamed(*earlier)) +
                                "; every entry it adds would stand twice.");
    }
    if (!questions.empty()) {
        std::string text = Shown(pack) + ":\n";
        for (const std::string& q : questions) text += "\n" + q;
        text += "\n\nInstall it?";
        if (!context.ask(text)) {
            context.step("Nothing was installed.");
            return;
        }
    }
    // A plan that stops is the run's own box, before anything changes.
    context.step("Installing " + Shown(pack) + "...");
    InstallRecordList records;
    const InstallOutcome outcome = RunInstall(request, records, context.ui);
    context.step(outcome == InstallOutcome::Complete ? "Installed " + Shown(pack) + "."
                                                     : "The install of " + Shown(pack) + " did not take place.");
}

void RemoveInstall(ActionContext& context, int number)
{
    Locked(context, [&] {
        context.step("Removing install " + std::to_string(number) + "...");
        const RestoreResult result = RestoreInstall(context.game, number);
        switch (result.status) {
        case RestoreResult::Status::NotRecorded:
        case RestoreResult::Status::NothingToUndo:
            context.tell("Install " + std::to_string(number) + " is no finished install recorded in this game.",
                         BoxIcon::Stop);
            context.step("Nothing was removed.");
            return;
        case RestoreResult::Status::Refused:
            context.tell(RefusalText(result), BoxIcon::Stop);
            context.step("Nothing was removed.");
            return;
        case RestoreResult::Status::Pruned:
            context.tell(InstallNamed(result.install) + " was pruned: its restore data was dropped, so it cannot be "
                         "taken out; nothing was changed.", BoxIcon::Stop);
            context.step("Nothing was removed.");
            return;
        case RestoreResult::Status::Dropped:
            context.step("Removed disabled " + InstallNamed(result.install) +
                         ": its record and its kept pack; the game was not changed.");
            return;
        default:
            break;
        }
        std::string text = "Removed " + InstallNamed(result.install) + ".";
        if (!result.reapplied.empty()) {
            std::vector<std::string> again;
            for (const Journal& j : result.reapplied) again.push_back(InstallNamed(j));
            text += " Made again without it: " + NameList(again) + ".";
        }
        if (!result.unfinished.empty())
            text += "\n\nThe game is restored, but its records could not all be brought up to date (" +
                    Shown(result.unfinished) + "); the next install or restore completes them.";
        context.step(text);
    });
}

namespace {

// "made again without it: install 0003 (...)", or the files put back and
// removed, as the command line says them.
std::string TakenOut(const RestoreResult& result)
{
    if (!result.reapplied.empty()) {
        std::vector<std::string> again;
        for (const Journal& j : result.reapplied) again.push_back(InstallNamed(j));
        return "made again without it: " + NameList(again);
    }
    size_t back = 0, removed = 0;
    for (const JournalFile& f : result.install.files) (f.existed ? back : removed)++;
    return std::to_string(back) + (back == 1 ? " file" : " files") + " put back, " + std::to_string(removed) +
           " removed";
}

// Why a disable (or the first half of a move to top) did nothing, as a box;
// false when it did its work.
bool DisableRefused(ActionContext& context, const RestoreResult& result, int number, const char* verb)
{
    const std::string named = InstallNamed(result.install);
    std::string text;
    switch (result.status) {
    case RestoreResult::Status::Restored: return false;
    case RestoreResult::Status::NotRecorded:
        text = "Install " + std::to_string(number) + " is no finished install recorded in this game.";
        break;
    case RestoreResult::Status::AlreadyDisabled: text = named + " is disabled already; nothing was changed."; break;
    case RestoreResult::Status::Pruned:
        text = named + " was pruned: its restore data was dropped, so it cannot be taken out; nothing was changed.";
        break;
    case RestoreResult::Status::PackUnusable:
        text = named + " cannot be " + verb + ": " + Shown(result.blockedWhy) +
               "; nothing was changed (Remove takes it out for good).";
        break;
    default: text = RefusalText(result, verb); break;
    }
    context.tell(text, BoxIcon::Stop);
    context.step("Nothing was changed.");
    return true;
}

// Why an enable did nothing: a box, but for a run that showed its own.
void EnableRefused(ActionContext& context, const EnableResult& result, int number)
{
    const std::string named = InstallNamed(result.install);
    switch (result.status) {
    case EnableResult::Status::NotRecorded:
        context.tell("Install " + std::to_string(number) + " is no finished install recorded in this game.",
                     BoxIcon::Stop);
        break;
    case EnableResult::Status::NotDisabled:
        context.tell(named + " is not disabled; nothing was changed.", BoxIcon::Stop);
        break;
    case EnableResult::Status::PackUnusable:
        context.tell(named + " cannot be enabled: " + Shown(result.why) + "; nothing was changed.", BoxIcon::Stop);
        break;
    default: break;  // Failed: the run's box was shown
    }
    context.step(named + " stays disabled; nothing was changed.");
}

std::string Numbered(int number)
{
    Journal recorded;
    recorded.number = number;
    return InstallFolderName(recorded);
}

}  // namespace

void DisableInstallAction(ActionContext& context, int number)
{
    Locked(context, [&] {
        context.step("Disabling install " + std::to_string(number) + "...");
        const RestoreResult result = DisableInstall(context.game, number);
        if (DisableRefused(context, result, number, "disabled")) return;
        context.step("Disabled " + InstallNamed(result.install) + ": " + TakenOut(result) + "; its pack is kept.");
    });
}

void EnableInstallAction(ActionContext& context, int number)
{
    context.step("Enabling install " + std::to_string(number) + "...");
    try {
        const EnableResult result = EnableInstall(context.game, number, context.ui);
        if (result.status != EnableResult::Status::Enabled) return EnableRefused(context, result, number);
        context.step("Enabled " + InstallNamed(result.install) + ": installed again on top, as " +
                     Numbered(result.number) + ".");
    } catch (const FileError& e) {
        context.ui.ReportFileError(e.Path(), e.Cause());
    }
}

void MoveToTopAction(ActionContext& context, int number)
{
    context.step("Moving install " + std::to_string(number) + " to the top...");
    try {
        RestoreResult taken;
        const EnableResult result = MoveInstallToTop(context.game, number, context.ui, taken);
        if (result.status == EnableResult::Status::OnTopAlready) {
            context.step(InstallNamed(result.install) + " is on top already: no later install is in the game; "
                         "nothing was changed.");
            return;
        }
        if (DisableRefused(context, taken, number, "moved")) return;
        if (result.status != EnableResult::Status::Enabled) {
            context.tell(InstallNamed(taken.install) + " was taken out but could not be installed again; it stays "
                         "disabled (check its box to try again).", BoxIcon::Stop);
            context.step(InstallNamed(taken.install) + " stays disabled.");
            return;
        }
        context.step("Moved " + InstallNamed(taken.install) + " to the top: taken out (" + TakenOut(taken) +
                     "), then installed again as " + Numbered(result.number) + ".");
    } catch (const FileError& e) {
        context.ui.ReportFileError(e.Path(), e.Cause());
    }
}

void RemoveAllInstalls(ActionContext& context)
{
    Locked(context, [&] {
        int undone = 0;
        for (;;) {
            context.step("Removing the last install (" + std::to_string(undone) + " removed so far)...");
            const RestoreResult result = RestoreLastInstall(context.game, false);
            if (result.status == RestoreResult::Status::NothingToUndo) break;
            if (result.status == RestoreResult::Status::Refused) {
                context.tell(RefusalText(result) + (undone ? "\n\nThe " + std::to_string(undone) +
                                                                 " installs after it were removed."
                                                           : std::string()),
                             BoxIcon::Stop);
                context.step("Stopped at " + InstallNamed(result.install) + ".");
                return;
            }
            ++undone;
        }
        context.step(undone ? "Removed every install: " + std::to_string(undone) + "."
                            : "No finished install is recorded.");
    });
}

void FreeSpace(ActionContext& context, size_t keep)
{
    std::vector<int> numbers;
    std::string text;
    Locked(context, [&] {
        context.step("Measuring the restore data...");
        const PruneResult result = PruneInstalls(context.game, keep, false);
        std::vector<std::string> names;
        for (const Journal& j : result.dropped) {
            numbers.push_back(j.number);
            names.push_back(InstallNamed(j));
        }
        if (!names.empty())
            text = "Free " + ByteCount(result.bytes) + ": the restore data of " + NameList(names) +
                   ".\n\nThose installs then stay in the game for good: they can no longer be removed.\n\nFree it?";
    });
    if (numbers.empty()) {
        if (text.empty()) context.step("Nothing to free: every install keeps its restore data.");
        return;
    }
    // The question is asked without the lock held: another install need
    // not wait for its answer. What is dropped must still be what was asked.
    if (!context.ask(text)) {
        context.step("Nothing was freed.");
        return;
    }
    Locked(context, [&] {
        std::vector<int> now;
        for (const Journal& j : PruneInstalls(context.game, keep, false).dropped) now.push_back(j.number);
        if (now != numbers) {
            context.tell("The installs changed while the question stood; nothing was freed.", BoxIcon::Stop);
            return;
        }
        context.step("Freeing the restore data...");
        const PruneResult done = PruneInstalls(context.game, keep, true);
        context.step("Freed " + ByteCount(done.bytes) + ".");
    });
}

void CheckGame(ActionContext& context)
{
    try {
        context.step("Checking the index and the header files against the archives...");
        const GameIndexFindings findings = VerifyGameIndex(context.game);
        // A file that cannot be read stops the check, as it stops the game.
        if (findings.indexFailure && !findings.records)
            throw *findings.indexFailure;
        std::vector<std::string> problems;
        if (!findings.indexPresent)
            problems.push_back(Shown(findings.indexPath) + ": there is no index");
        else if (!findings.IndexMatches())  // an index not even read as one among them
            problems.push_back(Shown(findings.indexPath) +
                               ": does not match the game's archives (fat rebuild makes it anew)");
        for (const HeaderFileFindings& header : findings.headerFiles) {
            if (header.failure)
                throw *header.failure;
            if (!header.differences.empty())
                problems.push_back(Shown(header.path) + ": does not describe its archive (" +
                                   Shown(header.differences.front()) + "; fat rebuild --bh rewrites it)");
        }
        if (problems.empty()) {
            context.tell("The game's index matches its archives, and so do its " +
                             std::to_string(findings.headerFiles.size()) + " header files.",
                         BoxIcon::Information);
            context.step("The game checks out.");
        } else {
            std::string text = "The game's files do not agree with its archives:\n";
            for (const std::string& p : problems) text += "\n" + p;
            context.tell(text, BoxIcon::Stop);
            context.step("The game does not check out.");
        }
    } catch (const FileError& e) {
        context.ui.ReportFileError(e.Path(), e.Cause());
        context.step("The check could not be made.");
    }
}

std::string InstallDetailsText(const InstallHistory& history, int number)
{
    const InstallOwners owners(history.All());
    const std::vector<Journal>& journals = owners.Journals();
    size_t index = journals.size();
    for (size_t i = 0; i < journals.size(); ++i)
        if (journals[i].number == number) index = i;
    if (index == journals.size()) {
        // A disabled install counts for no owner: what it wrote when it was in.
        for (const Journal& d : history.All())
            if (d.number == number && d.state == JournalState::Disabled) {
                std::string text = InstallNamed(d) + "\r\nPack: " + Shown(d.pack) +
                                   "\r\n\r\nDisabled: nothing of it is in the game; its pack is kept to install it "
                                   "again (check its box). When it was in, it wrote:\r\n";
                for (const JournalWrite& w : d.writes)
                    if (w.file < d.files.size())
                        text += Shown(w.kind == RecordKind::Copy ? d.files[w.file].relative
                                                                 : d.files[w.file].relative + ": " + w.entry) +
                                " (" + RecordKindName(w.kind) + ")\r\n";
                return text;
            }
        return "Install " + std::to_string(number) + " is no finished install.";
    }
    const Journal& j = journals[index];
    std::string text = InstallNamed(j) + "\r\nPack: " + Shown(j.pack) + "\r\n";
    if (!j.identity.author.empty()) text += "Author: " + j.identity.author + "\r\n";
    text += "\r\n";
    for (const JournalWrite& w : WritesOf(j)) {
        if (w.file >= j.files.size()) continue;
        const std::string& relative = j.files[w.file].relative;
        const OwnedThing* thing = w.kind == RecordKind::Copy ? owners.File(relative) : owners.Entry(relative, w.entry);
        std::string line = Shown(w.kind == RecordKind::Copy ? relative : relative + ": " + w.entry);
        line += std::string(" (") + RecordKindName(w.kind) + "): ";
        const int owner = thing ? thing->Owner() : -1;
        if (!thing)
            line += "not followed";
        else if (owner < 0)
            line += "the game reads its own entry, ahead of this one";
        else if (thing->touches[owner].install == index)
            line += "read by the game";
        else
            line += "overridden by " + InstallNamed(journals[thing->touches[owner].install]);
        text += line + "\r\n";
    }
    for (const ArchiveEdit& edit : j.edits)
        text += Shown(edit.archive + ": " + edit.entry) + " (" + RecordKindName(edit.kind) + ")\r\n";
    // A journal from before writes were recorded tells its loose files
    // alone (WritesOf): what it did in archives is not known.
    if (j.writes.empty() && j.edits.empty() &&
        std::any_of(j.files.begin(), j.files.end(), [](const JournalFile& f) { return f.kind == PlannedFileKind::Archive; }))
        text += "This install's journal predates the record of the archive entries it wrote.\r\n";
    return text;
}

std::string ConflictsText(const InstallHistory& history)
{
    const InstallOwners owners(history.All());
    const std::vector<const OwnedThing*> conflicts = owners.Conflicts();
    if (conflicts.empty()) return "No file or entry was written by more than one recorded install.\r\n";
    std::string text;
    for (const OwnedThing* thing : conflicts) {
        const int owner = thing->Owner();
        text += Shown(thing->isEntry ? thing->file + ": " + thing->entry : thing->file) + "\r\n";
        for (size_t i = 0; i < thing->touches.size(); ++i)
            text += "    " + InstallNamed(owners.Journals()[thing->touches[i].install]) + ": " +
                    RecordKindName(thing->touches[i].kind) +
                    (static_cast<int>(i) == owner ? ", read by the game" : "") + "\r\n";
        if (owner < 0) text += "    the game reads its own entry, ahead of those added\r\n";
    }
    return text;
}

}  // namespace manager
