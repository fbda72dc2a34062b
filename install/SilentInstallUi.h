#pragma once
// An install's user interface that shows nothing and waits for no one: the
// run of setup.exe /S, where the outcome is the exit status and what would
// have been shown goes to the log when one is asked for (setup/InstallLog.h).

#include "install/InstallUi.h"

class SilentInstallUi : public InstallUi {
public:
    void CreateProgress(const std::string&) override {}
    void SetProgressRange(int) override {}
    void StepProgress() override {}
    void SetProgressPos(int) override {}
    void DestroyProgress() override {}
    void ShowBox(const std::string&, const std::optional<std::string>&, BoxIcon) override {}
    void ReportFileError(const std::string&, const std::string&) override {}
};
