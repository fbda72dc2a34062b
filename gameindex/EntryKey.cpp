#include "gameindex/EntryKey.h"

#include <array>

namespace {

struct ExtensionCode {
    std::string_view extension;  // with its leading dot
    uint8_t typeCode;
};

// The game's own table. No extension carries 0xA0.
constexpr std::array<ExtensionCode, 16> kExtensionTable{{
    {".fsh", 0x00},
    {".jdi", 0x20}, {".ini", 0x20},
    {".tvb", 0x40}, {".irr", 0x40},
    {".loc", 0x60}, {".cs", 0x60},
    {".shd", 0x80}, {".txt", 0x80}, {".dat", 0x80}, {".hud", 0x80},
    {".ttf", 0xC0}, {".bin", 0xC0}, {".ebo", 0xC0},
    {".o", 0xE0}, {".big", 0xE0},
}};

}  // namespace

uint32_t EntryNameHash(std::string_view name)
{
    uint32_t hash = kEntryNameHashSeed;
    for (char c : name) {
        // The game hashes its names as signed chars: 0xE9 adds -23, not 233.
        const auto widened = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
        hash = (hash + widened) * 33u;
    }
    return hash;
}

uint8_t EntryTypeCode(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return kUnknownTypeCode;
    const std::string_view extension = name.substr(dot);
    for (const ExtensionCode& known : kExtensionTable) {
        if (known.extension == extension)
            return known.typeCode;
    }
    return kUnknownTypeCode;
}

EntryKey MakeEntryKey(std::string_view name)
{
    EntryKey key;
    key.nameHash = EntryNameHash(name);
    // Here the multiplication comes first and the type code is added after it.
    key.keyByte = (key.nameHash * 33u + EntryTypeCode(name)) & 0xFFu;
    return key;
}
