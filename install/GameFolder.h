#pragma once
// Where the game is installed: the registry value "Install Dir" of
// HKEY_LOCAL_MACHINE\SOFTWARE\EA SPORTS\FIFA 2005. On Windows the real
// registry; elsewhere the registry file of a Wine prefix.

#include <string>

// The game folder, a path of the program (host text, os/File.h) ending in
// exactly one backslash, or empty when the game is not found (no key, no
// value, a value too long, no access). Never throws.
// The value is read where the 32-bit installer reads it, and only there: a
// folder the installer would not find is not installed into.
std::string ReadGameFolder();

struct GameFolderLookup {
    std::string folder;  // as ReadGameFolder gives it
    std::string detail;  // when empty: why, for a message (the box says only "not found")
};
GameFolderLookup LookUpGameFolder();
