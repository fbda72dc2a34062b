#include "manager/ManagerActions.h"

#include <optional>
#include <set>

#include "gameindex/FileIndex.h"
#include "gameindex/GameFilesCheck.h"
#include "history/BackupLayout.h"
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

constexpr size_t kShownDifferences = 5;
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

std::string RefusalText(const RestoreResult& result)
{
    std::string text = "Nothing of " + InstallNamed(result.install) + " was removed; the game is as it was.\n";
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

void InstallPack(ActionContext& context, const std::string& pack)
{
    InstallRequest request;
    request.gameFolder = context.game;
    request.packPath = pack;
    context.step("Planning the install of " + Shown(pack) + "...");
    InstallPlan plan = PlanInstall(request);
    std::vector<std::string> questions;
    if (plan.Holds()) {
        try {
            const InstallOwners owners(ListJournals(context.game));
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
            earlier = InstallHistory(context.game).InstallOfPack(pack);
        } catch (const FileError&) {
        }
        if (earlier)
            questions.push_back("It is installed already: " + InstallNamed(*earlier) +
                                " is this pack, byte for byte; every entry it adds would stand twice.");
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
        context.step("Checking the index against the archives...");
        const std::string indexPath = IndexPathOf(context.game);
        std::vector<std::string> problems;
        if (!os::FileExists(indexPath)) {
            problems.push_back(Shown(indexPath) + ": there is no index");
        } else {
            const std::vector<uint8_t> onDisk = os::ReadWholeFile(indexPath);
            if (onDisk != BuildFileIndex(DataFolderOf(context.game)))
                problems.push_back(Shown(indexPath) + ": does not match the game's archives (fat rebuild makes it anew)");
        }
        context.step("Checking the header files...");
        size_t headers = 0;
        for (const std::string& archive : NumberedArchives(context.game)) {
            if (!os::FileExists(HeaderFilePath(archive))) continue;
            ++headers;
            const std::vector<std::string> differences = HeaderFileDifferences(archive, kShownDifferences);
            if (!differences.empty())
                problems.push_back(Shown(HeaderFilePath(archive)) + ": does not describe its archive (" +
                                   Shown(differences.front()) + "; fat rebuild --bh rewrites it)");
        }
        if (problems.empty()) {
            context.tell("The game's index matches its archives, and so do its " + std::to_string(headers) +
                             " header files.",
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

std::string InstallDetailsText(const std::string& game, int number)
{
    const InstallOwners owners(ListJournals(game));
    const std::vector<Journal>& journals = owners.Journals();
    size_t index = journals.size();
    for (size_t i = 0; i < journals.size(); ++i)
        if (journals[i].number == number) index = i;
    if (index == journals.size()) return "Install " + std::to_string(number) + " is no finished install.";
    const Journal& j = journals[index];
    std::string text = InstallNamed(j) + "\r\nPack: " + Shown(j.pack) + "\r\n";
    if (!j.identity.author.empty()) text += "Author: " + j.identity.author + "\r\n";
    text += "\r\n";
    for (const JournalWrite& w : j.writes) {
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
    if (j.writes.empty() && j.edits.empty()) text += "This install's journal predates the record of what it wrote.\r\n";
    return text;
}

std::string ConflictsText(const std::string& game)
{
    const InstallOwners owners(ListJournals(game));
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
