#pragma once
// The tool's commands. Each cli/Command*.cpp adds its own to the app; main
// adds them in the order the help lists them.

#include <CLI/CLI.hpp>

namespace cli {

void AddBigCommand(CLI::App& app);        // big list | extract | create, and the edits:
void AddBigEditCommands(CLI::App* big);   // big add | replace | delete | rename
void AddInstallCommand(CLI::App& app);    // install
void AddPlanCommand(CLI::App& app);       // plan
void AddWhereCommand(CLI::App& app);      // where
void AddRestoreCommands(CLI::App& app);   // restore, history
void AddDisableCommands(CLI::App& app);   // disable, enable, top
void AddConflictsCommand(CLI::App& app);  // conflicts
void AddPruneCommand(CLI::App& app);      // prune
void AddFatCommand(CLI::App& app);        // fat rebuild | dump | verify
void AddPackCommand(CLI::App& app);       // pack init | build | show | check
// pack init --from DIR: the manifest of what a folder changes in the game.
int InitFromFolder(const std::string& from, const std::string& game, const std::string& addTo,
                   const std::string& out, bool dryRun, bool force);
// pack init --from-history N[-M]: what installs N to M wrote, as a pack's folder.
int InitFromHistory(const std::string& range, const std::string& game, const std::string& outFolder);
void AddKeyCommand(CLI::App& app);        // key
void AddRefPackCommand(CLI::App& app);    // refpack decode | encode
void AddFshCommand(CLI::App& app);        // fsh info | export | import | create
void AddDemoCommand(CLI::App& app);       // demo

}  // namespace cli
