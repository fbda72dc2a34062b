#pragma once
// The registry, read only: on Windows the system's, elsewhere the registry
// file of a Wine prefix ($WINEPREFIX, default ~/.wine).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace os {

// The bytes of a value under HKEY_LOCAL_MACHINE, as RegQueryValueExA gives
// them (strings in the ANSI code page, with their 0 byte), when the value
// exists, is readable and fits in `bufferSize` bytes. 32-bit programs' view
// (the game is one). Never throws.
std::optional<std::vector<uint8_t>> QueryLocalMachineValue(const std::string& key,
                                                           const std::string& value,
                                                           uint32_t bufferSize);

// A Windows path read from the registry ("C:\Games\FIFA 2005\") as a path on
// this host: identity on Windows; elsewhere the drive goes through the
// prefix's dosdevices. Empty when the drive is not mapped.
std::string WindowsPathOnHost(const std::string& windowsPath);

// Elsewhere than Windows: parses a Wine registry file's text and looks the
// value up (exposed for tests).
std::optional<std::vector<uint8_t>> QueryWineRegistryText(const std::string& fileText,
                                                          const std::string& key,
                                                          const std::string& value,
                                                          uint32_t bufferSize);

}  // namespace os
