#pragma once
// The install run: from the game folder check to "Setup complete". Shared by
// the window and the command line; it reaches its user only through InstallUi.

#include <string>

#include "install/InstallScript.h"
#include "install/InstallUi.h"

enum class InstallOutcome { Complete, Failed };

struct InstallRequest {
    std::string gameFolder;             // empty (game not found) or ends in a backslash
    std::string packPath = "files.data";
};

// Runs one install. `records` is the caller's record list (the window's
// m_records): emptied at the start of each run, then filled from the script.
InstallOutcome RunInstall(const InstallRequest& request, InstallRecordList& records, InstallUi& ui);
