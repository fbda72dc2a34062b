#pragma once
// Where the history lies in the game folder. Each install has a folder of
// its own under "bigpatch-backup\\", numbered in order ("0001\\", ...,
// "10000\\"), holding:
//   journal  the state and one line per file the install writes (JournalFormat.h)
//   new\     the new files, written and flushed there before the game is touched
//   old\     each replaced file, moved there the moment its new version takes its place
//   pack     the pack it installed, kept to make the install again

#include <string>

#include "history/Journal.h"
#include "install/GamePath.h"

// Inside an install's folder: the new files while staging, the replaced ones,
// and the pack it installed.
inline constexpr char kStagedFolderName[] = "new";
inline constexpr char kKeptFolderName[] = "old";
inline constexpr char kKeptPackName[] = "pack";
inline constexpr char kJournalFileName[] = "journal";
// Inside a restore's folder: each later install's new journal and kept
// copies, in a folder named as the install's, until the restore is done.
inline constexpr char kRedoFolderName[] = "redo";

// Install folders are numbered 1 to this. A new one is named in four digits
// or more ("0001", "10000"); a name of up to nine digits is read as written
// ("01" is install 1).
inline constexpr int kLargestInstallNumber = 999999999;

std::string BackupFolder(const std::string& gameFolder);
std::string InstallFolder(const std::string& gameFolder, int number);
std::string InstallFolder(const std::string& gameFolder, const Journal& journal);
// "0001": how the install is named to the user, as its folder is.
std::string InstallFolderName(const Journal& journal);
// "install 0002 (Kit A 1.0)": its number and its pack's name and version,
// or the pack's file where the pack gives none. UTF-8.
std::string InstallNamedText(const Journal& journal);
// What a new install of the same pack is told of `earlier`, the install of
// it: "install 0002 (Kit A 1.0) is this pack, byte for byte", and for one
// disabled, that it is and how it comes back: installing the pack beside
// it would have its entries twice in the game once it is enabled. Each
// front end names the install its own way (`named`).
std::string SamePackText(const Journal& earlier, const std::string& named);

// The install a folder's name numbers (up to nine digits, read as written),
// or 0 for a name that numbers none.
int InstallNumberOf(const std::string& name);

// Everything in an install's folder, the journal last, then the folders
// (new\ and old\, and whatever else stands there, such as a folder or a pipe
// where a kept copy was): no install folder is left without its journal.
void RemoveInstallFolder(const std::string& folder);

// Everything in an install's folder but its journal (and `alsoKeep`, a name
// in it, when given): what undoes it.
void RemoveRestoreData(const std::string& folder, const std::string& alsoKeep = {});

// The backup folder goes with its last install, so that undoing every
// install leaves the game folder as it was; failing to remove it harms
// nothing.
void RemoveBackupFolderIfEmpty(const std::string& gameFolder);

// What a link where bigpatch keeps its own folder is called in an error.
extern const char kDamagedByLink[];

// Every link in an install's folder is damage, but a kept copy of a game
// file that was a link itself (its backup is that link): throws FileError
// naming the first.
void RefuseLinksIn(const std::string& folder, const Journal& journal);
