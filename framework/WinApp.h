#pragma once
// CWinApp: the application object. Exactly one is built, as a global of the
// program; the framework's entry point (WinApp.cpp) finds it, names the
// application and calls InitInstance. The program ends when InitInstance
// returns false, or when Run's message loop sees WM_QUIT.

#include <string>

#include "framework/MessageMap.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // With no name, the application is named after the program file.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    static CWinApp* Current() { return s_current; }

    // The program's start-up; the base version is the framework's own
    // initialisation, for derived versions to call.
    virtual BOOL InitInstance() { return TRUE; }
    // The application's message loop, for an InitInstance that returns true.
    virtual int Run();
    virtual int ExitInstance() { return 0; }

    // The caption of every box that has none of its own.
    const std::string& AppName() const { return m_appName; }
    HINSTANCE Instance() const { return m_instance; }

    // The framework's standard Help command handler: opens the help file named
    // after the program (".hlp" beside it) for the main window.
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;

private:
    friend int RunApplication(HINSTANCE instance);
    static CWinApp* s_current;
    std::string m_appName;
    HINSTANCE m_instance = nullptr;
};

// The program file's base name without its extension, in UTF-8: "setup" for
// C:\Games\setup.exe.
std::string ProgramBaseName();

// What the entry point does; usable by any other entry point.
int RunApplication(HINSTANCE instance);
