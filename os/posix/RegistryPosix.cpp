// The registry of the Wine prefix the game was installed into.
#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "os/CodePage.h"
#include "os/File.h"
#include "os/PathText.h"
#include "os/Registry.h"
#include "os/Utf16.h"

namespace os {
namespace {

std::string PrefixOrDefault(const std::string& winePrefix)
{
    return winePrefix.empty() ? DefaultWinePrefix() : winePrefix;
}

// A registry file bigger than any a prefix holds (a few MiB) is no registry.
constexpr off_t kMaxRegistryFileSize = 256 << 20;

// Upper case of the letters whose case Windows folds in the scripts of the
// code pages (Latin, Greek, Cyrillic); other characters are their own.
char16_t UpperOf(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs each capital with the small letter after it,
        // on even code points up to U+0137 and from U+014A, on odd ones between.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        if ((c % 2 == 1) != oddCapitals)
            return static_cast<char16_t>(c - 1);
    }
    return c;
}

bool SameNameInAnyCase(const std::string& a, const std::string& b)
{
    const std::u16string x = Utf16FromUtf8(a), y = Utf16FromUtf8(b);
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (UpperOf(x[i]) != UpperOf(y[i]))
            return false;
    return true;
}

// The name in `hostFolder` that Wine would open for `name`: itself, or the
// first in byte order that differs from it in letter case alone.
std::string NameOnDisk(const std::string& hostFolder, const std::string& name)
{
    struct stat st;
    if (lstat((hostFolder + name).c_str(), &st) == 0)
        return name;
    DIR* dir = opendir(hostFolder.c_str());
    if (!dir)
        return name;
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (SameNameInAnyCase(entry->d_name, name) && (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0))
            found = entry->d_name;
    }
    closedir(dir);
    return found.empty() ? name : found;
}

bool HoldsMarks(const std::string& text) { return text.find_first_of("\x01\x02\x03") != std::string::npos; }

}  // namespace

std::string DefaultWinePrefix()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return prefix;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.wine";
}

std::optional<std::string> QueryLocalMachineText(const std::string& key, const std::string& value,
                                                 uint32_t bufferUnits, RegistryView view,
                                                 const std::string& winePrefix)
{
    // Only a file of a registry's size: a pipe or a device in its place
    // (a prefix found by searching is anyone's folder) would never end.
    const std::string path = PrefixOrDefault(winePrefix) + "/system.reg";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxRegistryFileSize)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));  // Wine replaces the file whole, never grows it
    return QueryWineRegistryText(text, key, value, bufferUnits, view);
}

// A name the code page spells stays ANSI, as a name from the pack would be,
// and HostPath finds it in any letter case; one it cannot spell is looked up
// here, once, and kept as host text.
std::string WindowsPathOnHost(const std::string& windowsPath, const std::string& winePrefix)
{
    std::string path;
    std::string hostFolder;  // where the names so far lead on the host, with its slash
    bool found = true;       // whether every name so far is there
    size_t start = 0;
    if (windowsPath.size() >= 3 && windowsPath[1] == ':' && (windowsPath[2] == '\\' || windowsPath[2] == '/')) {
        const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
        const std::string device = PrefixOrDefault(winePrefix) + "/dosdevices/" + drive + ":";
        char resolved[PATH_MAX];
        if (!realpath(device.c_str(), resolved))
            return {};
        hostFolder = resolved;
        if (hostFolder.back() != '/')
            hostFolder += '/';
        path = PathFromHost(hostFolder);
        start = 3;
    } else if (!windowsPath.empty() && (windowsPath[0] == '\\' || windowsPath[0] == '/')) {
        hostFolder = "/";
    }
    while (start <= windowsPath.size()) {
        size_t end = windowsPath.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = windowsPath.size();
        const std::string name = windowsPath.substr(start, end - start);
        std::string ansi;
        bool spelled = true;
        try {
            ansi = Utf8ToAnsi(name);
            // The bytes that mark host text would be read as marks.
            spelled = !HoldsMarks(ansi);
        } catch (const std::exception&) {
            spelled = false;
        }
        if (spelled) {
            path += ansi;
        } else {
            const std::string onDisk = found ? NameOnDisk(hostFolder, name) : name;
            path += HostText(onDisk);
        }
        if (found && !name.empty()) {
            // The host folder of the path so far, for a later name that must
            // be looked up (HostPath matches the letter case of ANSI names).
            try {
                hostFolder = HostPath(path);
                if (!hostFolder.empty() && hostFolder.back() != '/')
                    hostFolder += '/';
                struct stat st;
                found = stat(hostFolder.c_str(), &st) == 0;
            } catch (const FileError&) {
                found = false;
            }
        }
        if (end < windowsPath.size())
            path += windowsPath[end];
        start = end + 1;
    }
    return path;
}

}  // namespace os
