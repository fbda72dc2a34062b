// On Windows the system's A functions use the ANSI code page themselves; the
// conversions here only serve text shown to the user.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "os/CodePage.h"

namespace os {
namespace {

std::string Convert(const std::string& text, UINT from, UINT to)
{
    if (text.empty())
        return text;
    const int wideLength = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0);
    if (wideLength <= 0)
        throw std::runtime_error("\"" + text + "\" cannot be converted");
    std::wstring wide(wideLength, L'\0');
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), wideLength);
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr,
                                           to == CP_UTF8 ? nullptr : &lossy);
    std::string out(length, '\0');
    WideCharToMultiByte(to, 0, wide.data(), wideLength, out.data(), length, nullptr,
                        to == CP_UTF8 ? nullptr : &lossy);
    if (lossy)
        throw std::runtime_error("\"" + text + "\" cannot be represented in the ANSI code page");
    return out;
}

}  // namespace

int AnsiCodePage() { return static_cast<int>(GetACP()); }
bool SetAnsiCodePage(int codePage) { return codePage == AnsiCodePage(); }
std::string AnsiToUtf8(const std::string& ansi) { return Convert(ansi, CP_ACP, CP_UTF8); }
std::string Utf8ToAnsi(const std::string& utf8) { return Convert(utf8, CP_UTF8, CP_ACP); }

}  // namespace os
