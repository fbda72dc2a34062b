// The decoders on RefPack files from elsewhere (the game's own entries, say,
// extracted one to a file): BIGPATCH_BENCH_STREAMS names a folder, and every
// file in it that starts as a RefPack stream is decoded, beside the
// reference decoder and memcpy of the decoded bytes on the same streams.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "gameindex/RefPack.h"
#include "os/File.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct StreamFolder {
    std::vector<Bytes> streams;
    size_t decodedTotal = 0;
    size_t storedTotal = 0;
    size_t largestDeclared = 0;
};

const StreamFolder& Streams()
{
    static StreamFolder folder;
    static bool tried = false;
    if (tried)
        return folder;
    tried = true;
    const char* path = std::getenv("BIGPATCH_BENCH_STREAMS");
    if (!path || !*path)
        return folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        Bytes bytes = os::ReadWholeFile(file.string());
        if (!LooksLikeRefPack(bytes.data(), bytes.size()))
            continue;
        const size_t declared = ReadRefPackHeader(bytes.data(), bytes.size()).declaredSize;
        folder.decodedTotal += declared;
        folder.storedTotal += bytes.size();
        folder.largestDeclared = std::max(folder.largestDeclared, declared);
        folder.streams.push_back(std::move(bytes));
    }
    return folder;
}

// kMemcpy: memcpy of the decoded size instead of Decode.
template <RefPackDecodeResult (*Decode)(std::span<const uint8_t>, std::span<uint8_t>), bool kMemcpy = false>
void BM_StreamsDecode(benchmark::State& state)
{
    const StreamFolder& f = Streams();
    if (f.streams.empty()) {
        state.SkipWithError("set BIGPATCH_BENCH_STREAMS to a folder of RefPack files");
        return;
    }
    Bytes out(f.largestDeclared), from(f.largestDeclared, 1);
    for (auto _ : state) {
        for (const Bytes& s : f.streams) {
            const size_t n = ReadRefPackHeader(s.data(), s.size()).declaredSize;
            if constexpr (!kMemcpy)
                benchmark::DoNotOptimize(Decode(s, {out.data(), n}));
            else
                std::memcpy(out.data(), from.data(), n);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.decodedTotal));
    state.counters["streams"] = static_cast<double>(f.streams.size());
    state.counters["ratio"] = static_cast<double>(f.storedTotal) / static_cast<double>(f.decodedTotal);
}

BENCHMARK(BM_StreamsDecode<RefPackDecodeInto>)->Name("BM_StreamsDecodeFast")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamsDecode<RefPackDecodeReference>)
    ->Name("BM_StreamsDecodeReference")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StreamsDecode<RefPackDecodeInto, true>)->Name("BM_StreamsMemcpy")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
