// bigpatch plan: what an install would do, checked as the install checks it
// before it changes anything.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "install/InstallPlan.h"

namespace cli {
namespace {

std::string Size(uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

std::string FailureText(const PlanFailure& failure)
{
    if (failure.kind == PlanFailure::Kind::FileError)
        return FileErrorBoxText(failure.text, failure.caption.value_or(""));
    return (failure.caption ? *failure.caption + "\n" : std::string()) + failure.text;
}

void PrintText(const InstallPlan& plan)
{
    for (const PlannedRecord& r : plan.records) {
        std::string line = "record " + std::to_string(r.number) + ": " + PlanActionName(r.action);
        switch (r.action) {
        case PlanAction::Copy:
            line += " " + r.entryName + " -> " + r.target + r.entryName + " (" + Size(r.size) + ")";
            break;
        case PlanAction::Add: line += " " + r.name + " to " + r.target + " (" + Size(r.size) + ")"; break;
        case PlanAction::Replace:
            line += " " + r.name + " in " + r.target + " (" + std::to_string(r.replacedSize) + " -> " +
                    Size(r.size) + ")";
            break;
        case PlanAction::Skip: line += " " + r.target; break;
        }
        std::printf("%s\n", ToHost(line).c_str());
    }
    if (plan.failure)
        return;
    for (const PlannedFile& f : plan.files) {
        const char* verb = f.kind == PlannedFileKind::Index ? "index" : f.existed ? "change" : "create";
        std::string line = std::string(verb) + " " + f.relative + " (" + PlannedFileKindName(f.kind) + ", ";
        line += f.existed ? std::to_string(f.oldSize) + " -> " + Size(f.newSize) : Size(f.newSize);
        std::printf("%s)\n", ToHost(line).c_str());
    }
    std::printf("writes up to %llu bytes beside the game; %llu bytes free\n",
                static_cast<unsigned long long>(plan.bytesToWrite), static_cast<unsigned long long>(plan.freeSpace));
}

void PrintJson(const InstallPlan& plan)
{
    nlohmann::json records = nlohmann::json::array();
    for (const PlannedRecord& r : plan.records)
        records.push_back({{"record", r.number},
                           {"action", PlanActionName(r.action)},
                           {"name", JsonName(r.name)},
                           {"target", JsonName(r.target)},
                           {"path", JsonName(r.path)},
                           {"size", r.size},
                           {"replacedSize", r.replacedSize}});
    nlohmann::json files = nlohmann::json::array();
    for (const PlannedFile& f : plan.files)
        files.push_back({{"path", JsonName(f.relative)},
                         {"kind", PlannedFileKindName(f.kind)},
                         {"change", f.kind == PlannedFileKind::Index ? "index" : f.existed ? "change" : "create"},
                         {"oldSize", f.oldSize},
                         {"newSize", f.newSize}});
    nlohmann::json out = {{"records", records}, {"ok", plan.Holds()}};
    if (plan.failure) {
        const PlanFailure& f = *plan.failure;
        out["failure"] = {{"record", f.record},
                          {"kind", f.kind == PlanFailure::Kind::Box ? "box" : "file error"},
                          {"text", JsonName(f.text)},
                          {"caption", f.caption ? nlohmann::json(JsonName(*f.caption)) : nlohmann::json()},
                          {"message", JsonName(FailureText(f))}};
    } else {
        out["files"] = files;
        out["bytesToWrite"] = plan.bytesToWrite;
        out["freeSpace"] = plan.freeSpace;
    }
    PrintJsonDocument(out);
}

int Plan(const std::string& game, const std::string& pack, bool json)
{
    InstallRequest request;
    request.gameFolder = GameFolderFrom(game);
    request.packPath = FromHost(pack);
    const InstallPlan plan = PlanInstall(request);
    if (json)
        PrintJson(plan);
    else
        PrintText(plan);
    if (!plan.failure)
        return kExitOk;
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", ToHost(FailureText(*plan.failure)).c_str());
    return kExitFailed;
}

}  // namespace

void AddPlanCommand(CLI::App& app)
{
    CLI::App* plan = app.add_subcommand(
        "plan", "Show what installing a pack would do, record by record, and whether it would fail; "
                "nothing is changed");
    static std::string game, pack = kPackFileName;
    static bool json = false;
    AddGameOption(plan, game);
    plan->add_option("--pack", pack, "the pack (default: files.data in the current folder)");
    plan->add_flag("--json", json, "print JSON");
    SetAction(plan, [] { return Plan(game, pack, json); });
}

}  // namespace cli
