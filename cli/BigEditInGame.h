#pragma once
// The big edit commands on an archive of a game folder: which game and
// which of its archives the user means, and the edit carried out as an
// install of its own (install/GameArchiveEdit.h).

#include <optional>
#include <string>

#include "install/GameArchiveEdit.h"

namespace cli {

// The game an archive belongs to and its path there.
struct GameArchivePlace {
    std::string gameFolder;  // as the core names it, ending in a separator
    std::string archive;     // under the game folder, with backslashes ("data\zdata_02.big")
};

// With --game, the archive must lie in that game folder (named by its path,
// or by its path under the game); without it, an archive in a "data"
// folder that holds the game's index is that game's. nullopt for an
// archive of no game; `failed` set (after saying why) for one given with
// --game that is not in it.
std::optional<GameArchivePlace> GameArchiveOf(const std::string& archiveOption, const std::string& gameOption,
                                              bool& failed);

// "big delete data\zdata_02.big": how history will name an edit, to be
// followed by the names.
std::string EditTitle(const std::string& command, const GameArchivePlace& place);

// Runs the edit (gameFolder, archive and title filled in from `place`);
// says which install it made. The exit status.
int EditInGame(GameArchiveEdit edit, const GameArchivePlace& place);

}  // namespace cli
