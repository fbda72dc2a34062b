#pragma once
// The install run's user interface for a run on a thread of its own: each
// call is carried to the user-interface thread and made there, and the run
// waits for it (for a box, until the box is closed). The window that takes
// kRunOnUiThread (RunSentCall) keeps answering meanwhile, since the run's
// work is no longer done on its thread.

#include <windows.h>

#include <functional>

#include "install/ForwardingInstallUi.h"

// Sent to a window of the user-interface thread; lParam points to the call
// (std::function<void()>), which its handler makes at once.
constexpr UINT kRunOnUiThread = WM_APP + 0x40;

inline LRESULT RunSentCall(LPARAM lParam) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 0;
}

class CUiThreadInstallUi : public ForwardingInstallUi {
public:
    // `window` handles kRunOnUiThread; `shown` is called on its thread. Once
    // the window is gone the calls go nowhere and the run goes on.
    CUiThreadInstallUi(HWND window, InstallUi& shown) : ForwardingInstallUi(shown), m_window(window) {}

    void CreateProgress(const std::string& text) override {
        Call([&] { ForwardingInstallUi::CreateProgress(text); });
    }
    void SetProgressRange(int maximum) override {
        Call([&] { ForwardingInstallUi::SetProgressRange(maximum); });
    }
    void StepProgress() override {
        Call([&] { ForwardingInstallUi::StepProgress(); });
    }
    void SetProgressPos(int position) override {
        Call([&] { ForwardingInstallUi::SetProgressPos(position); });
    }
    void DestroyProgress() override {
        Call([&] { ForwardingInstallUi::DestroyProgress(); });
    }
    void BeginWaiting(const std::string& text) override {
        Call([&] { ForwardingInstallUi::BeginWaiting(text); });
    }
    void EndWaiting() override {
        Call([&] { ForwardingInstallUi::EndWaiting(); });
    }
    void NoteProgramFiles(const std::vector<std::string>& files) override {
        Call([&] { ForwardingInstallUi::NoteProgramFiles(files); });
    }
    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override {
        Call([&] { ForwardingInstallUi::ShowBox(text, caption, icon); });
    }
    void ReportFileError(const std::string& path, const std::string& cause) override {
        Call([&] { ForwardingInstallUi::ReportFileError(path, cause); });
    }

private:
    void Call(const std::function<void()>& call) {
        ::SendMessageA(m_window, kRunOnUiThread, 0, reinterpret_cast<LPARAM>(&call));
    }

    HWND m_window;
};
