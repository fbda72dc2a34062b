#pragma once
// The pack and the archives are outside input: what they name must stay
// inside the folder it is appended to (the game folder, or the folder an
// archive is extracted into). One rule for every caller.

#include <string>

// Why `relative` (a record's target, target + entry name, or an archive
// entry's name) could place a file outside the folder it is appended to, as
// words that follow the path's subject ("the name " + reason), or empty when
// it cannot:
//   - a 0 byte, which would cut the name where the system reads it;
//   - a ":" (a drive or a stream);
//   - a "\\" device or network prefix;
//   - a component of dots and blanks alone longer than one character. Windows
//     drops a component's trailing dots and blanks, so "..." and ".. " climb
//     a folder as ".." does, and ". " is the folder itself there but a folder
//     of that name elsewhere.
std::string PathRefusal(const std::string& relative);

inline bool LeavesGameFolder(const std::string& relative) { return !PathRefusal(relative).empty(); }
