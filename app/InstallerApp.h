#pragma once
// CInstallerApp: the application object. It runs the main window as a
// modal dialog and ends the program when the window closes.

#include "framework/WinApp.h"

class CInstallerApp : public CWinApp {
public:
    // No name: the application is named after the program file, and that
    // name is the caption of every box without one of its own.
    CInstallerApp() = default;

    // With /S the install runs at once, with no window; otherwise the
    // window as it always was.
    BOOL InitInstance() override;
    // The program's exit status: 1 when a run with /S failed, else 0.
    int ExitInstance() override { return m_exitStatus; }

    // The framework's Help command (ID_HELP).
    static constexpr UINT kHelpCommand = 0xE146;

    BEGIN_MSG_MAP(CWinApp)
        ON_COMMAND(kHelpCommand, OnHelp)
    END_MSG_MAP()

private:
    int m_exitStatus = 0;
};
