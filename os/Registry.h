#pragma once
// The registry, read only: on Windows the system's, elsewhere the registry
// file of a Wine prefix (the one given, else $WINEPREFIX, default ~/.wine).

#include <cstdint>
#include <optional>
#include <string>

namespace os {

// Which of the registry's views a query reads. A 64-bit Windows (and a 64-bit
// Wine prefix, the default, and Proton's) keeps the keys of 32-bit programs
// under SOFTWARE\Wow6432Node; a 32-bit one has only one view.
enum class RegistryView {
    Program32,  // what a 32-bit program reads: the game, setup.exe, bigpatch.exe
    Native64,   // what a 64-bit program reads; nothing where there is one view
};

// The text of a value under HKEY_LOCAL_MACHINE as UTF-8, up to its first 0
// character, when the value exists, is readable and fits in `bufferUnits`:
// a string as RegQueryValueExW gives it, in UTF-16 units with the 0 it is
// stored with; a value of another type as the bytes RegQueryValueExA gives,
// ANSI text, one unit a byte. Never throws.
// `winePrefix`, a host path, names the prefix elsewhere than Windows (empty:
// $WINEPREFIX, default ~/.wine); Windows has one registry and ignores it.
std::optional<std::string> QueryLocalMachineText(const std::string& key, const std::string& value,
                                                 uint32_t bufferUnits,
                                                 RegistryView view = RegistryView::Program32,
                                                 const std::string& winePrefix = {});

// A Windows path read from the registry ("C:\Games\FIFA 2005\", UTF-8) as a
// path of this program (os/File.h): on Windows the host path it is;
// elsewhere the drive's folder through the prefix's dosdevices as host text,
// then the path's names as Wine finds them there: ANSI where the code page
// spells them (matched in any letter case, as today), else as the folder
// spells them on disk. Empty when the drive is not mapped. `winePrefix` as
// for QueryLocalMachineText.
std::string WindowsPathOnHost(const std::string& windowsPath, const std::string& winePrefix = {});

// Elsewhere than Windows: the prefix read when none is given, as a host path.
std::string DefaultWinePrefix();

// Elsewhere than Windows: parses a Wine registry file's text and looks the
// value up as QueryLocalMachineText does (exposed for tests).
std::optional<std::string> QueryWineRegistryText(const std::string& fileText, const std::string& key,
                                                 const std::string& value, uint32_t bufferUnits,
                                                 RegistryView view = RegistryView::Program32);

}  // namespace os
