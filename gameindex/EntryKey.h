#pragma once
// The key that the game's file index stores for an entry name: a 32-bit hash
// of the whole name and a key byte that mixes the hash with a type code
// chosen by the name's extension.

#include <cstdint>
#include <string_view>

struct EntryKey {
    uint32_t nameHash = 0;
    uint32_t keyByte = 0;  // 0..255; the upper 24 bits are always zero
};

// The hash that starts every name; also the hash of the empty name.
inline constexpr uint32_t kEntryNameHashSeed = 0x47B8A2;

// The type code of a name with no "." at all. Such a name has no extension,
// and the game groups it with the names whose extension it does not know.
inline constexpr uint8_t kUnknownTypeCode = 0xFF;

// The name hash alone: every byte, taken as a signed 8-bit number, is added
// and then the sum is multiplied by 33 (modulo 2^32).
uint32_t EntryNameHash(std::string_view name);

// The type code of the text from the last "." to the end of the name,
// compared exactly and case-sensitively with the game's extension table.
uint8_t EntryTypeCode(std::string_view name);

// `name` is the entry's name exactly as its archive stores it, folder part
// and letter case included.
EntryKey MakeEntryKey(std::string_view name);
