// The walk over a RefPack stream's commands without their output
// (RefPackMeasure, RefPackMeasureEach in RefPack.h): what the index rebuild
// spends nearly all of its time in. The stream layout and the command table
// are in RefPack.h.
//
// A walk is one chain of dependent steps: where a command starts depends on
// the one before it. So the fast loop keeps that chain short (one 4-byte
// load, one table load, a few adds) and takes no branch that depends on the
// command's form; past the largest copy distance it drops the copy check,
// which can no longer fail; and two streams are walked side by side so that
// the core has a second chain to work on while the first one waits.

#include <cstdint>

#include "gameindex/RefPack.h"

namespace {

// A command's fields as what its first byte fixes plus masked bits of the
// bytes after it, so that every form is decoded by the same few operations:
//   medium   = b1 >> 6 & mediumLiterals          (a three-byte copy's literals)
//   step     = step + medium                     (command bytes + literals)
//   literals = literals + medium
//   produced = produced + medium + (b3 & lengthByte)   (literals + length)
//   distance = distance + (b1 & nearByte) + ((b1 << 8 | b2) & farBits)
// What every fast step needs is in eight bytes a first byte, so that
// finding it costs no more than the load; the rest in a table of its own.
// A stop command produces more than any output of up to kFastStepMaxOutput
// bytes holds, so that the fast step's output check refuses it with no
// check of its own; the careful loop asks `stop` first.
struct StepFields {
    uint8_t step;
    uint8_t literals;
    uint8_t mediumLiterals;
    uint8_t lengthByte;
    uint32_t produced;
};

struct CopyFields {
    uint32_t distance;
    uint16_t farBits;
    uint8_t nearByte;
    uint8_t stop;  // FC..FF
};

// Output sizes up to this take fast steps; a larger one, which no 24-bit
// declared size gives, is walked by the careful loop alone.
constexpr size_t kFastStepMaxOutput = size_t{1} << 30;
constexpr uint32_t kStopProduced = kFastStepMaxOutput + 1;

struct CommandFieldTables {
    StepFields step[256];
    CopyFields copy[256];
};

constexpr CommandFieldTables MakeCommandFieldTables()
{
    CommandFieldTables tables{};
    for (uint32_t b0 = 0; b0 < 256; ++b0) {
        StepFields& f = tables.step[b0];
        CopyFields& c = tables.copy[b0];
        const auto low2 = static_cast<uint8_t>(b0 & 3);
        if (b0 < 0x80) {
            f = {static_cast<uint8_t>(2 + low2), low2, 0, 0, low2 + ((b0 >> 2) & 7) + 3};
            c = {((b0 & 0x60) << 3) + 1, 0, 0xFF, 0};
        } else if (b0 < 0xC0) {
            f = {3, 0, 3, 0, (b0 & 0x3F) + 4};
            c = {1, 0x3FFF, 0, 0};
        } else if (b0 < 0xE0) {
            f = {static_cast<uint8_t>(4 + low2), low2, 0, 0xFF, low2 + ((b0 & 0x0C) << 6) + 5};
            c = {((b0 & 0x10) << 12) + 1, 0xFFFF, 0, 0};
        } else if (b0 < 0xFC) {
            const auto literals = static_cast<uint8_t>(((b0 & 0x1F) << 2) + 4);
            f = {static_cast<uint8_t>(1 + literals), literals, 0, 0, literals};
            c = {0, 0, 0, 0};
        } else {
            f = {static_cast<uint8_t>(1 + low2), low2, 0, 0, kStopProduced};
            c = {0, 0, 0, 1};
        }
    }
    return tables;
}

constexpr CommandFieldTables kCommandFields = MakeCommandFieldTables();

// The four bytes at `p` as one load, the first in the low byte.
inline uint32_t LoadLittleEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// What a fast step takes of a command, from its first four bytes.
struct Step {
    uint32_t step, produced, literals, distance;
};

inline Step DecodeStep(uint32_t four)
{
    const uint32_t b0 = four & 0xFF, b1 = (four >> 8) & 0xFF, b2 = (four >> 16) & 0xFF, b3 = four >> 24;
    const StepFields& f = kCommandFields.step[b0];
    const CopyFields& c = kCommandFields.copy[b0];
    const uint32_t medium = (b1 >> 6) & f.mediumLiterals;
    return {f.step + medium, f.produced + medium + (b3 & f.lengthByte), f.literals + medium,
            c.distance + (b1 & c.nearByte) + (((b1 << 8) | b2) & c.farBits)};
}

// One stream's walk in progress.
struct Walk {
    const uint8_t* bytes = nullptr;
    size_t inSize = 0;
    size_t in = 0;  // the next command
    size_t outputSize = 0;
    size_t out = 0;
    size_t fastEnd = 0;  // the last command start with four bytes readable

    // Past this much output every copy distance reaches inside it, so the
    // copy check has nothing left to refuse.
    bool Far() const { return out >= kRefPackMaxLongDistance; }
};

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
    const Step c = DecodeStep(LoadLittleEndian32(w.bytes + w.in));
    const bool copyInside = c.distance <= w.out + c.literals;
    w.in += c.step;
    w.out += c.produced;
    return copyInside & (w.in <= w.fastEnd) & (w.out <= w.outputSize);
}

// The same for a Far() walk, without the copy check.
inline bool FarStep(Walk& w)
{
    const Step c = DecodeStep(LoadLittleEndian32(w.bytes + w.in));
    w.in += c.step;
    w.out += c.produced;
    return (w.in <= w.fastEnd) & (w.out <= w.outputSize);
}

// Undoes the fast step that moved the walk from `before`.
inline void StepBack(Walk& w, size_t before)
{
    w.out -= DecodeStep(LoadLittleEndian32(w.bytes + before)).produced;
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
        const StepFields& f = kCommandFields.step[b0];
        const bool stop = kCommandFields.copy[b0].stop != 0;
        const size_t commandBytes = f.step - f.literals;
        if (inLeft < commandBytes)
            return stopHere(RefPackStop::CommandCutShort);
        uint8_t four[4] = {};
        for (size_t k = 0; k < commandBytes; ++k)
            four[k] = p[k];
        const Step c = DecodeStep(LoadLittleEndian32(four));
        const size_t produced = stop ? c.literals : c.produced;
        if (inLeft - commandBytes < c.literals)
            return stopHere(RefPackStop::CommandCutShort);
        if (outLeft < produced)
            return stopHere(RefPackStop::OutputFull, produced);
        if (c.distance > out + c.literals)
            return stopHere(RefPackStop::CopyBeforeStart);
        in += c.step;
        out += produced;
        if (stop)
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

// A walk on its own: fast steps, without the copy check once far, until
// one fails; the careful loop from there.
RefPackDecodeResult WalkAlone(Walk& w)
{
    size_t before;
    bool fits;
    do {
        before = w.in;
        fits = FastStep(w);
    } while (fits & !w.Far());
    if (fits) {
        do {
            before = w.in;
            fits = FarStep(w);
        } while (fits);
    }
    StepBack(w, before);
    return FinishWalk(w);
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

namespace {

// The streams still to walk, handed to the lanes in order.
class JobQueue {
public:
    explicit JobQueue(std::span<RefPackMeasureJob> jobs) : jobs_(jobs) {}

    // Gives `lane` the next job that needs fast steps, finishing the ones
    // that need none on the way; false when none is left.
    bool Take(Walk& lane, RefPackMeasureJob*& job)
    {
        while (next_ < jobs_.size()) {
            job = &jobs_[next_++];
            if (StartWalk(job->input, job->outputSize, lane, job->result))
                return true;
        }
        return false;
    }

private:
    std::span<RefPackMeasureJob> jobs_;
    size_t next_ = 0;
};

// Walks `lanes` walks side by side, each lane taking the queue's next
// stream when its own ends, until the queue is empty; then the lanes left
// go on one fewer at a time.
template <size_t lanes>
void WalkSideBySide(Walk (&lane)[lanes], RefPackMeasureJob* (&job)[lanes], JobQueue& queue)
{
    if constexpr (lanes == 1) {
        job[0]->result = WalkAlone(lane[0]);
    } else {
        for (;;) {
            bool fits[lanes];
            size_t before[lanes];
            bool allFar = true;
            for (size_t k = 0; k < lanes; ++k)
                allFar &= lane[k].Far();
            // All far from their output's start, the copy checks go; a lane
            // that starts a new stream brings them back.
            if (allFar) {
                bool all;
                do {
                    all = true;
                    for (size_t k = 0; k < lanes; ++k) {
                        before[k] = lane[k].in;
                        fits[k] = FarStep(lane[k]);
                        all &= fits[k];
                    }
                } while (all);
            } else {
                bool all, far;
                do {
                    all = far = true;
                    for (size_t k = 0; k < lanes; ++k) {
                        before[k] = lane[k].in;
                        fits[k] = FastStep(lane[k]);
                        all &= fits[k];
                        far &= lane[k].Far();
                    }
                } while (all & !far);
            }
            // A lane whose step failed steps back, finishes carefully and
            // takes the next stream; the others go on.
            for (size_t k = 0; k < lanes; ++k) {
                if (fits[k])
                    continue;
                StepBack(lane[k], before[k]);
                job[k]->result = FinishWalk(lane[k]);
                if (queue.Take(lane[k], job[k])) {
                    fits[k] = true;  // on its next stream
                } else {
                    Walk left[lanes - 1];
                    RefPackMeasureJob* leftJob[lanes - 1] = {};
                    for (size_t from = 0, to = 0; from < lanes; ++from) {
                        if (from == k)
                            continue;
                        if (!fits[from]) {
                            // Its step failed too: stepped back, it fails
                            // again among the lanes left.
                            StepBack(lane[from], before[from]);
                        }
                        left[to] = lane[from];
                        leftJob[to++] = job[from];
                    }
                    WalkSideBySide(left, leftJob, queue);
                    return;
                }
            }
        }
    }
}

}  // namespace

void RefPackMeasureEach(std::span<RefPackMeasureJob> jobs)
{
    constexpr size_t kLanes = 2;
    JobQueue queue(jobs);
    Walk lane[kLanes];
    RefPackMeasureJob* job[kLanes];
    // Fewer streams than lanes: fewer lanes.
    size_t started = 0;
    while (started < kLanes && queue.Take(lane[started], job[started]))
        ++started;
    if (started == kLanes) {
        WalkSideBySide(lane, job, queue);
    } else {
        for (size_t k = 0; k < started; ++k)
            job[k]->result = WalkAlone(lane[k]);
    }
}
