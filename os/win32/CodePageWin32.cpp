// ANSI text on Windows: the system's ANSI code page. The conversions serve
// text shown to the user and names read from the system's W functions.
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
    // A character the code page spells only by a look-alike ("a" for U+0101)
    // has no counterpart either: the look-alike would name another file.
    BOOL lossy = FALSE;
    const DWORD flags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int length = WideCharToMultiByte(to, flags, wide.data(), wideLength, nullptr, 0, nullptr,
                                           to == CP_UTF8 ? nullptr : &lossy);
    std::string out(length, '\0');
    WideCharToMultiByte(to, flags, wide.data(), wideLength, out.data(), length, nullptr,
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
std::string AnsiToUtf8(const std::string& ansi, int codePage)
{
    return Convert(ansi, static_cast<UINT>(codePage), CP_UTF8);
}
std::string Utf8ToAnsi(const std::string& utf8, int codePage)
{
    return Convert(utf8, CP_UTF8, static_cast<UINT>(codePage));
}

}  // namespace os
