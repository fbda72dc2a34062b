#pragma once
// A path as the W functions of Windows take it (os/File.h: the host text
// and the ANSI names through the ANSI code page, "\\?\" where it is long),
// for the files of os/win32 beside FileWin32.cpp.

#include <string>

namespace os {

std::wstring WindowsSystemPath(const std::string& path);

}  // namespace os
