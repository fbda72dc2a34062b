#pragma once
// Paths under the game folder as Windows reads them. A pack may spell one
// file many ways (data\zdata_02.big, DATA\.\zdata_02.big, data\\zdata_02.big.),
// and the plan must see one file in all of them, or an archive planned as two
// files loses the changes of the first when the second is written.

#include <string>

// The install's own folder in the game folder: journals, staged and kept files.
inline constexpr char kBackupFolderName[] = "bigpatch-backup\\";

// `relative` with the components Windows ignores left out: "." and empty ones
// (a doubled separator), and the dots and blanks it drops from the end of a
// component; backslashes between the rest. Letter case is kept: matching it
// is the file system's business.
std::string CanonicalGamePath(const std::string& relative);

// The one key of a game file (or an archive entry's name) that every
// spelling Windows reads as that file shares: CanonicalGamePath, then
// letters folded as the file system folds them (os::NameFoldKey). The view,
// staging, owners, restore and the kept files compare game files by it.
std::string GameFileKey(const std::string& relative);

// True when `relative` (a record's target, or target + entry name) is the
// install's own folder "bigpatch-backup\" or lies inside it, in any spelling:
// what an install keeps there is how it is undone, and no pack may write it.
bool IsInBackupFolder(const std::string& relative);

// IsInBackupFolder, or the first folder of `relative` is the backup folder
// of `gameFolder` under another name the system knows it by: the 8.3 short
// name Windows gives it ("BIGPAT~1", holding a "~" as every such name made
// up for a long one does), asked of the system when the folder is there.
bool ReachesBackupFolder(const std::string& gameFolder, const std::string& relative);
