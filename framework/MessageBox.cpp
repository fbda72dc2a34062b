#include "framework/MessageBox.h"

#include "framework/WinApp.h"

int AppMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    std::string name;
    if (!caption) {
        CWinApp* app = CWinApp::Current();
        name = app && !app->AppName().empty() ? app->AppName() : ProgramBaseName();
        caption = name.c_str();
    }
    return ::MessageBoxA(owner, text, caption, type);
}

std::string FileErrorText(const std::string& path, const std::string& cause) {
    return "A file error occurred with " + (path.empty() ? std::string("an unnamed file") : path) +
           ":\n" + cause;
}

void ReportFileError(HWND owner, const std::string& path, const std::string& cause) {
    AppMessageBox(owner, FileErrorText(path, cause).c_str(), nullptr, MB_OK | MB_ICONSTOP);
}
