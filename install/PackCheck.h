#pragma once
// Checks of a pack's install script that a pack author wants before
// shipping: what would fail, and what installs but is probably wrong. The
// same checks run on a manifest (`pack build`) and on a built pack
// (`pack check`), so each record is named by where the author finds it.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "install/InstallScript.h"
#include "install/PackManifest.h"

struct ScriptStep {
    std::string where;  // "line 12" of a manifest, "record 3" of a pack
    uint8_t intoArchive = 0;
    uint8_t operation = 0;
    std::string name;    // ANSI
    std::string target;  // ANSI
};

struct PackIssue {
    std::string where;  // empty: the pack as a whole
    bool error = false;
    std::string text;
    bool stopsInstall = false;  // the install would end at this record
};

std::string DescribeIssue(const PackIssue& issue);

std::vector<ScriptStep> StepsOfManifest(const PackManifest& manifest);
// Records are numbered from 1, as `pack show` lists them.
std::vector<ScriptStep> StepsOfRecords(const InstallRecordList& records);

// Without a game: an archive record whose archive no record before it makes
// (as a loose file) and that is none of the game's numbered data archives,
// and records of one archive that are not consecutive (the installer writes
// the archive back after each run of records for it).
std::vector<PackIssue> CheckRecordOrder(const std::vector<ScriptStep>& steps);

// Against a game folder (ANSI, ending in a separator), record by record as
// the install would go: an archive that is neither in the game nor made by
// an earlier record, a replace of an entry that neither the archive nor an
// earlier add holds, an add of a name the archive already holds.
std::vector<PackIssue> CheckAgainstGame(const std::vector<ScriptStep>& steps, const std::string& gameFolder);

// The install into a game folder, planned as the run would go (the plan
// reads archive directories only and writes nothing): the first record it
// stops at, an error when `failureIsError`, else a warning; then the
// warnings of CheckAgainstGame, less its word on that same record.
std::vector<PackIssue> CheckInstallIntoGame(const BigArchive& pack, const InstallRecordList& records,
                                            const std::vector<ScriptStep>& steps, const std::string& gameFolder,
                                            bool failureIsError);

// A built pack's own consistency: "install.exec" present and raw, whole
// records, terminated texts, every record's entry present, no path leaving
// the game folder; warnings for entries no record uses, operations that
// change nothing, compressed loose files. `records` receives the script.
std::vector<PackIssue> CheckPackConsistency(const BigArchive& pack, InstallRecordList& records);
