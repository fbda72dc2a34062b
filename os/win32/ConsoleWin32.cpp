#include <windows.h>

#include <io.h>

#include <algorithm>

#include "os/Console.h"
#include "os/Utf16.h"

namespace os {
namespace {

// The console behind `stream`, or nothing when it goes elsewhere.
HANDLE ConsoleOf(std::FILE* stream)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

}  // namespace

void WriteText(std::FILE* stream, std::string_view text)
{
    const HANDLE console = ConsoleOf(stream);
    if (!console) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);
    const std::u16string units = Utf16FromUtf8(text);
    // A console takes a limited amount a call (64 KB on older Windows).
    constexpr size_t kPiece = 8192;
    for (size_t at = 0; at < units.size();) {
        size_t count = std::min(kPiece, units.size() - at);
        // A surrogate pair stays in one piece.
        if (count < units.size() - at && units[at + count - 1] >= 0xD800 && units[at + count - 1] < 0xDC00)
            --count;
        DWORD written = 0;
        if (!WriteConsoleW(console, reinterpret_cast<const wchar_t*>(units.data() + at), static_cast<DWORD>(count),
                           &written, nullptr) ||
            written == 0)
            return;
        at += written;
    }
}

bool IsTerminal(std::FILE* stream) { return ConsoleOf(stream) != nullptr; }
bool TerminalTakesEscapes(std::FILE*) { return false; }

}  // namespace os
