#pragma once
// Every box the install shows, in the words players have known for years
// (typing and spacing included). The plan and the run both take them from
// here, so a failure foreseen by the plan reads exactly as the run's own.

#include <string>

#include "install/InstallFailure.h"

namespace boxes {

// Before the progress display.
Box GameNotFound();   // no game folder
Box PackUnreadable(); // the pack is missing or not a BIG archive
Box NoScript();       // the pack has no install.exec

// At a record. `path` is game folder + target; `name` the record's name.
Box LooseEntryMissing();
Box ArchiveUnopenable();
Box AddEntryMissing(const std::string& path, const std::string& name, const std::string& packPath);
Box ReplaceEntryMissing(const std::string& path, const std::string& name);
Box EntryNotInArchive(const std::string& path, const std::string& name);
// A rename (an edit from the command line, never a script's) onto a name
// the archive holds already.
Box EntryNameTaken(const std::string& path, const std::string& name);
// A record whose path would leave the game folder: the pack is refused.
Box UnsafePath(const std::string& target, const std::string& name);
// A record that would write into the install's own backup folder.
Box ReservedPath(const std::string& target, const std::string& name);

// The progress display's text, and the end of a complete install.
inline constexpr char kProgressText[] = "Wait, installing...";
Box Complete();

}  // namespace boxes
