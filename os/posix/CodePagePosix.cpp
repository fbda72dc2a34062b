// ANSI <-> UTF-8 through glibc's iconv tables.
#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "os/CodePage.h"

namespace os {
namespace {

int g_codePage = 0;  // 0: not chosen yet

std::string IconvName(int codePage) { return "CP" + std::to_string(codePage); }

std::string Convert(const std::string& text, const std::string& from, const std::string& to)
{
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("cannot convert from " + from + " to " + to);
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        throw std::runtime_error("\"" + text + "\" cannot be represented in " + to);
    out.resize(out.size() - outLeft);
    return out;
}

bool IsAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

}  // namespace

int AnsiCodePage()
{
    if (g_codePage == 0)
        g_codePage = DefaultCodePageForLocale();
    return g_codePage;
}

bool SetAnsiCodePage(int codePage)
{
    iconv_t cd = iconv_open("UTF-8", IconvName(codePage).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(cd);
    g_codePage = codePage;
    return true;
}

std::string AnsiToUtf8(const std::string& ansi) { return AnsiToUtf8(ansi, AnsiCodePage()); }
std::string Utf8ToAnsi(const std::string& utf8) { return Utf8ToAnsi(utf8, AnsiCodePage()); }

std::string AnsiToUtf8(const std::string& ansi, int codePage)
{
    if (IsAscii(ansi))
        return ansi;
    return Convert(ansi, IconvName(codePage), "UTF-8");
}

std::string Utf8ToAnsi(const std::string& utf8, int codePage)
{
    if (IsAscii(utf8))
        return utf8;
    return Convert(utf8, "UTF-8", IconvName(codePage));
}

}  // namespace os
