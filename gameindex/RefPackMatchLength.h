#pragma once
// Byte comparison for the encoder's match finders.

#include <cstdint>
#include <cstring>

namespace refpack {

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// How many bytes from `length` on (those before are known to be equal) the
// two strings share, up to `limit`; eight at a time while eight remain.
inline uint32_t MatchLength(const uint8_t* earlier, const uint8_t* current, uint32_t length, uint32_t limit)
{
    while (length + 8 <= limit) {
        const uint64_t diff = Load64(earlier + length) ^ Load64(current + length);
        if (diff != 0)
            return length + static_cast<uint32_t>(__builtin_ctzll(diff) >> 3);
        length += 8;
    }
    while (length < limit && earlier[length] == current[length])
        ++length;
    return length;
}

}  // namespace refpack
