#include <windows.h>

#include <vector>

#include "os/CodePage.h"
#include "os/PathText.h"
#include "os/Registry.h"
#include "os/Utf16.h"

#ifndef KEY_WOW64_32KEY
#define KEY_WOW64_32KEY 0x0200
#endif
#ifndef KEY_WOW64_64KEY
#define KEY_WOW64_64KEY 0x0100
#endif

namespace os {
namespace {

std::wstring Wide(const std::string& utf8)
{
    const std::u16string units = Utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

}  // namespace

std::optional<std::string> QueryLocalMachineText(const std::string& key, const std::string& value,
                                                 uint32_t bufferUnits, RegistryView view, const std::string&)
{
    // Read access only: the lookup writes nothing, and a user without write
    // access to the key must still find the game. A 32-bit program reads the
    // 32-bit view by itself; a 64-bit build asks for it, where the 32-bit
    // game keeps its key. (32-bit Windows ignores the view flags.)
    REGSAM access = KEY_READ;
    if (view == RegistryView::Native64)
        access |= KEY_WOW64_64KEY;
    else if (sizeof(void*) == 8)
        access |= KEY_WOW64_32KEY;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(key).c_str(), 0, access, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    // Room for bufferUnits UTF-16 units, and one more unit of zeros after
    // them, so that a string stored without its 0 still ends.
    std::vector<BYTE> buffer((bufferUnits + 1) * sizeof(wchar_t), 0);
    DWORD type = 0;
    DWORD size = bufferUnits * sizeof(wchar_t);
    const LONG rc = RegQueryValueExW(handle, Wide(value).c_str(), nullptr, &type, buffer.data(), &size);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    if (IsStringType(type)) {
        std::u16string units(size / 2, u'\0');
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<char16_t>(buffer[2 * i] | (buffer[2 * i + 1] << 8));
        return Utf8FromUtf16(std::u16string_view(units).substr(0, units.find(u'\0')));
    }
    // Other types come as the bytes they hold, which the A query would give
    // and a buffer of bufferUnits bytes would have to hold.
    if (size > bufferUnits)
        return std::nullopt;
    std::string ansi(buffer.begin(), buffer.begin() + size);
    ansi.resize(std::min(ansi.size(), ansi.find('\0')));
    try {
        return AnsiToUtf8(ansi);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string WindowsPathOnHost(const std::string& windowsPath, const std::string&) { return PathFromHost(windowsPath); }

std::string DefaultWinePrefix() { return {}; }

}  // namespace os
