// The two files that name Wine prefixes, Steam's libraryfolders.vdf and a
// Lutris game's .yml, on any text: a bounded list of libraries, none empty,
// and a prefix that is a path or nothing.
//
// Input layout:
//   0  .  the file's text, read as both
#include "FuzzSupport.h"
#include "os/WinePrefixes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> libraries = os::SteamLibraryPaths(text);
    FUZZ_CHECK(libraries.size() <= 64);
    for (const std::string& library : libraries)
        FUZZ_CHECK(!library.empty() && library.size() <= size);
    if (const std::optional<std::string> prefix = os::LutrisGamePrefix(text, "/home/player")) {
        FUZZ_CHECK(!prefix->empty());
        FUZZ_CHECK(prefix->size() <= size + 12);
    }
    return 0;
}
