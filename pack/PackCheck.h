#pragma once
// Checks of a pack that its author wants before shipping: what would stop
// the install, and what installs but is probably wrong. The same checks run
// on a pack just built from a manifest (`pack build`) and on a built pack
// (`pack check`), so each record is named by where the author finds it.
//
// What the install would do in a game is never worked out here: that is the
// install plan's (install/InstallPlan.h), read in its every-stop mode.

#include <string>
#include <vector>

#include "archive/BigReader.h"
#include "packfile/InstallScript.h"
#include "pack/PackIssue.h"
#include "pack/PackManifest.h"

// The origin of a script built from `manifest`: record k is its k-th record line.
ScriptOrigin OriginOf(const PackManifest& manifest);

// Without a game: an archive record whose archive no record before it makes
// (as a loose file) and that is none of the game's numbered data archives,
// and records of one archive that are not consecutive (the installer writes
// the archive back after each run of records for it).
std::vector<PackIssue> CheckRecordOrder(const InstallRecordList& records, const ScriptOrigin& origin);

// The install into a game folder, planned as the run would go (reading
// archive directories only, writing nothing): every record it would stop at
// (an error when `stopsAreErrors`, else a warning) and the plan's notes
// (warnings), in record order.
std::vector<PackIssue> CheckInstallIntoGame(const BigReader& pack, const InstallRecordList& records,
                                            const std::string& gameFolder, bool stopsAreErrors,
                                            const ScriptOrigin& origin);

// A built pack's own consistency: "install.exec" present and raw, whole
// records, terminated texts, every record's entry present, no path leaving
// the game folder; warnings for entries no record uses, operations that
// change nothing, compressed loose files. `records` receives the script.
// Whether a pack entry is stored RefPack-compressed, from its first bytes.
bool LooksLikePackedEntry(const BigReader& pack, int32_t index);

// Reads the script whole and of each loose file's entry its first bytes, so
// that a pack listing one region many times costs no more than its file.
std::vector<PackIssue> CheckPackConsistency(const BigReader& pack, InstallRecordList& records);
