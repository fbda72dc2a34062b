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

// The header length H of an archive of `entries` (anything with a `name`
// and a `size`), after checking that its offsets fit their signed 32-bit
// fields and its total size the unsigned one: beyond them an archive would
// wrap and be written damaged.
template <typename Entries>
uint32_t CheckedHeaderLength(const Entries& entries, const std::string& path)
{
    uint64_t headerLength = 16 + 8;
    for (const auto& entry : entries)
        headerLength += entry.name.size() + 9;
    uint64_t dataSize = 0, lastOffset = headerLength;
    for (const auto& entry : entries) {
        lastOffset = headerLength + dataSize;
        dataSize += entry.size;
    }
    if (lastOffset > 0x7FFFFFFF || headerLength + dataSize > 0xFFFFFFFF)
        throw FileError(path, "the archive would hold " + std::to_string(headerLength + dataSize) +
                                  " bytes, more than a BIG archive can address");
    return static_cast<uint32_t>(headerLength);
}

// Everything before the entries' bytes: magic, total size, count, header
// length, the directory (each entry's `offset` assigned on the way) and the
// trailer.
template <typename Entries>
void PutHeaderAndDirectory(os::ReplacementFile& out, Entries& entries, uint32_t headerLength)
{
    uint32_t dataSize = 0;
    for (const auto& entry : entries)
        dataSize += entry.size;
    out.Write("BIGF", 4);
    PutLE32(out, headerLength + dataSize);
    PutBE32(out, static_cast<uint32_t>(entries.size()));
    PutBE32(out, headerLength);
    uint32_t running = headerLength;
    for (auto& entry : entries) {
        entry.offset = static_cast<int32_t>(running);
        PutBE32(out, running);
        PutBE32(out, entry.size);
        running += entry.size;
        out.Write(entry.name.data(), entry.name.size());
        out.Write("", 1);
    }
    out.Write(kTrailer, sizeof kTrailer);
}

}  // namespace bigwrite
