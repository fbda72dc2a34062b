/*
 * Shows message boxes from UTF-8 text, converting it to UTF-16 for MessageBoxW; the file-error box
 * composes its text and takes the same route with the default caption.
 */
#include "framework/MessageBox.h"

#include "framework/WinApp.h"

namespace {

std::wstring WideText(const std::string& utf8) {
    // The first call only measures. The size is passed explicitly, so no terminator is counted,
    // and empty input gives length 0 and an empty result.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

}  // namespace

int AppMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    // Declared outside the branch because caption may point into it until the box closes.
    std::string name;
    if (!caption) {
        CWinApp* app = CWinApp::Current();
        name = app && !app->AppName().empty() ? app->AppName() : ProgramBaseName();
        caption = name.c_str();
    }
    return ::MessageBoxW(owner, WideText(text).c_str(), WideText(caption).c_str(), type);
}

std::string FileErrorText(const std::string& path, const std::string& cause) {
    return "A file error occurred with " + (path.empty() ? std::string("an unnamed file") : path) +
           ":\n" + cause;
}

void ReportFileError(HWND owner, const std::string& path, const std::string& cause) {
    AppMessageBox(owner, FileErrorText(path, cause).c_str(), nullptr, MB_OK | MB_ICONSTOP);
}
