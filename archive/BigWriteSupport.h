#pragma once
// What both archive writers share: the trailer, the number fields, and the
// catch that turns any failure into the writers' false with a cause.

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include "archive/ByteOrder.h"
#include "os/File.h"

namespace bigwrite {

// The 8 bytes after the directory: "L253" and four zeros.
inline constexpr uint8_t kTrailer[8] = {'L', '2', '5', '3', 0, 0, 0, 0};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the writers assume a little-endian host");

inline void PutBE32(os::ReplacementFile& out, uint32_t value)
{
    uint8_t field[4];
    std::memcpy(field, &value, 4);
    ReverseBytes(field, 4);  // machine order is little-endian: reversed, it is big-endian
    out.Write(field, 4);
}

inline void PutLE32(os::ReplacementFile& out, uint32_t value)
{
    uint8_t field[4];
    StoreLE32(field, value);
    out.Write(field, 4);
}

// Runs the writing steps; false with the cause in `lastError` when any throws.
template <typename Steps>
bool Attempt(std::string& lastError, Steps steps)
{
    try {
        steps();
        lastError.clear();
        return true;
    } catch (const FileError& e) {
        lastError = e.Describe();
    } catch (const std::exception& e) {
        lastError = e.what();
    }
    return false;
}

}  // namespace bigwrite
