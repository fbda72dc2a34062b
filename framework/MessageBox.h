#pragma once
// The program's message boxes. A box without a caption of its own shows the
// application's name (CWinApp::AppName). Their texts are UTF-8 and shown as
// the system's wide text (MessageBoxW), so that any name in them reads as it
// is spelled.

#include <string>

#include <windows.h>

int AppMessageBox(HWND owner, const char* text, const char* caption = nullptr, UINT type = MB_OK);

// The standard box for a file error nobody tested for: stop icon, OK button,
// the application's name as caption, and a text naming the file and the cause.
void ReportFileError(HWND owner, const std::string& path, const std::string& cause);

// The text of that box.
std::string FileErrorText(const std::string& path, const std::string& cause);
