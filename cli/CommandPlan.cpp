// bigpatch plan: what an install would do, checked as the install checks it
// before it changes anything.
#include <cstdio>
#include <variant>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "history/BackupLayout.h"
#include "cli/InstallJson.h"
#include "os/File.h"
#include "cli/InstallNames.h"
#include "cli/JsonText.h"
#include "download/DownloadedPack.h"
#include "history/BackupStore.h"
#include "history/InstallOwners.h"
#include "install/InstallPlan.h"
#include "install/ProgramFiles.h"
#include "install/SizeText.h"

namespace cli {
namespace {

std::string Size(uint64_t bytes) { return SizeText(bytes); }

// Whether the plan got as far as the pack's script: only then is there a
// pack to name.
bool ReadThePack(const InstallPlan& plan)
{
    // No stop at all means the plan went through, so the script was read. A stop with
    // beforeProgress set came earlier than that, and the pack's identity is then not to be shown.
    const PlanStop* stop = plan.Failure();
    return !stop || !stop->beforeProgress;
}

// The result points into `owners`, which must outlive it. Null is an ordinary answer, for a record
// whose overridesInstall matches no journal: the callers then print no override line, or null in
// the JSON.
const Journal* InstallNumbered(const InstallOwners& owners, int number)
{
    for (const Journal& j : owners.Journals())
        if (j.number == number)
            return &j;
    return nullptr;
}

// What the record writes over that an earlier install put there, in ANSI,
// to be followed by the install's name: "replaces data\ini\x.ini of ".
std::string OverrideWords(const InstallPlan& plan, const PlannedRecord& r)
{
    // A copy is named by the game file it writes, found through r.file, the index into plan.files;
    // the other kinds are named by their archive entry. An add takes nothing away, hence its own
    // wording: the earlier entry is still the one the game reads.
    switch (r.kind) {
    case RecordKind::Copy: return "replaces " + os::GamePathInMessage(plan.files[r.file].relative) + " of ";
    case RecordKind::Add: return "adds a second " + r.name + "; the game keeps reading the first, of ";
    default: return "replaces " + r.name + " of ";
    }
}

// Records are printed even for a plan that stopped, so the reader sees how far it got; the files
// and the byte totals follow only when the plan holds. The reason for a stop is not printed here
// but by Plan(), on stderr.
void PrintText(const InstallPlan& plan, const std::string& packPath, const InstallOwners& owners)
{
    if (ReadThePack(plan)) {
        // A pack that carries no identity of its own is named by its path. The two need different
        // conversions: the identity is UTF-8, while ShownPath already gives text for the terminal.
        const std::string identity = DescribePackIdentity(plan.packIdentity);
        Print("pack: %s\n", identity.empty() ? ShownPath(packPath).c_str() : Utf8ToHost(identity).c_str());
    }
    for (const PlannedRecord& r : plan.records) {
        std::string line = "record " + std::to_string(r.number) + ": " + RecordKindName(r.kind);
        // The file a record writes or the archive it changes is a path of
        // the game's; an entry's name is the archive's own.
        const std::string target = os::GamePathInMessage(r.target);
        // `line` stays in the game's code page through all cases and is converted once, at the
        // Print below. Converting a part of it here would convert that part twice. A replace shows
        // both sizes, such as "(old -> new)"; copies and adds show only the new one.
        switch (r.kind) {
        case RecordKind::Copy:
            line += " " + r.entryName + " -> " + os::GamePathInMessage(r.target + r.entryName) + " (" + Size(r.size) + ")";
            break;
        case RecordKind::Add: line += " " + r.name + " to " + target + " (" + Size(r.size) + ")"; break;
        case RecordKind::Replace:
            line += " " + r.name + " in " + target + " (" + Size(r.replacedSize) + " -> " +
                    Size(r.size) + ")";
            break;
        case RecordKind::None: line += " " + target; break;
        case RecordKind::Delete: line += " " + r.name + " from " + target; break;
        case RecordKind::Rename: line += " " + r.name + " to " + r.newName + " in " + target; break;
        }
        Print("%s\n", ToHost(line).c_str());
        if (r.program)
            Print("  program file: %s\n", kProgramFileRisk);
        // overridesInstall is filled in by MarkOverrides, which Plan() calls before printing.
        // InstallNamed is appended outside ToHost, since only OverrideWords is in the game's code
        // page.
        if (const Journal* earlier = InstallNumbered(owners, r.overridesInstall))
            Print("  %s%s\n", ToHost(OverrideWords(plan, r)).c_str(), InstallNamed(*earlier).c_str());
    }
    // From here on the numbers describe a complete install, which a plan that stopped does not
    // have.
    if (!plan.Holds())
        return;
    for (const PlannedFile& f : plan.files) {
        // Index is tested first, so an index file is called "index" whether it existed or not. For
        // the others `existed` decides between "change" with two sizes and "create" with one.
        const char* verb = f.kind == PlannedFileKind::Index ? "index" : f.existed ? "change" : "create";
        // The bracket opened here is closed by the format string of the Print below, after either
        // form of the sizes.
        std::string line = std::string(verb) + " " + os::GamePathInMessage(f.relative) + " (" + PlannedFileKindName(f.kind) + ", ";
        line += f.existed ? Size(f.oldSize) + " -> " + Size(f.newSize) : Size(f.newSize);
        Print("%s)\n", ToHost(line).c_str());
    }
    Print("writes up to %s beside the game; %s free\n", Size(plan.bytesToWrite).c_str(), Size(plan.freeSpace).c_str());
}

// Carries the same facts as PrintText in one document. "records" and "ok" are there in every case;
// "files", "bytesToWrite" and "freeSpace" appear only when there is no stop, and "failure" only
// when there is one. A reader should look at "ok" or "failure" before it asks for the files.
void PrintJson(const InstallPlan& plan, const std::string& packPath, const InstallOwners& owners)
{
    nlohmann::json records = nlohmann::json::array();
    for (const PlannedRecord& r : plan.records) {
        const Journal* earlier = InstallNumbered(owners, r.overridesInstall);
        // Sizes are plain byte counts here, where the text form rounds them through SizeText.
        // "overrides" is null and not absent when no earlier install is written over, so each
        // record has the same keys.
        records.push_back({{"record", r.number},
                           {"action", RecordKindName(r.kind)},
                           {"name", JsonName(r.name)},
                           {"target", JsonName(r.target)},
                           {"path", JsonName(r.path)},
                           {"size", r.size},
                           {"replacedSize", r.replacedSize},
                           {"program", r.program},
                           {"overrides", earlier ? InstallJson(*earlier) : nlohmann::json()}});
    }
    nlohmann::json files = nlohmann::json::array();
    for (const PlannedFile& f : plan.files)
        files.push_back({{"path", JsonPath(f.path)},
                         {"relative", JsonName(f.relative)},
                         {"kind", PlannedFileKindName(f.kind)},
                         {"change", f.kind == PlannedFileKind::Index ? "index" : f.existed ? "change" : "create"},
                         {"oldSize", f.oldSize},
                         {"newSize", f.newSize}});
    nlohmann::json out = {{"records", records}, {"ok", plan.Holds()}};
    // Left out altogether when the plan stopped before the script was read. When it is there, an
    // identity field the pack does not give goes through TextOrNull.
    if (ReadThePack(plan)) {
        out["pack"] = {{"file", JsonPath(packPath)},
                       {"name", TextOrNull(plan.packIdentity.name)},
                       {"version", TextOrNull(plan.packIdentity.version)},
                       {"author", TextOrNull(plan.packIdentity.author)}};
    }
    // A failure is either a Box or a FileFailure, and both branches fill the same keys: kind,
    // text, caption and cause. For a file error the path serves as the text and the cause as the
    // caption.
    if (const PlanStop* stop = plan.Failure()) {
        nlohmann::json failure = {{"record", stop->record}, {"message", JsonName(FailureText(stop->failure))},
                                  {"why", JsonName(stop->why)}};
        if (const auto* box = std::get_if<Box>(&stop->failure)) {
            failure["kind"] = "box";
            failure["text"] = JsonName(box->text);
            // A box need not have a caption; null tells that apart from an empty one.
            failure["caption"] = box->caption ? nlohmann::json(JsonName(*box->caption)) : nlohmann::json();
            failure["cause"] = JsonName(box->cause);
        } else {
            // std::get throws if the variant holds something else, so a third kind of failure
            // needs a branch of its own before this one.
            const FileFailure& file = std::get<FileFailure>(stop->failure);
            failure["kind"] = "file error";
            failure["text"] = JsonName(file.path);
            failure["caption"] = JsonName(file.cause);
            failure["cause"] = JsonName(file.path + ": " + file.cause);
        }
        out["failure"] = failure;
    } else {
        out["files"] = files;
        out["bytesToWrite"] = plan.bytesToWrite;
        out["freeSpace"] = plan.freeSpace;
    }
    PrintJsonDocument(out);
}

int Plan(const std::string& game, const std::string& pack, bool json, bool again)
{
    // `source` is kept until the function returns, because the request is made from it and is used
    // for the plan and for naming the pack.
    const std::unique_ptr<DownloadedPack> source = PackFrom(pack);
    const InstallRequest request = InstallRequestFor(game, *source);
    // The game as the install would find it: through the same way in, so
    // that an interrupted install is rolled back first and no journal is
    // read half written.
    std::unique_ptr<GameEntry> entry;
    // Without a game folder there is no history to enter: `entry` stays null, the check for an
    // earlier install is skipped, and PlanInstall still runs on the request. Everything below must
    // allow for the null entry.
    if (!request.gameFolder.empty()) {
        entry = EnterGame(request.gameFolder);
        if (!entry)
            return kExitFailed;
    }
    // The install refuses a pack it recorded already, unless --again: the
    // plan says so, from the same store.
    if (entry && !again)
        if (const std::optional<Journal> earlier = entry->History().InstallOfPack(request.packPath)) {
            // Both forms end in kExitFailed, as no plan was made. The JSON has "installedAlready"
            // in place of "records" and "ok", so a script can tell the two documents apart.
            if (json) {
                PrintJsonDocument({{"pack", JsonPath(PackNamed(request))}, {"installedAlready", InstallJson(*earlier)}});
            } else {
                // stdout is buffered and stderr usually is not; flushing first keeps the error
                // after whatever was printed before it.
                std::fflush(stdout);
                Error(pack + " is installed already: " + SamePackText(*earlier, InstallNamed(*earlier)) +
                      "; install would change nothing (--again plans it once more)");
            }
            return kExitFailed;
        }
    // Planned only after EnterGame, so that the plan sees the files as they are once an
    // interrupted install has been rolled back.
    InstallPlan plan = PlanInstall(request);
    // Whose files and entries the records write over.
    const InstallOwners owners(entry ? entry->History().All() : std::vector<Journal>{});
    // Must come before either printer: both look up overridesInstall, which this call sets in the
    // plan's records.
    MarkOverrides(plan, owners);
    if (json)
        PrintJson(plan, PackNamed(request), owners);
    else
        PrintText(plan, PackNamed(request), owners);
    // The stop is told on stderr in both forms, so with --json stdout still holds nothing but the
    // document. The exit code follows the plan: a script can learn from it alone whether the
    // install would fail.
    const PlanStop* stop = plan.Failure();
    if (!stop)
        return kExitOk;
    std::fflush(stdout);
    PrintTo(stderr, "%s\n", ToHost(FailureShownText(stop->failure)).c_str());
    return kExitFailed;
}

}  // namespace

void AddPlanCommand(CLI::App& app)
{
    CLI::App* plan = app.add_subcommand(
        "plan", "Show what installing a pack would do, record by record, and whether it would fail; "
                "nothing is changed");
    // Static because the parser fills them and the action reads them after this function has
    // returned. It is also why the lambda below needs no captures.
    static std::string game, pack = kPackFileName;
    static bool json = false, again = false;
    AddGameOption(plan, game);
    plan->add_option("--pack", pack, std::string(kPackOptionHelp) + " (default: files.data in the current folder)");
    plan->add_flag("--json", json, "print JSON");
    plan->add_flag("--again", again, "plan the pack even when the same pack is installed already, as install --again");
    SetAction(plan, [] { return Plan(game, pack, json, again); });
}

}  // namespace cli
