#pragma once
// One install as setup.exe runs it, with or without its window: the pack
// beside it, the game folder found at start-up, and the log when
// /LOG=FILE asked for one.

#include <functional>
#include <string>

#include "app/LogFile.h"
#include "install/InstallRun.h"
#include "setup/InstallLog.h"

// `gameNotFound` is the lookup's detail when `gameFolder` is empty (the
// box's cause). `log` may be null. Runs on whichever thread calls it; `ui`
// must accept its calls there. `boxes`: whether `ui` shows its boxes (the
// log says which).
//
// A pack installed already (the run finds it, InstallRun.h): installed
// again at once when `installAgain` (/AGAIN); else `askAgain` is asked,
// with the question's text, and the pack installed again when it answers
// yes (the window's Yes/No box); without it the run ends there
// (AlreadyInstalled: /S refuses).
using AskInstallAgain = std::function<bool(const std::string& question)>;
InstallOutcome RunSetupInstall(const std::string& gameFolder, const std::string& gameNotFound,
                               InstallRecordList& records, InstallUi& ui, CLogFile* log,
                               LoggedBoxes boxes, bool installAgain, const AskInstallAgain& askAgain = {});
