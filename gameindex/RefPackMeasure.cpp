// The walk over a RefPack stream's commands without their output
// (RefPackMeasure, RefPackMeasureEach in RefPack.h): what the index rebuild
// spends nearly all of its time in. The stream layout and the command table
// are in RefPack.h.
//
// A walk is one chain of dependent steps: where a command starts depends on
// the one before it. So the fast loop keeps that chain short (one 4-byte
// load, one table load, a few adds) and takes no branch that depends on the
// command's form, and two streams are walked side by side so that the core
// has a second chain to work on while the first one waits.

#include <cstdint>

#include "gameindex/RefPack.h"

namespace {

// A command's fields as what its first byte fixes plus masked bits of the
// bytes after it, so that every form is decoded by the same few operations:
//   literals = literals + (b1 >> 6 & mediumLiterals)
//   step     = step + (b1 >> 6 & mediumLiterals)     (command bytes + literals)
//   length   = length + (b3 & lengthByte)
//   distance = distance + (b1 & nearByte) + ((b1 << 8 | b2) & farBits)
// Eight bytes a first byte, so that finding them costs no more than the
// load; the distance's in a table of their own. A stop command's distance
// is one that no output of up to kFastStepMaxOutput bytes reaches, so that
// the fast step's copy check refuses it with no check of its own; the
// careful loop asks `stop` first.
struct CommandFields {
    uint8_t step;
    uint8_t literals;
    uint8_t mediumLiterals;
    uint8_t lengthByte;
    uint16_t length;
    uint8_t nearByte;
    uint8_t stop;  // FC..FF
};

struct DistanceFields {
    uint32_t distance;
    uint32_t farBits;
};

struct CommandFieldTables {
    CommandFields of[256];
    DistanceFields distanceOf[256];
};

constexpr CommandFieldTables MakeCommandFieldTables()
{
    CommandFieldTables tables{};
    for (uint32_t b0 = 0; b0 < 256; ++b0) {
        CommandFields& f = tables.of[b0];
        DistanceFields& d = tables.distanceOf[b0];
        const auto low2 = static_cast<uint8_t>(b0 & 3);
        if (b0 < 0x80) {
            f = {static_cast<uint8_t>(2 + low2), low2, 0, 0, static_cast<uint16_t>(((b0 >> 2) & 7) + 3), 0xFF, 0};
            d = {((b0 & 0x60) << 3) + 1, 0};
        } else if (b0 < 0xC0) {
            f = {3, 0, 3, 0, static_cast<uint16_t>((b0 & 0x3F) + 4), 0, 0};
            d = {1, 0x3FFF};
        } else if (b0 < 0xE0) {
            f = {static_cast<uint8_t>(4 + low2), low2, 0, 0xFF, static_cast<uint16_t>(((b0 & 0x0C) << 6) + 5), 0, 0};
            d = {((b0 & 0x10) << 12) + 1, 0xFFFF};
        } else if (b0 < 0xFC) {
            const auto literals = static_cast<uint8_t>(((b0 & 0x1F) << 2) + 4);
            f = {static_cast<uint8_t>(1 + literals), literals, 0, 0, 0, 0, 0};
            d = {0, 0};
        } else {
            f = {static_cast<uint8_t>(1 + low2), low2, 0, 0, 0, 0, 1};
            d = {UINT32_MAX, 0};
        }
    }
    return tables;
}

constexpr CommandFieldTables kCommandFields = MakeCommandFieldTables();

// One command decoded from its first four bytes (bytes the command does not
// have count as zero; their masks are zero too).
struct Command {
    uint32_t step, literals, length, distance;
    bool stop;
};

inline Command DecodeCommand(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3)
{
    const CommandFields& f = kCommandFields.of[b0];
    const DistanceFields& d = kCommandFields.distanceOf[b0];
    const uint32_t medium = (b1 >> 6) & f.mediumLiterals;
    return {f.step + medium, f.literals + medium, f.length + (b3 & f.lengthByte),
            d.distance + (b1 & f.nearByte) + (((b1 << 8) | b2) & d.farBits), f.stop != 0};
}

// The four bytes at `p` as one load, the first in the low byte.
inline uint32_t LoadLittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One stream's walk in progress.
struct Walk {
    const uint8_t* bytes = nullptr;
    size_t inSize = 0;
    size_t in = 0;  // the next command
    size_t outputSize = 0;
    size_t out = 0;
    size_t fastEnd = 0;  // the last command start with four bytes readable
};

// Output sizes up to this take fast steps, whose distance check then also
// refuses every stop command (see CommandFields); a larger one, which no
// 24-bit declared size gives, is walked by the careful loop alone.
constexpr size_t kFastStepMaxOutput = size_t{1} << 31;

inline Command DecodeCommandAt(const uint8_t* p)
{
    const uint32_t four = LoadLittleEndian32(p);
    return DecodeCommand(four & 0xFF, (four >> 8) & 0xFF, (four >> 16) & 0xFF, four >> 24);
}

// The fast step, for a walk with `in <= fastEnd`: moves past the command
// at `in` and says whether it passes every check the reference makes
// (copy after the start, output within its size, literals inside the
// input), it being no stop command, and leaves the next command four
// readable bytes. One that fails must be stepped back over (StepBack), and
// the careful loop takes it: the last commands of every stream end there.
// The step is taken before its verdict is known, so that only the step,
// never the checks, lies on the chain from one command to the next.
inline bool FastStep(Walk& w)
{
    const Command c = DecodeCommandAt(w.bytes + w.in);
    const bool copyInside = c.distance <= w.out + c.literals;
    w.in += c.step;
    w.out += c.literals + c.length;
    return copyInside & (w.in <= w.fastEnd) & (w.out <= w.outputSize);
}

// Undoes the fast step that moved the walk from `before`.
inline void StepBack(Walk& w, size_t before)
{
    const Command c = DecodeCommandAt(w.bytes + before);
    w.out -= c.literals + c.length;
    w.in = before;
}

// The rest of a walk, from wherever the fast steps left it: the reference
// decoder's checks in its order, one command at a time, with positions only.
RefPackDecodeResult FinishWalk(const Walk& w)
{
    const size_t inSize = w.inSize;
    size_t in = w.in;
    size_t out = w.out;
    auto stopHere = [&](RefPackStop stop, size_t refused = 0) {
        return RefPackDecodeResult{out, in, stop, out + refused};
    };
    while (in < inSize) {
        const uint8_t* p = w.bytes + in;
        const uint32_t b0 = p[0];
        const size_t outLeft = w.outputSize - out;
        if (b0 >= 0xFC && outLeft == 0) {
            in += 1;
            return stopHere(RefPackStop::StopCommand);
        }
        const size_t inLeft = inSize - in;
        const size_t commandBytes = kCommandFields.of[b0].step - kCommandFields.of[b0].literals;
        if (inLeft < commandBytes)
            return stopHere(RefPackStop::CommandCutShort);
        const Command c = DecodeCommand(b0, commandBytes > 1 ? p[1] : 0, commandBytes > 2 ? p[2] : 0,
                                        commandBytes > 3 ? p[3] : 0);
        if (inLeft - commandBytes < c.literals)
            return stopHere(RefPackStop::CommandCutShort);
        if (outLeft < c.literals + c.length)
            return stopHere(RefPackStop::OutputFull, c.literals + c.length);
        if (!c.stop && c.distance > out + c.literals)
            return stopHere(RefPackStop::CopyBeforeStart);
        in += c.step;
        out += c.literals + c.length;
        if (c.stop)
            return stopHere(RefPackStop::StopCommand);
    }
    return stopHere(RefPackStop::InputEnd);
}

// Sets up the walk of `input`, or gives the result of a stream too short
// for any fast step (`done`).
bool StartWalk(std::span<const uint8_t> input, size_t outputSize, Walk& w, RefPackDecodeResult& done)
{
    const RefPackHeader header = ReadRefPackHeader(input.data(), input.size());
    if (header.commandsOffset >= input.size()) {
        done = {0, input.size(), RefPackStop::InputEnd, 0};
        return false;
    }
    w.bytes = input.data();
    w.inSize = input.size();
    w.in = header.commandsOffset;
    w.outputSize = outputSize;
    w.out = 0;
    if (input.size() - w.in < 4 || outputSize > kFastStepMaxOutput) {
        done = FinishWalk(w);
        return false;
    }
    w.fastEnd = input.size() - 4;
    return true;
}

RefPackDecodeResult WalkAlone(Walk& w)
{
    for (;;) {
        const size_t before = w.in;
        if (!FastStep(w)) {
            StepBack(w, before);
            return FinishWalk(w);
        }
    }
}

}  // namespace

RefPackDecodeResult RefPackMeasure(std::span<const uint8_t> input, size_t outputSize)
{
    Walk w;
    RefPackDecodeResult result;
    if (StartWalk(input, outputSize, w, result))
        result = WalkAlone(w);
    return result;
}

void RefPackMeasureEach(std::span<RefPackMeasureJob> jobs)
{
    size_t next = 0;
    // Gives `lane` the next job that needs fast steps, finishing the ones
    // that need none on the way; false when none is left.
    auto take = [&](Walk& lane, RefPackMeasureJob*& job) {
        while (next < jobs.size()) {
            job = &jobs[next++];
            if (StartWalk(job->input, job->outputSize, lane, job->result))
                return true;
        }
        return false;
    };
    Walk a, b;
    RefPackMeasureJob *jobA = nullptr, *jobB = nullptr;
    bool haveA = take(a, jobA);
    bool haveB = haveA && take(b, jobB);
    while (haveA && haveB) {
        bool fitsA, fitsB;
        size_t beforeA, beforeB;
        do {
            beforeA = a.in;
            beforeB = b.in;
            fitsA = FastStep(a);
            fitsB = FastStep(b);
        } while (fitsA & fitsB);
        // A lane whose step failed steps back, finishes carefully and takes
        // the next stream; the other goes on.
        if (!fitsA) {
            StepBack(a, beforeA);
            jobA->result = FinishWalk(a);
            haveA = take(a, jobA);
        }
        if (!fitsB) {
            StepBack(b, beforeB);
            jobB->result = FinishWalk(b);
            haveB = take(b, jobB);
        }
    }
    if (haveA)
        jobA->result = WalkAlone(a);
    if (haveB)
        jobB->result = WalkAlone(b);
}
