#include "install/GameFolder.h"

#include "os/PathText.h"
#include "os/Registry.h"

namespace {

const char kGameKey[] = "SOFTWARE\\EA SPORTS\\FIFA 2005";
const char kGameValue[] = "Install Dir";

}  // namespace

std::string ReadGameFolder() { return LookUpGameFolder().folder; }

GameFolderLookup LookUpGameFolder()
{
    GameFolderLookup lookup;
    // 256 units of buffer, of which 255 are offered to the query.
    const std::optional<std::string> value = os::QueryLocalMachineText(kGameKey, kGameValue, 255);
    if (!value) {
        lookup.detail = std::string("HKEY_LOCAL_MACHINE\\") + kGameKey + " has no value \"" + kGameValue +
                        "\" that a 32-bit program can read";
        if (os::QueryLocalMachineText(kGameKey, kGameValue, 255, os::RegistryView::Native64))
            lookup.detail += " (the value is in the 64-bit view only, where the game and its installer, "
                             "32-bit programs, never look: set it under HKEY_LOCAL_MACHINE\\SOFTWARE\\"
                             "Wow6432Node\\EA SPORTS\\FIFA 2005, or give --game DIR)";
        return lookup;
    }
    std::string folder = *value;  // the Windows path, in UTF-8
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    if (folder.empty()) {
        lookup.detail = std::string("the value \"") + kGameValue + "\" of HKEY_LOCAL_MACHINE\\" + kGameKey + " is empty";
        return lookup;
    }
    // Elsewhere than Windows the folder names a drive of the Wine prefix.
    lookup.folder = os::WindowsPathOnHost(folder);
    if (lookup.folder.empty())
        lookup.detail = "the registry names " + os::HostText(folder) + ", on a drive the Wine prefix does not map";
    return lookup;
}
