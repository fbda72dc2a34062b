#pragma once
// The install run: from the game folder check to "Setup complete". Shared by
// the window and the command line; it reaches its user only through InstallUi.

#include <optional>
#include <string>

#include "history/Journal.h"

#include "install/InstallPlan.h"
#include "packfile/InstallScript.h"
#include "install/InstallUi.h"

enum class InstallOutcome {
    Complete,
    Failed,            // its box was shown
    AlreadyInstalled,  // !request.installAgain, and the pack is installed already: nothing shown, nothing changed
};

// What the run tells its caller beside the outcome.
struct InstallRunReport {
    int number = 0;  // Complete: the install's number in the game's history
    // Complete: the pack as that install recorded it: its SHA-256 (empty
    // when it could not be read again), its name, version and author.
    std::string packHash;
    PackIdentity packIdentity;
    std::optional<Journal> samePack;  // AlreadyInstalled: the install of these very bytes
};

// Runs one install. `records` is the caller's record list (the window's
// m_records): emptied at the start of each run, then filled from the script.
//
// An install changes the game completely or not at all: it first plans the
// whole script (InstallPlan.h) and then executes that plan: then writes every new file beside the game
// under "bigpatch-backup\" and a journal of what it will change
// (history/Journal.h), then puts the files in place, the index last. Any
// failure after that puts every changed file back before its box is shown;
// an install interrupted by a crash is rolled back at the start of the next
// run.
// A complete run puts the number of the install it recorded (history/) in
// `report`, when given; a run that finds the pack installed already says
// which install it is.
InstallOutcome RunInstall(const InstallRequest& request, InstallRecordList& records, InstallUi& ui,
                          InstallRunReport* report = nullptr);
