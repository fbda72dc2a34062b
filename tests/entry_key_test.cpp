/*
 * Checks the key computed from an entry's name: a 32-bit hash over the whole name, and a byte
 * mixing that hash with a code for the extension. Fixed values pin the hash and the known keys,
 * while the extension table recomputes the key byte from its two parts. The hash starts at
 * 0x47B8A2 and, for each character, adds it as a signed byte and multiplies by 33.
 */
#include <gtest/gtest.h>

#include <string>

#include "gameindex/EntryKey.h"

namespace {

struct KeyCase {
    std::string name;
    uint32_t nameHash;
    uint8_t typeCode;
    uint8_t keyByte;
};

// The game's own worked examples.
TEST(EntryKey, KnownKeys)
{
    // For abc.big the hash ends in 0x08: 8 * 33 = 0x108, plus 0xE0 is 0x1E8, and the low byte is
    // 0xE8.
    const KeyCase cases[] = {
        {"abc.fsh", 0xC4375C37, 0x00, 0x17},
        {"abc.big", 0xC4350008, 0xE0, 0xE8},
        {"abc.FSH", 0xC42543D7, 0xFF, 0xB6},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EntryKey key = MakeEntryKey(c.name);
        EXPECT_EQ(key.nameHash, c.nameHash);
        EXPECT_EQ(EntryTypeCode(c.name), c.typeCode);
        EXPECT_EQ(key.keyByte, c.keyByte);
    }
}

TEST(EntryKey, HashOfPlainTexts)
{
    EXPECT_EQ(EntryNameHash("abc"), 0x545C6BC8u);
    // No characters means no steps, so the starting value comes back unchanged.
    EXPECT_EQ(EntryNameHash(""), 0x47B8A2u);
    EXPECT_EQ(MakeEntryKey("").nameHash, 0x47B8A2u);
}

TEST(EntryKey, ExtensionTable)
{
    const std::pair<const char*, uint8_t> cases[] = {
        {"a.fsh", 0x00}, {"a.jdi", 0x20}, {"a.ini", 0x20}, {"a.tvb", 0x40}, {"a.irr", 0x40},
        {"a.loc", 0x60}, {"a.cs", 0x60},  {"a.shd", 0x80}, {"a.txt", 0x80}, {"a.dat", 0x80},
        {"a.hud", 0x80}, {"a.ttf", 0xC0}, {"a.bin", 0xC0}, {"a.ebo", 0xC0}, {"a.o", 0xE0},
        {"a.big", 0xE0},
        // Exact, case-sensitive, whole extension only.
        {"a.csv", 0xFF}, {"a.obj", 0xFF}, {"a.Fsh", 0xFF}, {"a.fs", 0xFF}, {"a.fshx", 0xFF},
        {"a.", 0xFF},
        // Only the text after the last dot counts, folder part included.
        {"a.b.cs", 0x60}, {"x.fsh.bak", 0xFF}, {"dir.old\\file", 0xFF}, {"data\\a.fsh", 0x00},
        {".fsh", 0x00},
        // No dot at all: the code for an unknown extension.
        {"README", 0xFF}, {"", 0xFF},
    };
    for (const auto& [name, code] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(EntryTypeCode(name), code);
        const uint32_t hash = EntryNameHash(name);
        EXPECT_EQ(MakeEntryKey(name).keyByte, ((hash & 0xFF) * 33 + code) & 0xFF);
    }
}

TEST(EntryKey, FolderPartIsHashed)
{
    // A folder changes the hash but not the type code, which depends only on the text after the
    // last dot.
    EXPECT_NE(EntryNameHash("data\\a.fsh"), EntryNameHash("a.fsh"));
    EXPECT_EQ(EntryTypeCode("data\\a.fsh"), EntryTypeCode("a.fsh"));
}

TEST(EntryKey, HighBytesCountAsNegative)
{
    // "\xE9" alone: (0x47B8A2 - 23) * 33, not (0x47B8A2 + 233) * 33.
    EXPECT_EQ(EntryNameHash("\xE9"), (0x47B8A2u - 23u) * 33u);
    // Two steps, with wrap-around: every step adds first, then multiplies.
    uint32_t h = 0x47B8A2u;
    // Widening through int32_t keeps the sign, so -1 adds 0xFFFFFFFF; unsigned arithmetic then
    // wraps modulo 2^32.
    for (int8_t b : {int8_t(-1), int8_t(0x7F), int8_t(-128)})
        h = (h + static_cast<uint32_t>(int32_t{b})) * 33u;
    EXPECT_EQ(EntryNameHash(std::string("\xFF\x7F\x80", 3)), h);
    // 0xE9 and 0x69 differ only in the top bit, so a hash that dropped it would make these names
    // collide.
    EXPECT_NE(EntryNameHash("caf\xE9.fsh"), EntryNameHash("caf\x69.fsh"));
}

}  // namespace
