#pragma once
// The install run's user interface for a run on a thread of its own: each
// call is carried to the user-interface thread and made there, and the run
// waits for it (for a box, until the box is closed). The window that takes
// kRunOnUiThread (RunSentCall) keeps answering meanwhile, since the run's
// work is no longer done on its thread.

#include <windows.h>

#include <functional>

#include "install/InstallUi.h"

// Sent to a window of the user-interface thread; lParam points to the call
// (std::function<void()>), which its handler makes at once.
constexpr UINT kRunOnUiThread = WM_APP + 0x40;

inline LRESULT RunSentCall(LPARAM lParam) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
}

class CUiThreadInstallUi : public InstallUi {
public:
    // `window` handles kRunOnUiThread; `shown` is called on its thread. Once
    // the window is gone the calls go nowhere and the run goes on.
    CUiThreadInstallUi(HWND window, InstallUi& shown) : m_window(window), m_shown(shown) {}

    void CreateProgress(const std::string& text) override {
        Call([&] { m_shown.CreateProgress(text); });
    }
    void SetProgressRange(int maximum) override {
        Call([&] { m_shown.SetProgressRange(maximum); });
    }
    void StepProgress() override {
        Call([&] { m_shown.StepProgress(); });
    }
    void SetProgressPos(int position) override {
        Call([&] { m_shown.SetProgressPos(position); });
    }
    void DestroyProgress() override {
        Call([&] { m_shown.DestroyProgress(); });
    }
    void BeginWaiting(const std::string& text) override {
        Call([&] { m_shown.BeginWaiting(text); });
    }
    void EndWaiting() override {
        Call([&] { m_shown.EndWaiting(); });
    }
    void NoteProgramFiles(const std::vector<std::string>& files) override {
        Call([&] { m_shown.NoteProgramFiles(files); });
    }
    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override {
        Call([&] { m_shown.ShowBox(text, caption, icon); });
    }
    void ReportFileError(const std::string& path, const std::string& cause) override {
        Call([&] { m_shown.ReportFileError(path, cause); });
    }

private:
    void Call(const std::function<void()>& call) {
        ::SendMessageA(m_window, kRunOnUiThread, 0, reinterpret_cast<LPARAM>(&call));
    }

    HWND m_window;
    InstallUi& m_shown;
};
