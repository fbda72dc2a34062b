/*
 * Finds what would go wrong with an install script and its pack, and returns it as lists of
 * issues, each an error (true) or a warning (false). CheckRecordOrder looks at the records alone,
 * CheckInstallIntoGame at what a plan against a game folder reports, and CheckPackConsistency at
 * the pack itself, from which it also loads the records. Records are numbered from 1 in issues,
 * and a ScriptOrigin turns such a number into the place the reader is shown.
 */
#include "pack/PackCheck.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <variant>

#include "gameindex/FileIndex.h"
#include "gameindex/RefPack.h"
#include "install/GamePath.h"
#include "install/InstallPlan.h"
#include "packfile/PackIdentity.h"
#include "install/PathSafety.h"
#include "install/ProgramFiles.h"
#include "os/CodePage.h"
#include "os/NameCompare.h"
#include "os/PathText.h"

namespace {

// Names and texts of the core are ANSI (with host text in paths); an issue
// is read in UTF-8.
std::string Utf8Of(const std::string& ansi) { return os::ShownText(ansi); }

std::string Shown(const std::string& ansi) { return "\"" + Utf8Of(ansi) + "\""; }

// The archives the index rebuild reads: data\zdata_01.big to data\zdata_18.big.
bool IsNumberedDataArchive(const std::string& target)
{
    for (int n = kFirstIndexedArchive; n <= kLastIndexedArchive; ++n)
        if (os::NamesEqualNoCase(target, IndexedArchivePath(kDataFolderName, n)))
            return true;
    return false;
}

bool ChangesArchive(const InstallRecord& record)
{
    const RecordKind kind = KindOfRecord(record);
    return kind == RecordKind::Add || kind == RecordKind::Replace;
}

// A box's text on one line, as a message quotes it.
std::string OneLine(const std::string& text)
{
    // A line break becomes a slash and a tab vanishes: "a", newline, tab, "b" gives "a / b".
    std::string line;
    for (char c : text) {
        if (c == '\n')
            line += " / ";
        else if (c != '\t')
            line += c;
    }
    return line;
}

// What the plan found first, then the installer's own words for it.
std::string StopText(const PlanStop& stop)
{
    std::string text = stop.why.empty() ? std::string() : Utf8Of(stop.why) + ": ";
    text += "the install stops here ";
    if (const auto* box = std::get_if<Box>(&stop.failure))
        text += "with the box \"" + Utf8Of(OneLine(box->text)) + "\"" +
                (box->caption ? " (caption \"" + Utf8Of(OneLine(*box->caption)) + "\")" : "");
    else
        text += "on a file error: " + Shown(std::get<FileFailure>(stop.failure).path) + ": " +
                std::get<FileFailure>(stop.failure).cause;
    return text;
}

}  // namespace

bool LooksLikePackedEntry(const BigReader& pack, int32_t index)
{
    const std::vector<uint8_t> start = pack.ReadStart(index, 2);  // all LooksLikeRefPack looks at
    return LooksLikeRefPack(start.data(), start.size());
}

ScriptOrigin OriginOf(const PackManifest& manifest)
{
    // Element i holds the manifest line of record i + 1, so the order must stay that of the
    // script's records.
    std::vector<int> lines;
    for (const ManifestRecord& r : manifest.records)
        lines.push_back(r.line);
    return ScriptOrigin::Manifest(std::move(lines));
}

std::vector<PackIssue> CheckRecordOrder(const InstallRecordList& records, const ScriptOrigin& origin)
{
    // A single pass in record order, with no game folder at hand: whether the game has an archive
    // can't be known here, so both findings are warnings. For targets A, A, B, A the list of runs
    // holds A ending at index 1 and B at 2 when the last record comes; it continues no run, finds
    // A, and the warning names record 2 as the earlier end.
    std::vector<PackIssue> issues;
    std::vector<std::string> madeFiles;                     // loose files earlier records write
    std::vector<std::pair<std::string, size_t>> groupEnds;  // archive -> index of the last record of its last run
    for (size_t i = 0; i < records.size(); ++i) {
        const InstallRecord& record = *records[i];
        const std::string name = RecordName(record), target = RecordTarget(record);
        if (KindOfRecord(record) == RecordKind::Copy) {
            // A copy's target is the folder part with its separator, so joining the two gives the
            // path a later record would name: "data\" and "x.big" make "data\x.big". Copies never
            // enter the list of archive runs.
            madeFiles.push_back(target + name);
            continue;
        }
        if (ChangesArchive(record) && !IsNumberedDataArchive(target)) {
            // Only copies already passed count; one that comes after this record doesn't help it.
            bool made = false;
            for (const std::string& file : madeFiles)
                made = made || os::NamesEqualNoCase(file, target);
            if (!made)
                issues.push_back(origin.At(i + 1, false,
                                  std::string(RecordKindName(KindOfRecord(record))) + " into " + Shown(target) +
                                      ", which no record before it makes and which is none of the game's data "
                                      "archives data\\zdata_01.big to data\\zdata_18.big; the install stops with "
                                      "\"error opening big!!!\" if the game lacks it (check with --game DIR)"));
        }
        // A copy just before ends the run, even when the record before that copy changed the same
        // archive. The test for i comes first because record 0 has no predecessor.
        const bool continuesRun = i > 0 && KindOfRecord(*records[i - 1]) != RecordKind::Copy &&
                                  ContinuesArchiveRun(RecordTarget(*records[i - 1]), target);
        if (!continuesRun) {
            for (const auto& [earlier, end] : groupEnds)
                if (earlier == target) {
                    issues.push_back(origin.At(i + 1, false,
                                      "the records for " + Shown(target) + " are not consecutive (an earlier run of "
                                      "them ends at " + origin.Name(end + 1) + "): the installer reads and rewrites "
                                      "the archive once more; put its records together"));
                    break;
                }
        }
        // The run's end moves only after the check above, which needs the old one for its message.
        // Each target keeps a single pair, updated in place.
        bool found = false;
        for (auto& [earlier, end] : groupEnds)
            if (earlier == target) {
                end = i;
                found = true;
            }
        if (!found)
            groupEnds.emplace_back(target, i);
    }
    return issues;
}

std::vector<PackIssue> CheckInstallIntoGame(const BigReader& pack, const InstallRecordList& records,
                                            const std::string& gameFolder, bool stopsAreErrors,
                                            const ScriptOrigin& origin)
{
    const InstallPlan plan = PlanRecords(gameFolder, pack, records, PlanMode::EveryStop);
    struct Ordered {
        size_t record;
        PackIssue issue;
    };
    // Stops and notes come in two lists. Each issue is paired with its record number as the sort
    // key, and since stops go in first and the sort is stable, a record's stops stay ahead of its
    // notes.
    std::vector<Ordered> ordered;
    for (const PlanStop& stop : plan.stops)
        ordered.push_back({stop.record, origin.At(stop.record, stopsAreErrors, StopText(stop))});
    for (const PlanNote& note : plan.notes)
        ordered.push_back({note.record, origin.At(note.record, false, Utf8Of(note.text))});
    // Record order; what belongs to no record (the index) last.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) {
        // Record 0 means no record, and counts as the largest number: 0, 3, 1 sort to 1, 3, 0.
        return (a.record == 0 ? SIZE_MAX : a.record) < (b.record == 0 ? SIZE_MAX : b.record);
    });
    std::vector<PackIssue> issues;
    for (Ordered& o : ordered)
        issues.push_back(std::move(o.issue));
    return issues;
}

std::vector<PackIssue> CheckPackConsistency(const BigReader& pack, InstallRecordList& records)
{
    std::vector<PackIssue> issues;
    const ScriptOrigin origin = ScriptOrigin::BuiltPack();
    // Without a script there is nothing further to check, so this is the one early return, and it
    // leaves the caller's records as they were.
    const int32_t scriptIndex = pack.FindEntry(kInstallScriptName);
    if (scriptIndex < 0) {
        issues.push_back({0, true, std::string("the pack has no ") + kInstallScriptName + ": the installer stops with \"error #1\""});
        return issues;
    }
    const std::vector<uint8_t> script = pack.Read(scriptIndex);
    if (LooksLikeRefPack(script.data(), script.size()))
        issues.push_back({0, true, std::string(kInstallScriptName) + " is RefPack-compressed; the installer reads it as it is"});
    // A script of 1000 bytes holds two records (804 bytes) and leaves 196 over.
    if (script.size() % kInstallRecordSize != 0)
        issues.push_back({0, false,
                          std::string(kInstallScriptName) + " is " + std::to_string(script.size()) + " bytes, not a whole number of " +
                              "402-byte records; the last " + std::to_string(script.size() % kInstallRecordSize) +
                              " bytes are ignored"});
    LoadInstallScript(script.data(), script.size(), records);
    if (records.empty())
        issues.push_back({0, true, std::string(kInstallScriptName) + " holds no record: the pack installs nothing"});

    // Indices of the entries that some record names. The script's own is there from the start, or
    // the last loop would report it as unused.
    std::set<int32_t> used{scriptIndex};
    for (size_t i = 0; i < records.size(); ++i) {
        const InstallRecord& r = *records[i];
        const size_t where = i + 1;
        // Both fields are tested before either is read as a string. If neither ends, the message
        // speaks of the name only.
        const bool nameEnds = std::memchr(r.name, 0, sizeof r.name) != nullptr;
        const bool targetEnds = std::memchr(r.target, 0, sizeof r.target) != nullptr;
        if (!nameEnds || !targetEnds) {
            issues.push_back(origin.At(where, true, std::string("the ") + (nameEnds ? "target" : "name") +
                                               " has no terminating 0 byte within its 200 bytes"));
            continue;
        }
        const std::string name = RecordName(r), target = RecordTarget(r);
        // Such a record is left before its entry is marked as used, so an entry named by no other
        // record is reported below as well.
        if (KindOfRecord(r) == RecordKind::None) {
            issues.push_back(origin.At(where, false, "operation " + std::to_string(r.operation) +
                                                " changes nothing (0 is add, 1 replace)"));
            continue;
        }
        const int32_t index = pack.FindEntry(name);
        if (index < 0) {
            issues.push_back(origin.At(where, true, "the pack has no entry " + Shown(name) + ": the install stops here"));
            continue;
        }
        if (index == scriptIndex)
            issues.push_back(origin.At(where, false, std::string("the record names ") + kInstallScriptName + ", the script itself"));
        used.insert(index);
        const BigDirectoryEntry& entry = pack.Entry(index);
        // A copy lands under the entry's own name, in the spelling of the pack's directory and not
        // of the record; an archive record's path is its target alone. The chain below gives at
        // most one error for a path, and an empty target is an error only for archive records, as
        // a copy then goes straight into the game folder.
        const std::string relative = KindOfRecord(r) == RecordKind::Copy ? target + entry.name : target;
        if (LeavesGameFolder(relative))
            issues.push_back(origin.At(where, true, Shown(relative) + " leaves the game folder: the installer refuses the pack"));
        else if (IsInBackupFolder(relative))
            issues.push_back(origin.At(where, true, Shown(relative) + " lies in " + kBackupFolderName +
                                                        ", where installs keep what undoes them: the installer "
                                                        "refuses the pack"));
        else if (KindOfRecord(r) != RecordKind::Copy && target.empty())
            issues.push_back(origin.At(where, true, "the record names no archive"));
        // This and the next test stand outside the chain, so a copy can get these warnings on top
        // of a path error.
        if (KindOfRecord(r) == RecordKind::Copy && IsProgramFile(relative))
            issues.push_back(origin.At(where, false, Shown(relative) + " is a program file put into the game folder (" +
                                                kProgramFileRisk + ")"));
        if (KindOfRecord(r) == RecordKind::Copy && LooksLikePackedEntry(pack, index))
            issues.push_back(origin.At(where, false, "the loose file " + Shown(entry.name) +
                                                " is RefPack-compressed and is written to the game folder so"));
    }
    for (int32_t i = 0; i < pack.EntryCount(); ++i) {
        const std::string& name = pack.Entry(i).name;
        // A lookup by name that ends at another index means no record can reach this entry. It is
        // therefore never in the used set, and testing this first keeps it from being reported a
        // second time as unused. The identity entry is exempt because it belongs to the pack and
        // not to a record.
        if (pack.FindEntry(name) != i)
            issues.push_back({0, false, "the entry " + Shown(name) +
                                             " is hidden by an earlier entry of the same name (ignoring case)"});
        else if (!used.count(i) && !os::NamesEqualNoCase(name, kPackIdentityEntryName))
            issues.push_back({0, false, "the entry " + Shown(name) + " is used by no record"});
    }
    return issues;
}
