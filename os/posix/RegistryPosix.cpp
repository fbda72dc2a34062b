// The registry of the Wine prefix the game was installed into.
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "os/CodePage.h"
#include "os/Registry.h"

namespace os {
namespace {

std::string WinePrefix()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return prefix;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.wine";
}

}  // namespace

std::optional<std::vector<uint8_t>> QueryLocalMachineValue(const std::string& key,
                                                           const std::string& value,
                                                           uint32_t bufferSize, RegistryView view)
{
    std::ifstream file(WinePrefix() + "/system.reg", std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return QueryWineRegistryText(text.str(), key, value, bufferSize, view);
}

std::string WindowsPathOnHost(const std::string& windowsPath)
{
    if (windowsPath.size() < 3 || windowsPath[1] != ':' ||
        (windowsPath[2] != '\\' && windowsPath[2] != '/'))
        return windowsPath;  // already a host path (or relative)
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
    const std::string device = WinePrefix() + "/dosdevices/" + drive + ":";
    char resolved[PATH_MAX];
    if (!realpath(device.c_str(), resolved))
        return {};
    std::string root;
    try {
        root = Utf8ToAnsi(resolved);
    } catch (const std::exception&) {
        return {};
    }
    if (root.empty() || root.back() != '/')
        root += '/';
    return root + windowsPath.substr(3);
}

}  // namespace os
