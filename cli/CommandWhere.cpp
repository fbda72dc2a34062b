// bigpatch where: where the game was looked for (each Wine prefix, and each
// folder of Steam, Lutris, Bottles and PlayOnLinux that holds prefixes) and
// what was found, so that a player whose install says "fifa not found"
// learns which prefix to name, or that there are several.
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "install/GameFolder.h"
#include "os/File.h"
#include "os/PathText.h"
#include "os/Registry.h"

namespace cli {
namespace {

// A host path (bytes on POSIX) as the user reads it.
std::string Shown(const std::string& hostPath) { return ToHost(os::HostText(hostPath)); }

// The game folder as a host path, as the user would type it after --game.
std::string ShownFolder(const std::string& folder) { return ShownPath(folder); }

// The one registry read where nothing is searched: the prefix WINEPREFIX
// names, or Windows' own.
GameSearchPlace TheOneRegistry()
{
    GameSearchPlace one;
    const std::string prefix = os::DefaultWinePrefix();
    one.place.kind = prefix.empty() ? "Windows" : "WINEPREFIX";
    one.place.path = prefix.empty() ? "HKEY_LOCAL_MACHINE\\SOFTWARE\\EA SPORTS\\FIFA 2005" : prefix;
    one.place.exists = prefix.empty() || os::FolderExists(os::PathFromHost(prefix));
    if (one.place.exists)
        one.lookup = LookUpGameFolder();
    return one;
}

bool IsPrefix(const GameSearchPlace& searched) { return searched.place.role == os::WinePrefixPlace::Role::Prefix; }

size_t PrefixesAfter(const std::vector<GameSearchPlace>& places, size_t holder)
{
    size_t count = 0;
    for (size_t i = holder + 1; i < places.size() && IsPrefix(places[i]); ++i)
        ++count;
    return count;
}

// What a place was found to be, in words.
std::string StateOf(const std::vector<GameSearchPlace>& places, size_t i)
{
    const GameSearchPlace& searched = places[i];
    if (!searched.place.exists)
        return "not there";
    if (!IsPrefix(searched)) {
        const size_t count = PrefixesAfter(places, i);
        return std::to_string(count) + (count == 1 ? " prefix" : " prefixes");
    }
    if (!searched.lookup.folder.empty())
        return "the game, " + ShownFolder(searched.lookup.folder);
    const std::string named = ToHost(os::HostText(searched.lookup.namedText));
    if (searched.lookup.named == NamedFolder::Missing)
        return "no game: names " + named + ", which does not exist";
    if (searched.lookup.named == NamedFolder::NoGame)
        return "no game: names " + named + ", which holds no game (neither data\\fifa.fat nor data\\zdata_01.big)";
    return "no game (" + ToHost(searched.lookup.detail) + ")";
}

int Where(bool json)
{
    std::vector<GameSearchPlace> places = SearchGameInWinePrefixes();
    if (places.empty())
        places.push_back(TheOneRegistry());
    std::vector<const GameSearchPlace*> found;
    for (const GameSearchPlace& searched : places)
        if (!searched.lookup.folder.empty())
            found.push_back(&searched);

    if (json) {
        nlohmann::json searchedJson = nlohmann::json::array();
        for (const GameSearchPlace& searched : places) {
            const bool prefix = IsPrefix(searched);
            nlohmann::json entry = {
                {"kind", searched.place.kind},
                {"role", prefix ? "prefix" : "holder"},
                {"path", JsonName(os::HostText(searched.place.path))},
                {"named_by", searched.place.namedBy.empty() ? nlohmann::json()
                                                             : nlohmann::json(JsonName(os::HostText(searched.place.namedBy)))},
                {"exists", searched.place.exists},
            };
            if (prefix) {
                entry["holds_game"] = !searched.lookup.folder.empty();
                entry["game"] = searched.lookup.folder.empty()
                                    ? nlohmann::json()
                                    : nlohmann::json(JsonName(os::HostText(ShownFolder(searched.lookup.folder))));
                entry["why_not"] = searched.lookup.detail.empty() || !searched.place.exists
                                       ? nlohmann::json()
                                       : nlohmann::json(JsonName(searched.lookup.detail));
                // The folder the registry names where it is no game folder:
                // "missing" (gone) or "no_game" (there, without the game's files).
                entry["names"] = searched.lookup.namedText.empty()
                                     ? nlohmann::json()
                                     : nlohmann::json(JsonName(os::HostText(searched.lookup.namedText)));
                entry["names_state"] = searched.lookup.named == NamedFolder::Missing  ? nlohmann::json("missing")
                                       : searched.lookup.named == NamedFolder::NoGame ? nlohmann::json("no_game")
                                                                                      : nlohmann::json();
            }
            searchedJson.push_back(entry);
        }
        nlohmann::json foundJson = nlohmann::json::array();
        for (const GameSearchPlace* game : found)
            foundJson.push_back({{"prefix", game->place.kind == "Windows"
                                                ? nlohmann::json()
                                                : nlohmann::json(JsonName(os::HostText(game->place.path)))},
                                 {"game", JsonName(os::HostText(ShownFolder(game->lookup.folder)))}});
        PrintJsonDocument({{"searched", searchedJson}, {"found", foundJson}});
    } else {
        Print("searched:\n");
        for (size_t i = 0; i < places.size(); ++i)
            Print("  %-11s %s: %s\n", places[i].place.kind.c_str(), Shown(places[i].place.path).c_str(),
                  StateOf(places, i).c_str());
        if (found.size() == 1) {
            Print("game: %s\n", ShownFolder(found[0]->lookup.folder).c_str());
            if (found[0]->place.kind != "Windows")
                Print("prefix: %s\n", Shown(found[0]->place.path).c_str());
        } else if (found.empty()) {
            Print("game: not found; give --game DIR, or WINEPREFIX=PREFIX for the prefix the game is in\n");
        } else {
            Print("game: in %zu prefixes; choose one with --game DIR or WINEPREFIX=PREFIX\n", found.size());
        }
    }
    return found.size() == 1 ? kExitOk : kExitFailed;
}

}  // namespace

void AddWhereCommand(CLI::App& app)
{
    CLI::App* where = app.add_subcommand(
        "where", "Show where the game was looked for (the registry, or each Wine prefix of ~/.wine, Steam, "
                 "Lutris, Bottles and PlayOnLinux) and what was found");
    static bool json = false;
    where->add_flag("--json", json, "print the places and what was found as JSON");
    SetAction(where, [] { return Where(json); });
}

}  // namespace cli
