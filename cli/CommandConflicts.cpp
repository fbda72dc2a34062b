// bigpatch conflicts: every loose file and archive entry that more than one
// recorded install wrote, with the installs in order and the one whose
// bytes the game reads.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/InstallJson.h"
#include "cli/InstallNames.h"
#include "cli/JsonText.h"
#include "history/InstallOwners.h"
#include "os/File.h"
#include "history/BackupStore.h"

namespace cli {
namespace {

// Reads the recorded installs' journals once, has InstallOwners work out which files and entries
// several of them wrote, and reports each as JSON or as indented text. Both forms walk a thing's
// touches in order and mark the one at the owner position. The command below only declares the
// options and hands their values to this function, whose return value is the exit code.
int Conflicts(const std::string& gameOption, bool json)
{
    // The journals are read whole, never half-written by a running install.
    const std::unique_ptr<GameEntry> entry = EnterGameOf(gameOption);
    if (!entry)
        return kExitFailed;
    // A touch's install field is a position in owners.Journals(), not the number a user types.
    // That number is the journal's own number field.
    const InstallOwners owners(entry->History().All());
    const std::vector<const OwnedThing*> conflicts = owners.Conflicts();
    nlohmann::json out = nlohmann::json::array();
    if (conflicts.empty() && !json)
        Print("no file or entry was written by more than one recorded install\n");
    for (const OwnedThing* thing : conflicts) {
        // A position in this thing's touches, or negative when the game reads none of the recorded
        // writes.
        const int owner = thing->Owner();
        if (json) {
            nlohmann::json installs = nlohmann::json::array();
            for (size_t i = 0; i < thing->touches.size(); ++i) {
                nlohmann::json install = InstallJson(owners.Journals()[thing->touches[i].install]);
                install["action"] = RecordKindName(thing->touches[i].kind);
                // With an owner of 1 and three touches, the flags come out false, true, false. A
                // negative owner equals no position, so all are false.
                install["read"] = static_cast<int>(i) == owner;
                installs.push_back(install);
            }
            // A loose file has a null entry, and a thing no install owns has a null owner, so both
            // keys are present in each object.
            out.push_back({{"file", JsonName(thing->file)},
                           {"entry", thing->isEntry ? nlohmann::json(JsonName(thing->entry)) : nlohmann::json()},
                           {"installs", installs},
                           {"owner", owner < 0 ? nlohmann::json()
                                               : nlohmann::json(owners.Journals()[thing->touches[owner].install].number)}});
            continue;
        }
        Print("%s\n", ToHost(thing->isEntry ? thing->file + ": " + thing->entry : thing->file).c_str());
        for (size_t i = 0; i < thing->touches.size(); ++i)
            Print("  %s: %s%s\n", InstallNamed(owners.Journals()[thing->touches[i].install]).c_str(),
                        RecordKindName(thing->touches[i].kind),
                        static_cast<int>(i) == owner ? ", read by the game" : "");
        if (owner < 0)
            Print("  the game reads its own entry, ahead of those added\n");
    }
    // Printed even without conflicts, so a reader of the JSON gets an empty array rather than no
    // output.
    if (json)
        PrintJsonDocument({{"conflicts", out}});
    return kExitOk;
}

}  // namespace

void AddConflictsCommand(CLI::App& app)
{
    CLI::App* conflicts = app.add_subcommand(
        "conflicts", "List every file and archive entry that more than one recorded install wrote, in order, "
                     "and the install whose bytes the game reads");
    // Static because the captureless action reads them, and the parser fills them through
    // references that must stay valid after this function returns.
    static std::string game;
    static bool json = false;
    AddGameOption(conflicts, game);
    conflicts->add_flag("--json", json, "print JSON");
    SetAction(conflicts, [] { return Conflicts(game, json); });
}

}  // namespace cli
