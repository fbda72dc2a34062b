#pragma once
// Byte order helpers. BIG archives and their header files keep numbers
// big-endian (but for one little-endian size field each); the game index is
// little-endian throughout.

#include <cstdint>
#include <cstring>

// Reverses n bytes in place; n of 0 or less changes nothing.
inline void ReverseBytes(void* pointer, int32_t n)
{
    auto* bytes = static_cast<uint8_t*>(pointer);
    for (int32_t k = 0; k < n / 2; ++k) {
        const uint8_t t = bytes[k];
        bytes[k] = bytes[n - 1 - k];
        bytes[n - 1 - k] = t;
    }
}

inline uint32_t LoadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void StoreBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline void StoreLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
