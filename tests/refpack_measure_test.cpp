// The walk over a stream's commands (RefPackMeasure, RefPackMeasureEach)
// against the byte-at-a-time reference decoder, on streams built command by
// command to sit on every limit the walk checks: copies reaching exactly to
// the output's start and one byte past it, outputs filled exactly and
// passed by one byte, commands and literals cut by the input's end at each
// of their bytes, stop commands with and without room left.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gameindex/RefPack.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends one command of the form given by `form` (0 two-byte copy, 1
// three-byte, 2 four-byte, 3 literal run, 4 stop) with fields kept inside
// that form's ranges, and its literals. Returns what it adds to the output.
size_t AppendCommand(Bytes& s, int form, size_t literals, size_t length, size_t distance, std::mt19937& rng)
{
    const size_t d = distance - 1;
    switch (form) {
    case 0:
        s.push_back(static_cast<uint8_t>(((d >> 3) & 0x60) | ((length - 3) << 2) | literals));
        s.push_back(static_cast<uint8_t>(d));
        break;
    case 1:
        s.push_back(static_cast<uint8_t>(0x80 | (length - 4)));
        s.push_back(static_cast<uint8_t>((literals << 6) | (d >> 8)));
        s.push_back(static_cast<uint8_t>(d));
        break;
    case 2:
        s.push_back(static_cast<uint8_t>(0xC0 | ((d >> 12) & 0x10) | (((length - 5) >> 6) & 0x0C) | literals));
        s.push_back(static_cast<uint8_t>(d >> 8));
        s.push_back(static_cast<uint8_t>(d));
        s.push_back(static_cast<uint8_t>(length - 5));
        break;
    case 3:
        s.push_back(static_cast<uint8_t>(0xE0 | ((literals - 4) >> 2)));
        length = 0;
        break;
    default:
        s.push_back(static_cast<uint8_t>(0xFC | literals));
        length = 0;
        break;
    }
    for (size_t i = 0; i < literals; ++i)
        s.push_back(static_cast<uint8_t>(rng()));
    return literals + length;
}

// A stream of random commands whose copy distances are mostly valid, at
// times exactly as far back as the output reaches, one in `tooFarOneIn`
// one further.
Bytes LimitStream(std::mt19937& rng, size_t commands, size_t tooFarOneIn, size_t* decoded)
{
    Bytes s = {0x10, 0xFB, 0, 0, 0};
    if (rng() % 4 == 0)
        s = {0x11, 0xFB, 0, 0, 0, 0, 0, 0};
    size_t out = 0;
    static constexpr size_t kMinLength[] = {3, 4, 5};
    static constexpr size_t kMaxLength[] = {10, 67, 1028};
    static constexpr size_t kMaxDistance[] = {1024, 16384, 131072};
    for (size_t k = 0; k < commands; ++k) {
        const int form = static_cast<int>(rng() % 9 < 6 ? rng() % 3 : 3);
        const size_t literals = form == 3 ? 4 + 4 * (rng() % 28) : rng() % 4;
        if (form < 3) {
            const size_t length = kMinLength[form] + rng() % (kMaxLength[form] - kMinLength[form] + 1);
            const size_t reach = out + literals;
            size_t distance = 1 + rng() % std::min(kMaxDistance[form], std::max<size_t>(reach, 1));
            if (rng() % tooFarOneIn == 0 || reach == 0)
                distance = std::min(reach + 1, kMaxDistance[form]);  // one past the start (when it fits the form)
            else if (rng() % 16 == 0)
                distance = std::min(reach, kMaxDistance[form]);  // exactly the start
            out += AppendCommand(s, form, literals, length, distance, rng);
        } else {
            out += AppendCommand(s, form, literals, 0, 0, rng);
        }
    }
    if (rng() % 3 != 0) {
        out += AppendCommand(s, 4, rng() % 4, 0, 0, rng);
        // Bytes after the stop command, which nothing reads.
        for (size_t k = rng() % 2 ? rng() % 200 : 0; k > 0; --k)
            s.push_back(static_cast<uint8_t>(rng()));
    }
    *decoded = out;
    return s;
}

void ExpectSame(const RefPackDecodeResult& got, const RefPackDecodeResult& want)
{
    EXPECT_EQ(got.produced, want.produced);
    EXPECT_EQ(got.consumed, want.consumed);
    EXPECT_EQ(got.stop, want.stop) << RefPackStopName(got.stop) << " / " << RefPackStopName(want.stop);
    EXPECT_EQ(got.reached, want.reached);
}

RefPackDecodeResult Reference(std::span<const uint8_t> input, size_t outputSize)
{
    Bytes output(outputSize);
    return RefPackDecodeReference(input, output);
}

TEST(RefPackMeasure, AgreesWithTheReferenceAtEveryLimit)
{
    std::mt19937 rng(20261224);
    std::vector<Bytes> streams;      // each job's bytes, kept alive for the jobs
    std::vector<RefPackMeasureJob> jobs;
    std::vector<RefPackDecodeResult> expected;
    std::vector<RefPackStop> seen;
    size_t farEnds = 0;  // walks that end past the largest copy distance
    for (int round = 0; round < 1500; ++round) {
        size_t decoded = 0;
        // Few commands, some hundred, or enough to pass the largest copy
        // distance, past which the walk drops its copy check.
        const unsigned length = rng() % 6;
        const size_t commands = length == 0 ? rng() % 4 : length == 1 ? 1000 + rng() % 2000 : 1 + rng() % 300;
        Bytes stream = LimitStream(rng, commands, length == 1 ? 4000 : 16, &decoded);
        if (rng() % 5 == 0)  // cut: a few bytes off the end most often, else anywhere
            stream.resize(stream.size() - std::min<size_t>(stream.size(), rng() % 2 ? rng() % 6 : rng() % stream.size()));
        size_t outputSize = decoded;  // exactly full
        switch (rng() % 6) {
        case 0: outputSize = decoded == 0 ? 0 : decoded - 1; break;  // one byte short
        case 1: outputSize = decoded + 1 + rng() % 8; break;         // room left
        case 2: outputSize = rng() % (decoded + 1); break;
        default: break;
        }
        streams.push_back(std::move(stream));
        jobs.push_back({{}, outputSize, {}});
        expected.push_back(Reference(streams.back(), outputSize));
        seen.push_back(expected.back().stop);
        farEnds += expected.back().produced > kRefPackMaxLongDistance;
    }
    for (size_t k = 0; k < jobs.size(); ++k)
        jobs[k].input = streams[k];

    // Every way a walk can end is among the cases, so none of them goes untried.
    for (RefPackStop stop : {RefPackStop::StopCommand, RefPackStop::InputEnd, RefPackStop::CommandCutShort,
                             RefPackStop::OutputFull, RefPackStop::CopyBeforeStart})
        EXPECT_NE(std::find(seen.begin(), seen.end(), stop), seen.end()) << RefPackStopName(stop);
    EXPECT_GT(farEnds, 100u);

    for (size_t k = 0; k < jobs.size(); ++k) {
        SCOPED_TRACE("stream " + std::to_string(k));
        ExpectSame(RefPackMeasure(jobs[k].input, jobs[k].outputSize), expected[k]);
    }
    // All at once, and again in pieces of other sizes: the two walks that
    // share a loop then meet other partners and ends.
    for (size_t piece : {jobs.size(), size_t{1}, size_t{2}, size_t{3}, size_t{17}}) {
        std::vector<RefPackMeasureJob> walked = jobs;
        for (size_t first = 0; first < walked.size(); first += piece)
            RefPackMeasureEach(std::span(walked).subspan(first, std::min(piece, walked.size() - first)));
        for (size_t k = 0; k < walked.size(); ++k) {
            SCOPED_TRACE("stream " + std::to_string(k) + " in pieces of " + std::to_string(piece));
            ExpectSame(walked[k].result, expected[k]);
        }
    }
    RefPackMeasureEach({});  // nothing to walk
}

// A stream whose commands produce exactly `produced` bytes: four literals,
// then copies of the byte before.
Bytes StreamProducing(size_t produced, std::mt19937& rng)
{
    Bytes s = {0x10, 0xFB, 0xFF, 0xFF, 0xFF};
    size_t out = AppendCommand(s, 3, 4, 0, 0, rng);
    while (produced - out >= 1028 + 5)
        out += AppendCommand(s, 2, 0, 1028, 1, rng);
    out += AppendCommand(s, 2, 0, produced - out - 5, 1, rng);
    out += AppendCommand(s, 2, 0, 5, 1, rng);
    EXPECT_EQ(out, produced);
    return s;
}

// The walk drops its copy check once no distance can reach before the
// output's start; right below that, the farthest copies must still be
// refused.
TEST(RefPackMeasure, CopiesJustPastTheStartAtTheLargestDistance)
{
    std::mt19937 rng(7);
    for (size_t produced : {kRefPackMaxLongDistance - 2, kRefPackMaxLongDistance - 1, kRefPackMaxLongDistance}) {
        for (size_t distance : {produced, produced + 1}) {
            if (distance > kRefPackMaxLongDistance)
                continue;
            Bytes stream = StreamProducing(produced, rng);
            AppendCommand(stream, 2, 0, 5, distance, rng);
            AppendCommand(stream, 4, 0, 0, 0, rng);
            stream.resize(stream.size() + 8, 0);  // the copy far from the input's end
            SCOPED_TRACE(std::to_string(produced) + " bytes, then a copy from " + std::to_string(distance) + " back");
            const RefPackDecodeResult want = Reference(stream, kRefPackMaxSize);
            EXPECT_EQ(want.stop, distance > produced ? RefPackStop::CopyBeforeStart : RefPackStop::StopCommand);
            ExpectSame(RefPackMeasure(stream, kRefPackMaxSize), want);
            RefPackMeasureJob jobs[] = {{stream, kRefPackMaxSize, {}}, {stream, kRefPackMaxSize, {}}};
            RefPackMeasureEach(jobs);
            ExpectSame(jobs[0].result, want);
            ExpectSame(jobs[1].result, want);
        }
    }
}

}  // namespace
