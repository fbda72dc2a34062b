#pragma once
// A made-up game folder of the real one's shape, and a pack for it, so the
// installer can be tried, tested and measured without the game.

#include <cstdint>
#include <string>

namespace cli {

// The largest scale taken: a thousand full games, far past any disk, but an
// entry count that every host's size_t holds.
inline constexpr double kLargestDemoScale = 1000;

struct DemoOptions {
    // 0: the small demo (four archives, a few MB). Otherwise the size of a
    // full game times `scale`: 18 archives, about 20,000 entries and 1 GB at 1.
    double scale = 0;
    uint64_t seed = 2005;
    // false: the game alone, for a pack built some other way (pack build).
    bool pack = true;
};

// Writes DIR\game\ (data\zdata_NN.big, data\fifa.fat, a docs\ folder) and
// DIR\pack\files.data (unless options.pack is false). DIR is an ANSI path;
// folders are created as needed.
void MakeDemo(const std::string& folder, const DemoOptions& options);

}  // namespace cli
