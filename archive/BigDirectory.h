#pragma once
// The directory of a BIG archive, read and checked without the entries'
// bytes. Opening an archive, the index rebuild's checks and the install's
// planning all start here, so every damaged file is refused in one place.

#include <cstdint>
#include <string>
#include <vector>

namespace os { class InputFile; }

struct BigDirectoryEntry {
    std::string name;
    int32_t offset = 0;
    uint32_t size = 0;
};

struct BigDirectory {
    int32_t headerLength = 0;
    uint64_t fileSize = 0;
    std::vector<BigDirectoryEntry> entries;
};

// Throws FormatError naming what is wrong: "Bad ID" for a wrong magic (or a
// file shorter than it); otherwise a text saying where the file is damaged.
// Every entry's bytes are known to lie inside the file afterwards.
BigDirectory ReadBigDirectory(const os::InputFile& file);
BigDirectory ReadBigDirectory(const std::string& path);
