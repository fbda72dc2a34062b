#include "app/InstallerApp.h"

#include <commctrl.h>

#include "app/InstallerDlg.h"

BOOL CInstallerApp::InitInstance() {
    // The progress bar's window class must exist before the progress window
    // is made from its template.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    CWinApp::InitInstance();

    CInstallerDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // No message loop of our own: the program ends here.
    return FALSE;
}

CInstallerApp theApp;
