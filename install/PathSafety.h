#pragma once
// The pack is outside input: what it names must stay inside the game folder.

#include <string>

// True when `relative` (a record's target, or target + entry name) could
// place a file outside the folder it is appended to: a ".." component (or one
// of dots alone that Windows would read as one), a ":" (a drive or a stream),
// a "\\" device or network prefix, or a 0 byte (which would cut the name).
bool LeavesGameFolder(const std::string& relative);
