// The Wine registry file reader on any text: the game's value is either
// absent or at most the buffer's size in UTF-16 units, and the game folder
// lookup over the same file (as a prefix's system.reg) never fails.
//
// Input layout:
//   0  1  buffer size offered to the query (the byte's value; 255 is the game's)
//   1  .  the registry file's text
#include <cstdlib>
#include <filesystem>

#include "FuzzSupport.h"
#include "install/GameFolder.h"
#include "os/Registry.h"
#include "os/Utf16.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputReader reader(data, size);
    const uint32_t bufferSize = reader.Byte();
    const std::vector<uint8_t> textBytes = reader.Rest();
    const std::string text(textBytes.begin(), textBytes.end());

    for (const char* key : {"SOFTWARE\\EA SPORTS\\FIFA 2005", "Software\\Wine"}) {
        const auto value = os::QueryWineRegistryText(text, key, "Install Dir", bufferSize);
        if (value)
            FUZZ_CHECK(os::Utf16FromUtf8(*value).size() <= bufferSize);
    }

    // The prefix is this process's scratch folder, with no drives mapped.
    static const bool prefixSet = [] {
        std::filesystem::create_directories(fuzz::ScratchFolder() + "prefix");
        return setenv("WINEPREFIX", (fuzz::ScratchFolder() + "prefix").c_str(), 1) == 0;
    }();
    FUZZ_CHECK(prefixSet);
    fuzz::WriteScratchFile("prefix/system.reg", textBytes.data(), textBytes.size());
    const std::string folder = ReadGameFolder();
    // No drive is mapped, so a drive path finds no folder; any other value
    // comes back as a folder ending in a backslash.
    const auto value = os::QueryWineRegistryText(text, "SOFTWARE\\EA SPORTS\\FIFA 2005", "Install Dir", 255);
    if (!value || value->empty())
        FUZZ_CHECK(folder.empty());
    else
        FUZZ_CHECK(folder.empty() || folder.back() == '\\');
    return 0;
}
