/*
 * Looks for what would stop or surprise an install before it is run, and hands it back as a list
 * of issues. Manifest lines and script records are first brought to one form, ScriptStep, so that
 * the order check and the game check serve both. CheckPackConsistency fills the caller's record
 * list from the pack, which StepsOfRecords and CheckInstallIntoGame can then take. The order and
 * game checks walk the steps in sequence and remember what earlier ones made, because whether a
 * record works depends on those before it.
 */
#include "install/PackCheck.h"

#include <cstring>
#include <optional>
#include <set>

#include "archive/BigDirectory.h"
#include "gameindex/RefPack.h"
#include "install/InstallPlan.h"
#include "install/PathSafety.h"
#include "os/CodePage.h"
#include "os/File.h"
#include "os/FileError.h"
#include "os/NameCompare.h"

namespace {

std::string Shown(const std::string& ansi)
{
    // A name that cannot be converted is quoted in its raw bytes, so that a bad name still gets
    // its message instead of ending the check.
    try {
        return "\"" + os::AnsiToUtf8(ansi) + "\"";
    } catch (const std::exception&) {
        return "\"" + ansi + "\"";
    }
}

// The archives the index rebuild reads: data\zdata_01.big to data\zdata_18.big.
bool IsNumberedDataArchive(const std::string& target)
{
    for (int n = 1; n <= 18; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "data\\zdata_%02d.big", n);
        if (os::NamesEqualNoCase(target, name))
            return true;
    }
    return false;
}

// Operations from 2 up are left out: they change nothing, so it does not matter whether their
// archive exists or what it holds.
bool IsArchiveChange(const ScriptStep& step) { return step.intoArchive != 0 && step.operation <= 1; }

}  // namespace

std::string DescribeIssue(const PackIssue& issue)
{
    // An issue about the pack as a whole has an empty `where` and is shown without a prefix.
    return issue.where.empty() ? issue.text : issue.where + ": " + issue.text;
}

std::vector<ScriptStep> StepsOfManifest(const PackManifest& manifest)
{
    std::vector<ScriptStep> steps;
    for (const ManifestRecord& r : manifest.records)
        steps.push_back({"line " + std::to_string(r.line), static_cast<uint8_t>(r.kind == RecordKind::Copy ? 0 : 1),
                         static_cast<uint8_t>(r.kind == RecordKind::Replace ? 1 : 0), r.name, r.target});
    return steps;
}

// Gives one step per record, in the same order and without gaps: records[0] becomes "record 1".
// CheckInstallIntoGame depends on this when it looks up a failed record's step by its number.
std::vector<ScriptStep> StepsOfRecords(const InstallRecordList& records)
{
    std::vector<ScriptStep> steps;
    for (size_t i = 0; i < records.size(); ++i)
        steps.push_back({"record " + std::to_string(i + 1), records[i]->intoArchive, records[i]->operation,
                         RecordName(*records[i]), RecordTarget(*records[i])});
    return steps;
}

// Works from the script alone, so what it reports are warnings: an archive that no record makes
// may still be present in the game.
std::vector<PackIssue> CheckRecordOrder(const std::vector<ScriptStep>& steps)
{
    std::vector<PackIssue> issues;
    std::vector<std::string> madeFiles;          // loose files earlier records write
    std::vector<std::pair<std::string, size_t>> groupEnds;  // archive -> index of the last record of its last run
    for (size_t i = 0; i < steps.size(); ++i) {
        const ScriptStep& step = steps[i];
        if (step.intoArchive == 0) {
            // Target and name are joined with no separator between them, so the target must bring
            // its own: "data\" and "new.big" make "data\new.big". A later archive record naming
            // that path then counts as having its archive.
            madeFiles.push_back(step.target + step.name);
            continue;
        }
        if (IsArchiveChange(step) && !IsNumberedDataArchive(step.target)) {
            bool made = false;
            for (const std::string& file : madeFiles)
                made = made || os::NamesEqualNoCase(file, step.target);
            if (!made)
                issues.push_back({step.where, false,
                                  std::string(step.operation == 1 ? "replace" : "add") + " into " + Shown(step.target) +
                                      ", which no record before it makes and which is none of the game's data "
                                      "archives data\\zdata_01.big to data\\zdata_18.big; the install stops with "
                                      "\"error opening big!!!\" if the game lacks it (check with --game DIR)"});
        }
        // The installer keeps an archive open only while the following
        // records name the same target, byte for byte.
        const bool continuesRun = i > 0 && steps[i - 1].intoArchive != 0 && steps[i - 1].target == step.target;
        // For targets A, A, B, A the fourth record starts a new run although A is known, and the
        // warning names the second record as the end of the earlier run. A loose file between two
        // records of A breaks the run as well; an operation that changes nothing does not, as long
        // as it names A.
        if (!continuesRun) {
            for (const auto& [target, end] : groupEnds)
                if (target == step.target) {
                    issues.push_back({step.where, false,
                                      "the records for " + Shown(step.target) + " are not consecutive (an earlier run of "
                                      "them ends at " + steps[end].where + "): the installer reads and rewrites the "
                                      "archive once more; put its records together"});
                    break;
                }
        }
        bool found = false;
        for (auto& [target, end] : groupEnds)
            if (target == step.target) {
                // The end moves on even after a warning, so that a third run is reported against
                // the second one and not the first.
                end = i;
                found = true;
            }
        if (!found)
            groupEnds.emplace_back(step.target, i);
    }
    return issues;
}

// Plays the steps against the game's folders and archive directories without changing them.
// `gameFolder` must end in a separator, as paths are made by plain joining. The walk goes on past
// a step that would stop the install, so later trouble is reported too. Issues that would stop it
// carry a last value of true, by which CheckInstallIntoGame tells them from mere warnings.
std::vector<PackIssue> CheckAgainstGame(const std::vector<ScriptStep>& steps, const std::string& gameFolder)
{
    struct ArchiveState {
        std::string target;
        bool known = false;  // its names are known (read from the game)
        std::vector<std::string> names;
    };
    std::vector<PackIssue> issues;
    std::vector<std::string> madeFiles;
    std::vector<ArchiveState> archives;

    for (const ScriptStep& step : steps) {
        if (step.intoArchive == 0) {
            madeFiles.push_back(step.target + step.name);
            const std::string path = gameFolder + step.target + step.name;
            const size_t cut = path.find_last_of("\\/");
            // The last separator stays on the folder, and the message cuts the game folder off its
            // front: "G:\game\data\sub\a.big" is reported as "data\sub\".
            const std::string folder = path.substr(0, cut + 1);
            if (!LeavesGameFolder(step.target + step.name) && !os::FolderExists(folder))
                issues.push_back({step.where, false,
                                  "the game has no folder " + Shown(folder.substr(gameFolder.size())) +
                                      " and the installer makes no folders: the install stops here",
                                  true});
            continue;
        }
        if (!IsArchiveChange(step) || LeavesGameFolder(step.target))
            continue;
        // Archives are matched ignoring case here, unlike the byte-for-byte runs of
        // CheckRecordOrder: two spellings mean one archive, and a name added under one must be
        // found under the other.
        ArchiveState* state = nullptr;
        for (ArchiveState& a : archives)
            if (os::NamesEqualNoCase(a.target, step.target))
                state = &a;
        if (!state) {
            ArchiveState fresh;
            fresh.target = step.target;
            // An archive that an earlier record writes is not read from the game, even if the game
            // has one of that name: its old contents would no longer be there when this step runs.
            bool made = false;
            for (const std::string& file : madeFiles)
                made = made || os::NamesEqualNoCase(file, step.target);
            const std::string path = gameFolder + step.target;
            if (!made) {
                // An archive that cannot be opened is named once; its later
                // records stay quiet (fresh.known stays false).
                if (!os::FileExists(path)) {
                    issues.push_back({step.where, false,
                                      "the game has no " + Shown(step.target) + " and no record before this one makes "
                                      "it: the install stops here with \"error opening big!!!\"", true});
                } else {
                    try {
                        for (const BigDirectoryEntry& e : ReadBigDirectory(path).entries)
                            fresh.names.push_back(e.name);
                        fresh.known = true;
                    } catch (const FileError& e) {
                        issues.push_back({step.where, false,
                                          "the game's " + Shown(step.target) + " cannot be read (" + e.Cause() +
                                              "): the install stops here with \"error opening big!!!\"", true});
                    }
                }
            }
            archives.push_back(std::move(fresh));
            // The pointer is taken after the append and used for this step only, since a later
            // append may move the vector's elements.
            state = &archives.back();
        }
        if (!state->known)
            continue;  // made by the pack itself: its contents are the pack's business
        // The names are those the archive would hold at this step, not at the start. If the game's
        // archive lacks x, an add of x followed by a replace of x passes, while the same two
        // records the other way round report the replace.
        bool present = false;
        for (const std::string& n : state->names)
            present = present || os::NamesEqualNoCase(n, step.name);
        if (step.operation == 1 && !present)
            issues.push_back({step.where, false,
                              "replace of " + Shown(step.name) + ", which " + Shown(step.target) +
                                  " does not hold and no add before this one puts there: the install stops here",
                              true});
        if (step.operation == 0) {
            if (present)
                issues.push_back({step.where, false,
                                  "add of " + Shown(step.name) + ", which " + Shown(step.target) +
                                      " already holds: the archive gets a second entry of that name, and a "
                                      "lookup finds the first (use replace to change it)"});
            // The name is recorded even when it was present already, as the add still makes an
            // entry.
            state->names.push_back(step.name);
        }
    }
    return issues;
}

namespace {

// A box's text on one line, as a message quotes it.
std::string OneLine(const std::string& text)
{
    // A line break becomes " / " and a tab is dropped, so "Error\n\tfile" reads "Error / file".
    std::string line;
    for (char c : text) {
        if (c == '\n')
            line += " / ";
        else if (c != '\t')
            line += c;
    }
    return line;
}

}  // namespace

// Puts the plan's verdict first, then whatever the game check finds beyond it. `steps` must come
// from the same records, in the same order, or the failure is pinned to the wrong place.
// `failureIsError` decides whether the plan's failure counts as an error or a warning.
std::vector<PackIssue> CheckInstallIntoGame(const BigArchive& pack, const InstallRecordList& records,
                                            const std::vector<ScriptStep>& steps, const std::string& gameFolder,
                                            bool failureIsError)
{
    std::vector<PackIssue> issues;
    const InstallPlan plan = PlanRecords(gameFolder, pack, records);
    std::string failedAt;
    if (plan.failure) {
        const PlanFailure& f = *plan.failure;
        // Records are counted from 1. A failure whose number lies outside the steps, such as 0,
        // belongs to no record and keeps an empty place.
        if (f.record >= 1 && f.record <= steps.size())
            failedAt = steps[f.record - 1].where;
        std::string text = "the install stops here ";
        // The two kinds use the same fields differently: a box has its text and perhaps a caption,
        // while a file error has the path as its text and the cause in the caption.
        if (f.kind == PlanFailure::Kind::Box)
            text += "with the box \"" + OneLine(f.text) + "\"" +
                    (f.caption ? " (caption \"" + OneLine(*f.caption) + "\")" : "");
        else
            text += "on a file error: " + Shown(f.text) + ": " + (f.caption ? *f.caption : "");
        issues.push_back({failedAt, failureIsError, text, true});
    }
    // Both checks may find the same stop, and the plan's issue is the one kept. If the plan fails
    // at record 3, the game check's stop at record 3 is dropped, but its warnings there and its
    // stops at other records stay.
    for (PackIssue& issue : CheckAgainstGame(steps, gameFolder))
        if (!(plan.failure && issue.stopsInstall && issue.where == failedAt))
            issues.push_back(std::move(issue));
    return issues;
}

// Records are appended to `records` and the loop below numbers the whole list, so the caller
// passes it empty. Without a script there is nothing more to check, and the list stays as it was.
std::vector<PackIssue> CheckPackConsistency(const BigArchive& pack, InstallRecordList& records)
{
    std::vector<PackIssue> issues;
    const int32_t scriptIndex = pack.FindEntry("install.exec");
    if (scriptIndex < 0) {
        issues.push_back({"", true, "the pack has no install.exec: the installer stops with \"error #1\""});
        return issues;
    }
    const BigEntry& script = pack.GetEntry(scriptIndex);
    if (LooksLikeRefPack(script.data.data(), script.data.size()))
        issues.push_back({"", true, "install.exec is RefPack-compressed; the installer reads it as it is"});
    if (script.data.size() % kInstallRecordSize != 0)
        issues.push_back({"", false,
                          "install.exec is " + std::to_string(script.data.size()) + " bytes, not a whole number of " +
                              "402-byte records; the last " + std::to_string(script.data.size() % kInstallRecordSize) +
                              " bytes are ignored"});
    LoadInstallScript(script.data.data(), script.data.size(), records);
    if (records.empty())
        issues.push_back({"", true, "install.exec holds no record: the pack installs nothing"});

    // The script counts as used from the start, or the last loop would report it as an entry no
    // record needs.
    std::set<int32_t> used{scriptIndex};
    for (size_t i = 0; i < records.size(); ++i) {
        const InstallRecord& r = *records[i];
        const std::string where = "record " + std::to_string(i + 1);
        // The ends are tested on the raw fields because RecordText would quietly take a field
        // without a 0 whole. When both fields lack one, only the name is reported.
        const bool nameEnds = std::memchr(r.name, 0, sizeof r.name) != nullptr;
        const bool targetEnds = std::memchr(r.target, 0, sizeof r.target) != nullptr;
        if (!nameEnds || !targetEnds) {
            issues.push_back({where, true, std::string("the ") + (nameEnds ? "target" : "name") +
                                               " has no terminating 0 byte within its 200 bytes"});
            continue;
        }
        const std::string name = RecordName(r), target = RecordTarget(r);
        // Such a record is passed over before its entry is looked up, so it may name one the pack
        // lacks. An entry named by no other record is still reported as unused.
        if (r.intoArchive != 0 && r.operation > 1) {
            issues.push_back({where, false, "operation " + std::to_string(r.operation) +
                                                " changes nothing (0 is add, 1 replace)"});
            continue;
        }
        const int32_t index = pack.FindEntry(name);
        if (index < 0) {
            issues.push_back({where, true, "the pack has no entry " + Shown(name) + ": the install stops here"});
            continue;
        }
        if (index == scriptIndex)
            issues.push_back({where, false, "the record names install.exec, the script itself"});
        used.insert(index);
        const BigEntry& entry = pack.GetEntry(index);
        // A loose file's path takes the entry's own spelling from the pack, which may differ in
        // case from the record's; for an archive record the target is already the whole path.
        const std::string relative = r.intoArchive == 0 ? target + entry.name : target;
        if (LeavesGameFolder(relative))
            issues.push_back({where, true, Shown(relative) + " leaves the game folder: the installer refuses the pack"});
        else if (r.intoArchive != 0 && target.empty())
            issues.push_back({where, true, "the record names no archive"});
        if (r.intoArchive == 0 && LooksLikeRefPack(entry.data.data(), entry.data.size()))
            issues.push_back({where, false, "the loose file " + Shown(entry.name) +
                                                " is RefPack-compressed and is written to the game folder so"});
    }
    for (int32_t i = 0; i < pack.EntryCount(); ++i) {
        const std::string& name = pack.GetEntry(i).name;
        // The lookup gives one index per name. If entries 1 and 2 are "a.txt" and "A.TXT" and both
        // names lead to 1, then no record can reach entry 2. It is reported as hidden and not also
        // as unused.
        if (pack.FindEntry(name) != i)
            issues.push_back({"", false, "the entry " + Shown(name) +
                                             " is hidden by an earlier entry of the same name (ignoring case)"});
        else if (!used.count(i))
            issues.push_back({"", false, "the entry " + Shown(name) + " is used by no record"});
    }
    return issues;
}
