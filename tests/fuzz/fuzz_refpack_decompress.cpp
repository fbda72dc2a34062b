// The RefPack decoders on any stream, cut at a length the input chooses and
// decoded into an output of a size the input chooses. The fast decoder must
// agree with the byte-at-a-time reference in every field and byte, and the
// game's decompression call with both. Input and output each end right
// before an unreadable page.
//
// Input layout:
//   0  2  how many stream bytes are offered (LE, taken modulo the stream
//         length + 2; the largest value offers a negative count)
//   2  3  output size for the decoders (LE, at most kRefPackMaxSize)
//   5  .  the stream, header included
#include <cstring>

#include "FuzzSupport.h"
#include "gameindex/RefPack.h"

namespace {

void CheckSameResult(const RefPackDecodeResult& a, const RefPackDecodeResult& b)
{
    FUZZ_CHECK(a.produced == b.produced);
    FUZZ_CHECK(a.consumed == b.consumed);
    FUZZ_CHECK(a.stop == b.stop);
    FUZZ_CHECK(a.reached == b.reached);
}

bool AllZero(const uint8_t* bytes, size_t count)
{
    static const uint8_t zeros[4096] = {};
    for (size_t done = 0; done < count; done += sizeof zeros) {
        const size_t n = count - done < sizeof zeros ? count - done : sizeof zeros;
        if (std::memcmp(bytes + done, zeros, n) != 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputReader reader(data, size);
    const uint32_t offerChoice = reader.Number(2);
    const size_t outputSize = reader.Number(3) % (kRefPackMaxSize + 1);
    const std::vector<uint8_t> stream = reader.Rest();

    const size_t choices = stream.size() + 2;
    const size_t offer = offerChoice % choices;
    const bool negative = offer == stream.size() + 1;
    const size_t offered = negative ? 0 : offer;
    const fuzz::GuardedBuffer input(stream.data(), offered);
    const std::span<const uint8_t> in(input.Data(), input.Size());

    fuzz::GuardedBuffer fastOut(outputSize), referenceOut(outputSize);
    const RefPackDecodeResult fast = RefPackDecodeInto(in, {fastOut.Data(), fastOut.Size()});
    const RefPackDecodeResult reference = RefPackDecodeReference(in, {referenceOut.Data(), referenceOut.Size()});
    CheckSameResult(fast, reference);
    FUZZ_CHECK(fast.produced <= outputSize && fast.consumed <= offered);
    FUZZ_CHECK(fast.reached >= fast.produced);
    FUZZ_CHECK(std::memcmp(fastOut.Data(), referenceOut.Data(), fast.produced) == 0);
    // The index rebuild's walk over the commands alone stops where decoding does.
    CheckSameResult(RefPackMeasure(in, outputSize), reference);
    // And as the rebuild makes it, beside other walks that end before,
    // with and after it: the stream whole, cut in half, and with half the
    // room.
    RefPackMeasureJob jobs[] = {{in, outputSize, {}}, {in.first(in.size() / 2), outputSize, {}}, {in, outputSize / 2, {}}};
    RefPackMeasureEach(jobs);
    CheckSameResult(jobs[0].result, reference);
    CheckSameResult(jobs[1].result, RefPackMeasure(jobs[1].input, outputSize));
    CheckSameResult(jobs[2].result, RefPackMeasure(in, outputSize / 2));

    // The game's call: a buffer of exactly D bytes, the decoded bytes first
    // and zeros after them.
    int32_t count = negative ? -1 : static_cast<int32_t>(offered);
    const std::unique_ptr<uint8_t[]> decompressed = RefPackDecompress(input.Data(), count);
    const RefPackHeader header = ReadRefPackHeader(input.Data(), offered);
    FUZZ_CHECK(count >= 0 && static_cast<uint32_t>(count) == header.declaredSize);
    FUZZ_CHECK(decompressed != nullptr);

    fuzz::GuardedBuffer whole(header.declaredSize);
    const RefPackDecodeResult full = RefPackDecodeReference(in, {whole.Data(), whole.Size()});
    FUZZ_CHECK(std::memcmp(decompressed.get(), whole.Data(), full.produced) == 0);
    FUZZ_CHECK(AllZero(decompressed.get() + full.produced, header.declaredSize - full.produced));
    return 0;
}
