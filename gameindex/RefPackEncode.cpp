// RefPack encoding: the stream header, then the commands of the level's
// parse (RefPackFastParse.cpp, RefPackLazyParse.cpp, RefPackOptimalParse.cpp).

#include <stdexcept>

#include "gameindex/RefPack.h"
#include "gameindex/RefPackParsers.h"

// Maps a level name to a level, then compresses by building the stream header and handing it,
// inside a command writer, to that level's parser, which returns the finished stream. Names match
// exactly, case included; any other falls back to the default without an error.
RefPackLevel RefPackLevelNamed(std::string_view name)
{
    if (name == "fast")
        return RefPackLevel::Fast;
    if (name == "best")
        return RefPackLevel::Best;
    return kRefPackDefaultLevel;
}

std::vector<uint8_t> RefPackCompress(std::span<const uint8_t> input, RefPackHeaderForm header, RefPackLevel level)
{
    if (input.size() > kRefPackMaxSize)
        throw std::length_error("RefPack cannot declare more than 16777215 bytes");

    const auto declared = static_cast<uint32_t>(input.size());
    // The size goes high byte first, as ReadRefPackHeader reads it: 70000 is 0x011170, stored as
    // 01 11 70.
    std::vector<uint8_t> head = {header == RefPackHeaderForm::Long ? uint8_t{0x11} : uint8_t{0x10}, 0xFB,
                                 static_cast<uint8_t>(declared >> 16), static_cast<uint8_t>(declared >> 8),
                                 static_cast<uint8_t>(declared)};
    // The low bit of 0x11 makes the decoders start at byte 8 instead of 5, so these three bytes
    // must be there; their values are not read.
    if (header == RefPackHeaderForm::Long)
        head.insert(head.end(), 3, 0);

    refpack::CommandWriter writer(input.data(), input.size(), head);
    switch (level) {
    case RefPackLevel::Best: return refpack::ParseOptimal(input.data(), input.size(), writer);
    case RefPackLevel::Normal: return refpack::ParseLazy(input.data(), input.size(), writer);
    case RefPackLevel::Fast: break;
    }
    return refpack::ParseFast(input.data(), input.size(), writer);
}
