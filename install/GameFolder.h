#pragma once
// Where the game is installed: the registry value "Install Dir" of
// HKEY_LOCAL_MACHINE\SOFTWARE\EA SPORTS\FIFA 2005. On Windows the real
// registry; elsewhere the registry file of a Wine prefix: the one
// WINEPREFIX names, else each that os/WinePrefixes.h finds.

#include <string>
#include <vector>

#include "os/WinePrefixes.h"

// The game folder, a path of the program (host text, os/File.h) ending in
// exactly one backslash, or empty when the game is not found (no key, no
// value, a value too long, no access, or several prefixes holding it).
// Never throws.
// The value is read where the 32-bit installer reads it, and only there: a
// folder the installer would not find is not installed into.
std::string ReadGameFolder();

struct GameInPrefix {
    std::string winePrefix;  // host path
    std::string folder;      // as ReadGameFolder gives it
};

struct GameFolderLookup {
    std::string folder;  // as ReadGameFolder gives it
    std::string detail;  // when empty: why, for a message (the box says only "not found")
    // Found by searching the prefixes (WINEPREFIX not set): the one that
    // holds the game, or, when the folder is empty, every one that does.
    std::vector<GameInPrefix> found;
};
GameFolderLookup LookUpGameFolder();

// The lookup in one registry: Windows', or elsewhere the Wine prefix
// `winePrefix` (a host path; empty: os/Registry.h's default), as the
// installer would make it there.
GameFolderLookup LookUpGameFolderIn(const std::string& winePrefix);

// One place the search looked in, and for a prefix that is there what
// LookUpGameFolderIn finds in it.
struct GameSearchPlace {
    os::WinePrefixPlace place;
    GameFolderLookup lookup;
    bool valueThere = false;  // the registry holds the value, in either view, folder or not
};
// Each place LookUpGameFolder searches, in order; empty where it reads one
// registry only (Windows, WINEPREFIX set). Throws only std::bad_alloc.
std::vector<GameSearchPlace> SearchGameInWinePrefixes();
