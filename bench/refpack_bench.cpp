// RefPack decoding and encoding and the entry key, in bytes per second. The
// baselines run in the same process on the same bytes: memcpy of the
// decoded bytes and the reference decoder that the tests trust for
// decoding, the greedy unbounded-chain encoder for encoding. The decoders
// run on the fast level's streams and on the greedy encoder's, which are
// the game maker's kind: long literal runs and long far copies.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchEncoders.h"
#include "gameindex/EntryKey.h"
#include "gameindex/RefPack.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kSampleSize = 4 << 20;

// Text of the kind the game keeps in .ini, .loc and .txt entries.
Bytes Text()
{
    static const char* words[] = {"player", "model", "texture", "stadium", "the", "ball", "kit", "home",
                                  "away", "fifa", "2005", "league", "team", "shirt", "name", "value",
                                  "position", "goal", "keeper", "striker", "midfield", "defence"};
    std::mt19937 rng(1);
    std::string t;
    while (t.size() < kSampleSize) {
        t += "[" + std::string(words[rng() % std::size(words)]) + "_" + std::to_string(rng() % 100) + "]\r\n";
        for (int k = 0; k < 4; ++k)
            t += std::string(words[rng() % std::size(words)]) + " = " + std::to_string(rng() % 5000) + "\r\n";
    }
    t.resize(kSampleSize);
    return Bytes(t.begin(), t.end());
}

// Binary of the kind of models and databases: fixed records, small
// numbers, slowly changing coordinates, some noise.
Bytes Binary()
{
    std::mt19937 rng(2);
    Bytes b;
    b.reserve(kSampleSize);
    float x = 0, y = 0, z = 0;
    while (b.size() < kSampleSize) {
        x += static_cast<float>(rng() % 100) / 1000.0f;
        y -= static_cast<float>(rng() % 50) / 1000.0f;
        z += 0.25f;
        const uint32_t index = static_cast<uint32_t>(b.size() / 32);
        const uint32_t flags = (rng() % 8 == 0) ? static_cast<uint32_t>(rng()) : 0x00010001u;
        for (const void* field : {static_cast<const void*>(&x), static_cast<const void*>(&y),
                                  static_cast<const void*>(&z), static_cast<const void*>(&index),
                                  static_cast<const void*>(&flags)}) {
            const auto* p = static_cast<const uint8_t*>(field);
            b.insert(b.end(), p, p + 4);
        }
        b.insert(b.end(), 12, 0);
    }
    b.resize(kSampleSize);
    return b;
}

// Already compressed data: the encoder finds nothing, the decoder copies
// literal runs.
Bytes Random()
{
    std::mt19937 rng(3);
    Bytes b(kSampleSize);
    for (auto& v : b)
        v = static_cast<uint8_t>(rng());
    return b;
}

struct Sample {
    Bytes data;
    Bytes stream;
};

// The sample of `kind` (0 text, 1 binary, 2 random) encoded by `encoder`.
const Sample& SampleOf(int kind, int encoder = kBenchFast)
{
    static std::vector<Sample> samples[kBenchEncoderCount];
    auto& list = samples[encoder];
    if (list.empty()) {
        for (Bytes (*make)() : {Text, Binary, Random}) {
            Sample s;
            s.data = make();
            s.stream = BenchEncode(s.data, encoder);
            list.push_back(std::move(s));
        }
    }
    return list[static_cast<size_t>(kind)];
}

const char* KindName(int kind) { return kind == 0 ? "text" : kind == 1 ? "binary" : "random"; }

void Label(benchmark::State& state, const Sample& s)
{
    const double ratio = static_cast<double>(s.stream.size()) / static_cast<double>(s.data.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.data.size()));
    state.SetLabel(std::string(KindName(static_cast<int>(state.range(0)))) + ", ratio " + std::to_string(ratio));
    state.counters["ratio"] = ratio;
}

void BM_Memcpy(benchmark::State& state)
{
    const Sample& s = SampleOf(static_cast<int>(state.range(0)));
    Bytes out(s.data.size());
    for (auto _ : state) {
        std::memcpy(out.data(), s.data.data(), s.data.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Label(state, s);
}

// range(0): the kind of data; the template argument: whose streams.
template <int kEncoder>
void BM_DecodeFast(benchmark::State& state)
{
    const Sample& s = SampleOf(static_cast<int>(state.range(0)), kEncoder);
    Bytes out(s.data.size());
    for (auto _ : state) {
        const RefPackDecodeResult r = RefPackDecodeInto(s.stream, out);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    if (RefPackDecodeInto(s.stream, out).produced != s.data.size() || out != s.data)
        state.SkipWithError("the fast decoder does not reproduce the data");
    Label(state, s);
}

template <int kEncoder>
void BM_DecodeReference(benchmark::State& state)
{
    const Sample& s = SampleOf(static_cast<int>(state.range(0)), kEncoder);
    Bytes out(s.data.size());
    for (auto _ : state) {
        const RefPackDecodeResult r = RefPackDecodeReference(s.stream, out);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    Label(state, s);
}

// The game's call: one allocation of D bytes per stream, as the index
// rebuild makes it.
void BM_Decompress(benchmark::State& state)
{
    const Sample& s = SampleOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int32_t size = static_cast<int32_t>(s.stream.size());
        auto out = RefPackDecompress(s.stream.data(), size);
        benchmark::DoNotOptimize(out.get());
    }
    Label(state, s);
}

// range(0): the kind of data; range(1): the encoder (BenchEncoders.h).
void BM_Encode(benchmark::State& state)
{
    const int encoder = static_cast<int>(state.range(1));
    const Sample& s = SampleOf(static_cast<int>(state.range(0)), encoder);
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchEncode(s.data, encoder));
    Bytes back(s.data.size());
    if (RefPackDecodeReference(s.stream, back).produced != s.data.size() || back != s.data)
        state.SkipWithError("the stream does not decode back to its input");
    Label(state, s);
    state.SetLabel(std::string(KindName(static_cast<int>(state.range(0)))) + ", " + BenchEncoderName(encoder));
}

void BM_MakeEntryKey(benchmark::State& state)
{
    const std::vector<std::string> names = {
        "data\\sceneassets\\faces\\face_12345.fsh", "player____model60__100234.fsh", "data\\ini\\fe.ini",
        "data\\loc\\eng.loc", "data\\db\\teams.dat", "audio\\crowd\\cheer_03.big", "README"};
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            benchmark::DoNotOptimize(MakeEntryKey(name));
            bytes += name.size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}

BENCHMARK(BM_Memcpy)->DenseRange(0, 2);
BENCHMARK(BM_DecodeFast<kBenchFast>)->Name("BM_DecodeFast")->DenseRange(0, 2);
BENCHMARK(BM_DecodeReference<kBenchFast>)->Name("BM_DecodeReference")->DenseRange(0, 2);
BENCHMARK(BM_DecodeFast<kBenchGreedy>)->Name("BM_GreedyStreamDecodeFast")->DenseRange(0, 2);
BENCHMARK(BM_DecodeReference<kBenchGreedy>)->Name("BM_GreedyStreamDecodeReference")->DenseRange(0, 2);
BENCHMARK(BM_Decompress)->DenseRange(0, 2);
BENCHMARK(BM_Encode)
    ->ArgsProduct({{0, 1, 2}, {kBenchFast, kBenchNormal, kBenchBest, kBenchGreedy}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_MakeEntryKey);

}  // namespace

BENCHMARK_MAIN();
