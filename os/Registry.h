#pragma once
// The registry, read only: on Windows the system's, elsewhere the registry
// file of a Wine prefix ($WINEPREFIX, default ~/.wine).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

// Which of the registry's views a query reads. A 64-bit Windows (and a 64-bit
// Wine prefix, the default, and Proton's) keeps the keys of 32-bit programs
// under SOFTWARE\Wow6432Node; a 32-bit one has only one view.
enum class RegistryView {
    Program32,  // what a 32-bit program reads: the game, setup.exe, bigpatch.exe
    Native64,   // what a 64-bit program reads; nothing where there is one view
};

// The bytes of a value under HKEY_LOCAL_MACHINE, as RegQueryValueExA gives
// them (strings in the ANSI code page, with their 0 byte), when the value
// exists, is readable and fits in `bufferSize` bytes. Never throws.
std::optional<std::vector<uint8_t>> QueryLocalMachineValue(const std::string& key,
                                                           const std::string& value,
                                                           uint32_t bufferSize,
                                                           RegistryView view = RegistryView::Program32);

// A Windows path read from the registry ("C:\Games\FIFA 2005\") as a path on
// this host: identity on Windows; elsewhere the drive goes through the
// prefix's dosdevices. Empty when the drive is not mapped.
std::string WindowsPathOnHost(const std::string& windowsPath);

// Elsewhere than Windows: parses a Wine registry file's text and looks the
// value up (exposed for tests).
std::optional<std::vector<uint8_t>> QueryWineRegistryText(const std::string& fileText,
                                                          const std::string& key,
                                                          const std::string& value,
                                                          uint32_t bufferSize,
                                                          RegistryView view = RegistryView::Program32);

}  // namespace os
