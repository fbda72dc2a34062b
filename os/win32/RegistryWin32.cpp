#include <windows.h>

#include "os/Registry.h"

#ifndef KEY_WOW64_32KEY
#define KEY_WOW64_32KEY 0x0200
#endif
#ifndef KEY_WOW64_64KEY
#define KEY_WOW64_64KEY 0x0100
#endif

namespace os {

std::optional<std::vector<uint8_t>> QueryLocalMachineValue(const std::string& key,
                                                           const std::string& value,
                                                           uint32_t bufferSize, RegistryView view)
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
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, access, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<uint8_t> buffer(bufferSize + 1, 0);
    DWORD type = 0;
    DWORD size = bufferSize;
    const LONG rc = RegQueryValueExA(handle, value.c_str(), nullptr, &type, buffer.data(), &size);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    buffer.resize(size < bufferSize ? size : bufferSize);
    return buffer;
}

std::string WindowsPathOnHost(const std::string& windowsPath) { return windowsPath; }

}  // namespace os
