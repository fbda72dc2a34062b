#pragma once
// A user interface that wraps another: every call passes on to the one it
// wraps, and a wrapper overrides only the calls it adds to (a log written
// beside them, a lock let go before a box, calls carried to another thread),
// calling the base for what is shown.

#include "install/InstallUi.h"

class ForwardingInstallUi : public InstallUi {
public:
    // `shown` must outlive this object.
    explicit ForwardingInstallUi(InstallUi& shown) : shown_(shown) {}

    void CreateProgress(const std::string& text) override { shown_.CreateProgress(text); }
    void SetProgressRange(int maximum) override { shown_.SetProgressRange(maximum); }
    void StepProgress() override { shown_.StepProgress(); }
    void SetProgressPos(int position) override { shown_.SetProgressPos(position); }
    void DestroyProgress() override { shown_.DestroyProgress(); }
    void BeginWaiting(const std::string& text) override { shown_.BeginWaiting(text); }
    void EndWaiting() override { shown_.EndWaiting(); }
    void NoteProgramFiles(const std::vector<std::string>& files) override { shown_.NoteProgramFiles(files); }
    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override
    {
        shown_.ShowBox(text, caption, icon);
    }
    void ReportFileError(const std::string& path, const std::string& cause) override
    {
        shown_.ReportFileError(path, cause);
    }

protected:
    InstallUi& Shown() const { return shown_; }

private:
    InstallUi& shown_;
};
