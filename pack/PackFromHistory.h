#pragma once
// The game's own recorded installs as a pack: what installs N to M (packs or
// in-game edits) wrote, taken from the game as it is now, with the manifest
// that writes it again. A modder who edited the game in place until it
// looked right shares the result this way.
//
// A manifest says copy, add and replace; an edit's delete or rename of an
// entry is none of these, so each is left out and named with the reason.

#include <string>
#include <vector>

#include "history/InstallHistory.h"

struct HistoryPackResult {
    size_t copies = 0, adds = 0, replaces = 0;
    // What could not go into the pack, each in words for the user (UTF-8).
    std::vector<std::string> leftOut;
};

// Writes `folder` (which must not exist, or be empty): `folder`/manifest.txt
// and its sources under `folder`/files/, the manifest last. The installs are
// numbered first..last as the game's history numbers them; each must be a
// finished install. Throws FileError for what cannot be read or written,
// std::runtime_error (naming the installs there are) for a range that is
// not recorded.
HistoryPackResult WritePackFromHistory(const InstallHistory& history, int first, int last,
                                       const std::string& folder, const std::string& shownGame);
