#pragma once
// The install run's user interface in the window: the progress window
// (CWaitDlg, parent: the main window) and real message boxes owned by the
// main window. While the run waits for another install, the progress window
// stands with the waiting notice across it in place of its bar.

#include <memory>

#include "app/WaitDlg.h"
#include "install/InstallUi.h"

class CWindowInstallUi : public InstallUi {
public:
    // `owner` owns every box and is the progress window's parent; it must
    // outlive this object.
    explicit CWindowInstallUi(CWnd& owner);
    ~CWindowInstallUi() override;

    void CreateProgress(const std::string& text) override;
    void SetProgressRange(int maximum) override;
    void StepProgress() override;
    void SetProgressPos(int position) override;
    void DestroyProgress() override;
    void BeginWaiting(const std::string& text) override;
    void EndWaiting() override;

    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override;
    void ReportFileError(const std::string& path, const std::string& cause) override;

    // The progress window while it exists, else null.
    CWaitDlg* ProgressWindow() const { return m_wait.get(); }

private:
    // The progress window from its template, not shown yet; false without one.
    bool MakeWindow();
    // Shows it with `text`, painted at once.
    void Reveal(const std::string& text);

    CWnd& m_owner;
    std::unique_ptr<CWaitDlg> m_wait;
};
