#pragma once
// What every encoder level shares: the price of each command form and the
// writer that lays the commands out (the forms are in RefPack.h).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gameindex/RefPack.h"

namespace refpack {

// The shortest copy each distance can take: the 2-byte form alone copies 3
// bytes (up to 1024 back), the 3-byte form 4 (up to 16384), the 4-byte form 5.
inline uint32_t MinLengthAt(uint32_t distance)
{
    if (distance <= kRefPackMaxShortDistance)
        return 3;
    if (distance <= kRefPackMaxMediumDistance)
        return 4;
    return 5;
}

// Command bytes of the cheapest form that holds the copy.
inline uint32_t CopyCommandBytes(uint32_t length, uint32_t distance)
{
    if (length <= kRefPackMaxShortLength && distance <= kRefPackMaxShortDistance)
        return 2;
    if (length <= kRefPackMaxMediumLength && distance <= kRefPackMaxMediumDistance)
        return 3;
    return 4;
}

// Lays the commands out after the header. Literals wait until the next copy
// or the end: runs of four go into literal commands, the last 0..3 ride on
// the copy command or the stop command. The parsers only ever ask for
// copies the format can express (lengths from MinLengthAt up to 1028,
// distances up to 131072, never before the start).
class CommandWriter {
public:
    // `header` is written first; the whole stream is handed back by Finish.
    CommandWriter(const uint8_t* data, size_t size, const std::vector<uint8_t>& header)
        : data_(data), capacity_(header.size() + WorstCaseCommandBytes(size)), buffer_(new uint8_t[capacity_])
    {
        std::copy(header.begin(), header.end(), buffer_.get());
        used_ = header.size();
    }

    void Copy(size_t pos, uint32_t length, uint32_t distance)
    {
        const size_t carried = FlushLiteralRuns(pos);
        uint8_t* out = Room(4 + 3);
        const uint32_t d = distance - 1;
        const auto literals = static_cast<uint8_t>(carried);
        if (length <= kRefPackMaxShortLength && distance <= kRefPackMaxShortDistance) {
            *out++ = static_cast<uint8_t>(((d >> 8) << 5) | ((length - 3) << 2) | literals);
            *out++ = static_cast<uint8_t>(d);
        } else if (length <= kRefPackMaxMediumLength && distance <= kRefPackMaxMediumDistance) {
            *out++ = static_cast<uint8_t>(0x80 | (length - 4));
            *out++ = static_cast<uint8_t>((literals << 6) | (d >> 8));
            *out++ = static_cast<uint8_t>(d);
        } else {
            const uint32_t l = length - 5;
            *out++ = static_cast<uint8_t>(0xC0 | ((d >> 16) << 4) | ((l >> 8) << 2) | literals);
            *out++ = static_cast<uint8_t>(d >> 8);
            *out++ = static_cast<uint8_t>(d);
            *out++ = static_cast<uint8_t>(l);
        }
        std::memcpy(out, data_ + pos - carried, carried);
        used_ = static_cast<size_t>(out + carried - buffer_.get());
        literalStart_ = pos + length;
    }

    // Writes the stop command after the literals up to `end` and returns the
    // whole stream.
    std::vector<uint8_t> Finish(size_t end)
    {
        const size_t carried = FlushLiteralRuns(end);
        uint8_t* out = Room(1 + 3);
        *out++ = static_cast<uint8_t>(0xFC | carried);
        if (carried != 0)  // an empty input has no bytes at all
            std::memcpy(out, data_ + end - carried, carried);
        used_ += 1 + carried;
        return std::vector<uint8_t>(buffer_.get(), buffer_.get() + used_);
    }

private:
    // Every copy the parsers ask for takes at least one byte fewer than it
    // copies, so a stream is never longer than all literals: one command
    // byte per 112, one more for the last run, and the stop command.
    static size_t WorstCaseCommandBytes(size_t size) { return size + size / kRefPackMaxLiteralRun + 16; }

    // Writes the waiting literals before `pos` in literal commands of up to
    // 112 bytes, a multiple of 4 each; returns how many (0..3) are left.
    size_t FlushLiteralRuns(size_t pos)
    {
        size_t waiting = pos - literalStart_;
        while (waiting >= 4) {
            const size_t run = std::min(waiting & ~size_t{3}, kRefPackMaxLiteralRun);
            uint8_t* out = Room(1 + run);
            *out = static_cast<uint8_t>(0xE0 | ((run - 4) >> 2));
            std::memcpy(out + 1, data_ + literalStart_, run);
            used_ += 1 + run;
            literalStart_ += run;
            waiting -= run;
        }
        return waiting;
    }

    // Where the next `bytes` go. The worst case above holds for every
    // stream, so the buffer only grows should a parser break its promise.
    uint8_t* Room(size_t bytes)
    {
        if (capacity_ - used_ < bytes) {
            const size_t grown = std::max(2 * capacity_, used_ + bytes);
            std::unique_ptr<uint8_t[]> larger(new uint8_t[grown]);
            std::memcpy(larger.get(), buffer_.get(), used_);
            buffer_ = std::move(larger);
            capacity_ = grown;
        }
        return buffer_.get() + used_;
    }

    const uint8_t* data_;
    size_t capacity_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t used_ = 0;
    size_t literalStart_ = 0;
};

}  // namespace refpack
