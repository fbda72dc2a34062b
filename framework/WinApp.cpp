/*
 * Starts the program, runs its message loop and derives names from the program file's path. The
 * application object registers itself in its constructor, so as a global it is already in
 * s_current when WinMain calls RunApplication. InitInstance then decides between leaving at once
 * and entering Run; with the base Run, both ways pass through ExitInstance.
 */
#include "framework/WinApp.h"

#include "framework/Wnd.h"
#include "os/win32/SystemDlls.h"

CWinApp* CWinApp::s_current = nullptr;

CWinApp::CWinApp(const char* appName) {
    if (appName) m_appName = appName;
    s_current = this;
}

CWinApp::~CWinApp() {
    if (s_current == this) s_current = nullptr;
}

int CWinApp::Run() {
    MSG msg;
    // WM_QUIT makes GetMessage return 0, and its wParam becomes the exit code; the value
    // ExitInstance returns is not used on this path.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        CWnd::TranslateAndDispatch(&msg);
    }
    ExitInstance();
    return static_cast<int>(msg.wParam);
}

void CWinApp::OnHelp() {
    char path[MAX_PATH];
    DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut off, so no help file name is built from it.
    if (length == 0 || length >= MAX_PATH) return;
    std::string helpFile(path, length);
    size_t dot = helpFile.find_last_of('.');
    size_t slash = helpFile.find_last_of("\\/");
    // A dot counts only after the last slash: in C:\my.games\setup it belongs to the folder, and
    // the name becomes setup.hlp.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) helpFile.resize(dot);
    helpFile += ".hlp";
    HWND owner = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    ::WinHelpA(owner, helpFile.c_str(), HELP_FINDER, 0);
}

std::string ProgramBaseName() {
    // Wide, so that a name beyond the ANSI code page shows as it is spelled.
    std::wstring path(32768, L'\0');
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return {};
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(length), nullptr, 0, nullptr,
                                            nullptr);
    std::string name(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(length), name.data(), bytes, nullptr,
                              nullptr);
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    // A leading dot is kept: .setup stays whole, while setup.v2.exe becomes setup.v2.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

int RunApplication(HINSTANCE instance) {
    CWinApp* app = CWinApp::Current();
    if (!app) return 1;
    app->m_instance = instance;
    // Done before InitInstance, so that boxes shown during start-up already have a caption.
    if (app->m_appName.empty()) app->m_appName = ProgramBaseName();
    if (!app->InitInstance()) return app->ExitInstance();
    return app->Run();
}

// The program's entry point lives beside the application object's
// constructor, so that every program with a CWinApp links it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    os::LoadDllsFromSystemFolderOnly();
    os::LoadIndirectSystemDlls();
    return RunApplication(instance);
}
