#include "install/GamePath.h"

#include "os/File.h"
#include "os/NameCompare.h"

std::string CanonicalGamePath(const std::string& relative)
{
    std::string canonical;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = relative.size();
        std::string component = relative.substr(start, end - start);
        start = end + 1;
        while (!component.empty() && (component.back() == '.' || component.back() == ' '))
            component.pop_back();
        if (component.empty())
            continue;  // ".", "", or dots and blanks alone
        if (!canonical.empty())
            canonical += '\\';
        canonical += component;
    }
    return canonical;
}

bool IsInBackupFolder(const std::string& relative)
{
    const std::string canonical = CanonicalGamePath(relative);
    const std::string folder(kBackupFolderName, sizeof kBackupFolderName - 2);  // without its backslash
    const std::string first = canonical.substr(0, canonical.find('\\'));
    return os::NamesEqualNoCase(first, folder);
}

bool ReachesBackupFolder(const std::string& gameFolder, const std::string& relative)
{
    if (IsInBackupFolder(relative))
        return true;
    const std::string canonical = CanonicalGamePath(relative);
    const std::string first = canonical.substr(0, canonical.find('\\'));
    if (first.find('~') == std::string::npos)
        return false;
    const std::string folder(kBackupFolderName, sizeof kBackupFolderName - 2);
    return os::SameEntry(gameFolder + first, gameFolder + folder);
}

std::string GameFileKey(const std::string& relative) { return os::NameFoldKey(CanonicalGamePath(relative)); }
