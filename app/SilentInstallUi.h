#pragma once
// The install run's user interface of setup.exe /S: nothing on screen, no
// box to wait for. What the run would have shown goes to the log, when one
// is asked for (install/InstallLog.h), and its outcome to the exit status.

#include "install/InstallUi.h"

class CSilentInstallUi : public InstallUi {
public:
    void CreateProgress(const std::string&) override {}
    void SetProgressRange(int) override {}
    void StepProgress() override {}
    void SetProgressPos(int) override {}
    void DestroyProgress() override {}
    void ShowBox(const std::string&, const std::optional<std::string>&, BoxIcon) override {}
    void ReportFileError(const std::string&, const std::string&) override {}
};
