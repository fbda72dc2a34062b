#pragma once
// Elsewhere than Windows, the Wine prefixes a player's game may be in when
// WINEPREFIX names none: ~/.wine, then Proton's in every Steam library, then
// those of Lutris, Bottles and PlayOnLinux, in that order.

#include <optional>
#include <string>
#include <vector>

namespace os {

struct WinePrefixPlace {
    enum class Role {
        Prefix,  // a prefix, whose system.reg is read
        Holder,  // a folder whose subfolders, or whose files, name prefixes
    };
    Role role = Role::Prefix;
    std::string kind;     // "Wine", "Steam", "Lutris", "Bottles", "PlayOnLinux"
    std::string path;     // host path
    std::string namedBy;  // host path of the file that names the prefix, if one did
    bool exists = false;  // the folder is there
};

// Each place looked in, in order, a holder before the prefixes it names,
// and each prefix once (as its real path is). A subfolder of a holder is a
// prefix when it holds a system.reg; ~/.wine and a prefix a file names are
// listed even when they are not there. Empty on Windows and when WINEPREFIX
// is set: then the one prefix read is os/Registry.h's. Throws only
// std::bad_alloc; a place that cannot be read, a file too big to be what it
// should, a name that does not parse, are passed over.
std::vector<WinePrefixPlace> SearchedWinePrefixes();

// The little of the files the search reads, exposed for tests:
// the library folders of Steam's libraryfolders.vdf (its "path" values, and
// the numbered values of its older form), in the file's order;
std::vector<std::string> SteamLibraryPaths(const std::string& vdfText);
// the "prefix:" of the "game:" section of a Lutris game's .yml, a leading
// "~/" read as `home`, or nothing when it names none.
std::optional<std::string> LutrisGamePrefix(const std::string& ymlText, const std::string& home);

}  // namespace os
