#pragma once
// A pack's hash: the SHA-256 of the whole file, in the 64 lowercase hex
// digits that sha256sum prints and download sites publish, so a player can
// tell the pack installed from the one offered. Journals record it; history
// and pack show print it.

#include <string>

// Throws FileError naming `path` when it cannot be read or hashed.
std::string PackHash(const std::string& path);

// Whether `text` has a pack hash's form (journals before it recorded
// another).
bool IsPackHash(const std::string& text);
