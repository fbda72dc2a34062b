#pragma once
// One install as setup.exe runs it, with or without its window: the pack
// beside it, the game folder found at start-up, and the log when
// /LOG=FILE asked for one.

#include <string>

#include "app/LogFile.h"
#include "install/InstallRun.h"
#include "setup/InstallLog.h"

// `gameNotFound` is the lookup's detail when `gameFolder` is empty (the
// box's cause). `log` may be null. Runs on whichever thread calls it; `ui`
// must accept its calls there. `boxes`: whether `ui` shows its boxes (the
// log says which).
InstallOutcome RunSetupInstall(const std::string& gameFolder, const std::string& gameNotFound,
                               InstallRecordList& records, InstallUi& ui, CLogFile* log,
                               LoggedBoxes boxes = LoggedBoxes::Shown);
