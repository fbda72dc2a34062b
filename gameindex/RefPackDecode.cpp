// RefPack decoding: the fast decoder, the reference decoder and the game's
// decompression call built on the fast one. The stream layout and the
// command table are in RefPack.h.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gameindex/RefPack.h"

namespace {

// One decoded command; `commandBytes` is 1 to 4.
struct Command {
    size_t commandBytes;
    size_t literals;
    size_t length;    // 0 for the literal-only forms
    size_t distance;  // 0 for the literal-only forms
};

// Decodes the command whose bytes start at `p`. The caller has made sure
// that the command's bytes (CommandBytesFor(p[0])) are readable.
inline Command DecodeCommand(const uint8_t* p)
{
    const uint32_t b0 = p[0];
    if (b0 < 0x80) {
        const uint32_t b1 = p[1];
        return {2, b0 & 3, ((b0 >> 2) & 7) + 3, ((b0 & 0x60) << 3) + b1 + 1};
    }
    if (b0 < 0xC0) {
        const uint32_t b1 = p[1], b2 = p[2];
        return {3, b1 >> 6, (b0 & 0x3F) + 4, ((b1 & 0x3F) << 8) + b2 + 1};
    }
    if (b0 < 0xE0) {
        const uint32_t b1 = p[1], b2 = p[2], b3 = p[3];
        return {4, b0 & 3, ((b0 & 0x0C) << 6) + b3 + 5, ((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1};
    }
    if (b0 < 0xFC)
        return {1, ((b0 & 0x1F) << 2) + 4, 0, 0};
    return {1, b0 & 3, 0, 0};  // stop command
}

inline size_t CommandBytesFor(uint8_t b0)
{
    if (b0 < 0x80)
        return 2;
    if (b0 < 0xC0)
        return 3;
    if (b0 < 0xE0)
        return 4;
    return 1;
}

// The fast loop runs only while one command, whatever its bytes, cannot
// read past the input or write past the output:
//
// Input: a copy command reads at most 4 command bytes and its literals as
// one 4-byte load right after them (8 bytes); a literal run reads 1 byte
// and then its 4..112 literals as one 112-byte load. So 1 + 112 readable
// bytes suffice.
constexpr size_t kFastLoopInputMargin = 1 + 112;
// Output: a copy command stores its 0..3 literals as one 4-byte store, then
// copies up to 1028 bytes from 3 bytes further on in 8- or 16-byte stores,
// which end at most 1028 + 15 bytes after the copy's start: 3 + 1043. A
// literal run writes 112 bytes.
constexpr size_t kFastLoopOutputMargin = 3 + 1043;

// For a distance below 8: after the first 8 bytes are copied one pattern
// step at a time, moving the source back by these makes it lie at least 8
// bytes behind, on the same phase of the repeating pattern.
constexpr uint8_t kSmallDistanceAdvance[8] = {0, 1, 2, 1, 0, 4, 4, 4};
constexpr int8_t kSmallDistanceBack[8] = {0, 0, 0, -1, -4, 1, 2, 3};

// Copies `length` bytes from `distance` back, front to back, for a copy the
// fast loop may overshoot by up to 15 bytes.
inline void CopyMatchFast(uint8_t* op, size_t distance, size_t length)
{
    const uint8_t* src = op - distance;
    uint8_t* const end = op + length;
    if (distance >= 16) {
        // Each 16-byte load lies wholly before its store: no overlap.
        do {
            std::memcpy(op, src, 16);
            op += 16;
            src += 16;
        } while (op < end);
        return;
    }
    if (distance < 8) {
        if (distance == 1) {
            // A run of one byte, the commonest short distance.
            uint64_t eight = 0x0101010101010101ull * src[0];
            do {
                std::memcpy(op, &eight, 8);
                op += 8;
            } while (op < end);
            return;
        }
        op[0] = src[0];
        op[1] = src[1];
        op[2] = src[2];
        op[3] = src[3];
        src += kSmallDistanceAdvance[distance];
        std::memcpy(op + 4, src, 4);
        src -= kSmallDistanceBack[distance];
        op += 8;
        // From here on the source lies at least 8 bytes behind.
    }
    while (op < end) {
        std::memcpy(op, src, 8);
        op += 8;
        src += 8;
    }
}

}  // namespace

bool LooksLikeRefPack(const uint8_t* bytes, size_t length)
{
    return length >= 2 && (bytes[0] & 0xFE) == 0x10 && bytes[1] == 0xFB;
}

RefPackHeader ReadRefPackHeader(const uint8_t* input, size_t length)
{
    auto byteAt = [&](size_t i) -> uint32_t { return i < length ? input[i] : 0; };
    RefPackHeader header;
    header.declaredSize = (byteAt(2) << 16) | (byteAt(3) << 8) | byteAt(4);
    header.commandsOffset = (byteAt(0) & 1) ? 8 : 5;
    return header;
}

const char* RefPackStopName(RefPackStop stop)
{
    switch (stop) {
    case RefPackStop::StopCommand: return "stop command";
    case RefPackStop::InputEnd: return "end of input";
    case RefPackStop::CommandCutShort: return "command cut short by the end of input";
    case RefPackStop::OutputFull: return "command would pass the declared size";
    case RefPackStop::CopyBeforeStart: return "copy reaches before the start of the output";
    }
    return "?";
}

RefPackDecodeResult RefPackDecodeReference(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    const RefPackHeader header = ReadRefPackHeader(input.data(), input.size());
    size_t in = header.commandsOffset;
    size_t out = 0;
    auto stopHere = [&](RefPackStop stop, size_t refused = 0) {
        return RefPackDecodeResult{out, std::min(in, input.size()), stop, out + refused};
    };

    while (in < input.size()) {
        const uint8_t b0 = input[in];
        if (b0 >= 0xFC && out >= output.size()) {
            in += 1;
            return stopHere(RefPackStop::StopCommand);
        }
        const size_t commandBytes = CommandBytesFor(b0);
        if (input.size() - in < commandBytes)
            return stopHere(RefPackStop::CommandCutShort);
        const Command c = DecodeCommand(&input[in]);
        if (input.size() - in - commandBytes < c.literals)
            return stopHere(RefPackStop::CommandCutShort);
        if (output.size() - out < c.literals + c.length)
            return stopHere(RefPackStop::OutputFull, c.literals + c.length);
        if (c.distance > out + c.literals)
            return stopHere(RefPackStop::CopyBeforeStart);

        in += commandBytes;
        for (size_t i = 0; i < c.literals; ++i)
            output[out++] = input[in++];
        for (size_t i = 0; i < c.length; ++i, ++out)
            output[out] = output[out - c.distance];
        if (b0 >= 0xFC)
            return stopHere(RefPackStop::StopCommand);
    }
    return stopHere(RefPackStop::InputEnd);
}

RefPackDecodeResult RefPackDecodeInto(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    const RefPackHeader header = ReadRefPackHeader(input.data(), input.size());
    if (header.commandsOffset >= input.size())
        return {0, input.size(), RefPackStop::InputEnd, 0};

    const uint8_t* ip = input.data() + header.commandsOffset;
    const uint8_t* const inEnd = input.data() + input.size();
    uint8_t* const outStart = output.data();
    uint8_t* op = outStart;
    uint8_t* const outEnd = outStart + output.size();

    // Fast loop. The loop condition is the bounds check for everything but
    // the copy distance, which is checked once per command. Anything unusual
    // (a stop command, a bad distance) leaves the loop with `ip` still on
    // that command, and the careful loop below decides what happens.
    if (input.size() >= kFastLoopInputMargin && output.size() >= kFastLoopOutputMargin) {
        const uint8_t* const inFastEnd = inEnd - kFastLoopInputMargin;
        uint8_t* const outFastEnd = outEnd - kFastLoopOutputMargin;
        while (ip <= inFastEnd && op <= outFastEnd) {
            const uint8_t b0 = ip[0];
            if (b0 >= 0xE0) {
                if (b0 >= 0xFC)
                    break;
                const size_t literals = ((b0 & 0x1F) << 2) + 4;
                std::memcpy(op, ip + 1, kRefPackMaxLiteralRun);
                ip += 1 + literals;
                op += literals;
                continue;
            }
            // The three copy forms, all decoded at once and one picked by
            // selects rather than branches: which form comes next is what a
            // branch predictor cannot guess in these streams.
            const uint32_t b1 = ip[1], b2 = ip[2], b3 = ip[3];
            const bool isShort = b0 < 0x80, isMedium = b0 >= 0x80 && b0 < 0xC0;
            const size_t commandBytes = isShort ? 2 : isMedium ? 3 : 4;
            const size_t literals = isMedium ? (b1 >> 6) : (b0 & 3u);
            const size_t length = isShort    ? ((b0 >> 2) & 7u) + 3
                                  : isMedium ? (b0 & 0x3Fu) + 4
                                             : ((b0 & 0x0Cu) << 6) + b3 + 5;
            const size_t distance = isShort    ? ((b0 & 0x60u) << 3) + b1 + 1
                                    : isMedium ? ((b1 & 0x3Fu) << 8) + b2 + 1
                                               : ((b0 & 0x10u) << 12) + (b1 << 8) + b2 + 1;
            if (distance > static_cast<size_t>(op - outStart) + literals)
                break;
            std::memcpy(op, ip + commandBytes, 4);
            ip += commandBytes + literals;
            op += literals;
            if (distance >= 16) {
                // The first 16 bytes, all of a short copy, in one store.
                const uint8_t* src = op - distance;
                std::memcpy(op, src, 16);
                for (size_t done = 16; done < length; done += 16)
                    std::memcpy(op + done, src + done, 16);
            } else {
                CopyMatchFast(op, distance, length);
            }
            op += length;
        }
    }

    // Careful loop: every command is checked whole before any of it is
    // carried out, in the same order as the reference decoder.
    auto stopHere = [&](RefPackStop stop, size_t refused = 0) {
        const auto produced = static_cast<size_t>(op - outStart);
        return RefPackDecodeResult{produced, static_cast<size_t>(ip - input.data()), stop, produced + refused};
    };
    while (ip < inEnd) {
        const uint8_t b0 = ip[0];
        const size_t outLeft = static_cast<size_t>(outEnd - op);
        if (b0 >= 0xFC && outLeft == 0) {
            ip += 1;
            return stopHere(RefPackStop::StopCommand);
        }
        const size_t inLeft = static_cast<size_t>(inEnd - ip);
        const size_t commandBytes = CommandBytesFor(b0);
        if (inLeft < commandBytes)
            return stopHere(RefPackStop::CommandCutShort);
        const Command c = DecodeCommand(ip);
        if (inLeft - commandBytes < c.literals)
            return stopHere(RefPackStop::CommandCutShort);
        if (outLeft < c.literals + c.length)
            return stopHere(RefPackStop::OutputFull, c.literals + c.length);
        if (c.distance > static_cast<size_t>(op - outStart) + c.literals)
            return stopHere(RefPackStop::CopyBeforeStart);

        ip += commandBytes;
        if (c.literals != 0)
            std::memcpy(op, ip, c.literals);
        ip += c.literals;
        op += c.literals;
        if (c.length != 0) {
            if (c.distance >= c.length) {
                std::memcpy(op, op - c.distance, c.length);
                op += c.length;
            } else {
                const uint8_t* src = op - c.distance;
                for (size_t i = 0; i < c.length; ++i)
                    *op++ = *src++;
            }
        }
        if (b0 >= 0xFC)
            return stopHere(RefPackStop::StopCommand);
    }
    return stopHere(RefPackStop::InputEnd);
}

void RefPackWarnOfLength(size_t reached, size_t declared)
{
    if (reached != declared)
        std::printf("Warning: bad length ? %d instead of %d\n", static_cast<int>(reached),
                    static_cast<int>(declared));
}

uint32_t RefPackDecompressedSize(const uint8_t* input, int32_t length)
{
    const size_t inputLength = length > 0 ? static_cast<size_t>(length) : 0;
    const RefPackHeader header = ReadRefPackHeader(input, inputLength);
    RefPackWarnOfLength(RefPackMeasure({input, inputLength}, header.declaredSize).reached, header.declaredSize);
    return header.declaredSize;
}

std::unique_ptr<uint8_t[]> RefPackDecompress(const uint8_t* input, int32_t& size)
{
    const size_t inputLength = size > 0 ? static_cast<size_t>(size) : 0;
    const RefPackHeader header = ReadRefPackHeader(input, inputLength);
    const size_t declared = header.declaredSize;

    std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[declared]);
    if (!output) {
        std::fputs("Insufficient memory.\n", stdout);
        std::fflush(stdout);
        std::_Exit(3);
    }

    const RefPackDecodeResult result =
        RefPackDecodeInto({input, inputLength}, {output.get(), declared});
    // A stream that stops early leaves a defined rest, never old heap bytes.
    std::fill(output.get() + result.produced, output.get() + declared, uint8_t{0});
    RefPackWarnOfLength(result.reached, declared);

    size = static_cast<int32_t>(declared);
    return output;
}
