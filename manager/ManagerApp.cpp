// bigpatch-manager.exe: the pack manager's window program. The application
// object makes the main window (CManagerWnd) and runs a Unicode message
// loop until it closes.

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <memory>

#include "framework/WinApp.h"
#include "framework/Wnd.h"
#include "install/LockHolder.h"
#include "manager/ManagerWnd.h"

namespace {

class CManagerApp : public CWinApp {
public:
    CManagerApp() : CWinApp("bigpatch manager") {}

    BOOL InitInstance() override
    {
        // The list view's, the progress bar's and the tooltips' window
        // classes, before any of them is made.
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&controls);
        CWinApp::InitInstance();
        SetLockHolderProgram("bigpatch-manager");
        // The file dialog and the folder chooser are the shell's, which
        // wants the thread in a single-threaded apartment.
        m_com = SUCCEEDED(::CoInitialize(nullptr));
        m_window = std::make_unique<CManagerWnd>();
        if (!m_window->Create(SW_SHOWDEFAULT)) return FALSE;
        m_pMainWnd = m_window.get();
        return TRUE;
    }

    // The messages as UTF-16, so that what is typed and shown keeps every
    // character: the manager's windows are all of Unicode classes.
    int Run() override
    {
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (CWnd::WalkPreTranslateTree(&msg)) continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        m_pMainWnd = nullptr;
        m_window.reset();
        if (m_com) ::CoUninitialize();
        return static_cast<int>(msg.wParam);
    }

private:
    std::unique_ptr<CManagerWnd> m_window;
    bool m_com = false;
};

CManagerApp theApp;

}  // namespace
