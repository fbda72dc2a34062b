// Where Steam, Lutris, Bottles and PlayOnLinux keep their Wine prefixes
// under the player's home, native and as Flatpaks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "os/WinePrefixes.h"

namespace os {
namespace {

// The files read here are a few KiB; a bigger one is not what it should be.
constexpr off_t kMaxNamingFileSize = 1 << 20;
// More entries than anyone has games: the rest of a folder is passed over.
constexpr size_t kMaxFolderEntries = 4096;

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsThere(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The path with its links resolved, or the path itself when it is not there.
std::string RealPathOf(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The names in a folder, in byte order; nothing when it cannot be listed.
std::optional<std::vector<std::string>> NamesIn(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        names.push_back(name);
        if (names.size() >= kMaxFolderEntries)
            break;
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A small regular file's bytes; nothing for anything else (a pipe would
// never end, a device never stop).
std::optional<std::string> ReadSmallFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxNamingFileSize)
        return std::nullopt;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[8192];
    while (text.size() <= static_cast<size_t>(kMaxNamingFileSize)) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    if (text.size() > static_cast<size_t>(kMaxNamingFileSize))
        return std::nullopt;
    return text;
}

class Search {
public:
    explicit Search(std::string home) : home_(std::move(home)) {}

    std::vector<WinePrefixPlace> Run()
    {
        Prefix("Wine", home_ + "/.wine");
        Steam();
        Holder("Lutris", home_ + "/Games");
        for (const char* games : {"/.config/lutris/games", "/.local/share/lutris/games"})
            LutrisGames(home_ + games);
        Holder("Bottles", home_ + "/.local/share/bottles/bottles");
        Holder("Bottles", home_ + "/.var/app/com.usebottles.bottles/data/bottles/bottles");
        Holder("PlayOnLinux", home_ + "/.PlayOnLinux/wineprefix");
        return std::move(places_);
    }

private:
    void Prefix(const char* kind, const std::string& path, const std::string& namedBy = {})
    {
        if (!prefixesSeen_.insert(RealPathOf(path)).second)
            return;
        WinePrefixPlace place;
        place.kind = kind;
        place.path = path;
        place.namedBy = namedBy;
        place.exists = IsFolder(path);
        places_.push_back(std::move(place));
    }

    // The holder's place; its names, when it can be listed.
    std::optional<std::vector<std::string>> HolderPlace(const char* kind, const std::string& path)
    {
        WinePrefixPlace place;
        place.role = WinePrefixPlace::Role::Holder;
        place.kind = kind;
        place.path = path;
        place.exists = IsFolder(path);
        std::optional<std::vector<std::string>> names = place.exists ? NamesIn(path) : std::nullopt;
        places_.push_back(std::move(place));
        return names;
    }

    // A folder whose subfolders (or their `inner` folders) are prefixes.
    void Holder(const char* kind, const std::string& path, const std::string& inner = {})
    {
        if (!holdersSeen_.insert(RealPathOf(path)).second)
            return;
        const std::optional<std::vector<std::string>> names = HolderPlace(kind, path);
        if (!names)
            return;
        for (const std::string& name : *names) {
            const std::string prefix = path + "/" + name + inner;
            if (IsFolder(prefix) && IsThere(prefix + "/system.reg"))
                Prefix(kind, prefix);
        }
    }

    // Each Steam library once: the folders Steam keeps its data in, and the
    // libraries their libraryfolders.vdf names.
    void Steam()
    {
        std::vector<std::string> libraries;
        for (const char* root : {"/.steam/steam", "/.local/share/Steam",
                                 "/.var/app/com.valvesoftware.Steam/.local/share/Steam",
                                 "/.var/app/com.valvesoftware.Steam/.steam/steam"}) {
            const std::string folder = home_ + root;
            libraries.push_back(folder);
            if (!IsFolder(folder))
                continue;
            for (const char* vdf : {"/steamapps/libraryfolders.vdf", "/config/libraryfolders.vdf"})
                if (const std::optional<std::string> text = ReadSmallFile(folder + vdf))
                    for (std::string& library : SteamLibraryPaths(*text))
                        libraries.push_back(std::move(library));
        }
        for (const std::string& library : libraries)
            Holder("Steam", library + "/steamapps/compatdata", "/pfx");
    }

    void LutrisGames(const std::string& folder)
    {
        if (!holdersSeen_.insert(RealPathOf(folder)).second)
            return;
        const std::optional<std::vector<std::string>> names = HolderPlace("Lutris", folder);
        if (!names)
            return;
        for (const std::string& name : *names) {
            if (name.size() < 5 || name.compare(name.size() - 4, 4, ".yml") != 0)
                continue;
            const std::string file = folder + "/" + name;
            if (const std::optional<std::string> text = ReadSmallFile(file))
                if (const std::optional<std::string> prefix = LutrisGamePrefix(*text, home_))
                    Prefix("Lutris", *prefix, file);
        }
    }

    std::string home_;
    std::vector<WinePrefixPlace> places_;
    std::set<std::string> prefixesSeen_, holdersSeen_;
};

}  // namespace

std::vector<WinePrefixPlace> SearchedWinePrefixes()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return {};
    const char* home = std::getenv("HOME");
    return Search(home ? home : "").Run();
}

}  // namespace os
