#include "install/GameFolder.h"

#include "os/Registry.h"

std::string ReadGameFolder()
{
    // 256 bytes of buffer, of which 255 are offered to the query.
    const std::optional<std::vector<uint8_t>> value =
        os::QueryLocalMachineValue("SOFTWARE\\EA SPORTS\\FIFA 2005", "Install Dir", 255);
    if (!value)
        return {};
    std::string folder;
    for (uint8_t byte : *value) {
        if (byte == 0)
            break;
        folder += static_cast<char>(byte);
    }
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    // Elsewhere than Windows the folder names a drive of the Wine prefix.
    return folder.empty() ? folder : os::WindowsPathOnHost(folder);
}
