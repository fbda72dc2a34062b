// The RefPack encoder on any bytes, at every level and in either header
// form: the stream decodes back to exactly its input, with both decoders and
// the game's call, says so in its header, and is the same stream when made
// again.
//
// Input layout:
//   0  1  bit 0: best level; bit 2: normal level (neither: fast);
//         bit 1: header form (0 short, 1 long)
//   1  .  the bytes to compress
#include <cstring>

#include "FuzzSupport.h"
#include "gameindex/RefPack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputReader reader(data, size);
    const uint8_t options = reader.Byte();
    const RefPackLevel level = (options & 1)   ? RefPackLevel::Best
                               : (options & 4) ? RefPackLevel::Normal
                                               : RefPackLevel::Fast;
    const RefPackHeaderForm form = (options & 2) ? RefPackHeaderForm::Long : RefPackHeaderForm::Short;
    const std::vector<uint8_t> original = reader.Rest();

    const std::vector<uint8_t> encoded = RefPackCompress(original, form, level);
    FUZZ_CHECK(RefPackCompress(original, form, level) == encoded);
    const fuzz::GuardedBuffer stream(encoded.data(), encoded.size());
    const std::span<const uint8_t> in(stream.Data(), stream.Size());

    FUZZ_CHECK(LooksLikeRefPack(stream.Data(), stream.Size()));
    const RefPackHeader header = ReadRefPackHeader(stream.Data(), stream.Size());
    FUZZ_CHECK(header.declaredSize == original.size());
    FUZZ_CHECK(header.commandsOffset == (form == RefPackHeaderForm::Long ? 8u : 5u));

    for (auto decode : {&RefPackDecodeInto, &RefPackDecodeReference}) {
        fuzz::GuardedBuffer out(original.size());
        const RefPackDecodeResult result = decode(in, {out.Data(), out.Size()});
        FUZZ_CHECK(result.stop == RefPackStop::StopCommand);
        FUZZ_CHECK(result.consumed == encoded.size());
        FUZZ_CHECK(result.produced == original.size() && result.reached == original.size());
        FUZZ_CHECK(original.empty() || std::memcmp(out.Data(), original.data(), original.size()) == 0);
    }

    int32_t count = static_cast<int32_t>(encoded.size());
    const std::unique_ptr<uint8_t[]> decompressed = RefPackDecompress(stream.Data(), count);
    FUZZ_CHECK(count == static_cast<int32_t>(original.size()));
    FUZZ_CHECK(original.empty() || std::memcmp(decompressed.get(), original.data(), original.size()) == 0);
    return 0;
}
