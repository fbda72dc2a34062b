#pragma once
// The encoders the benchmarks set side by side: the three levels and the
// greedy baseline, by one number (a benchmark's argument).

#include <cstdint>
#include <span>
#include <vector>

#include "GreedyBaseline.h"
#include "gameindex/RefPack.h"

enum BenchEncoder { kBenchFast, kBenchBest, kBenchGreedy, kBenchNormal, kBenchEncoderCount };

inline const char* BenchEncoderName(int encoder)
{
    switch (encoder) {
    case kBenchFast: return "fast";
    case kBenchNormal: return "normal";
    case kBenchBest: return "best";
    default: return "greedy unbounded chains (baseline)";
    }
}

inline std::vector<uint8_t> BenchEncode(std::span<const uint8_t> data, int encoder)
{
    switch (encoder) {
    case kBenchFast: return RefPackCompress(data, RefPackHeaderForm::Short, RefPackLevel::Fast);
    case kBenchNormal: return RefPackCompress(data, RefPackHeaderForm::Short, RefPackLevel::Normal);
    case kBenchBest: return RefPackCompress(data, RefPackHeaderForm::Short, RefPackLevel::Best);
    default: return GreedyUnboundedCompress(data);
    }
}
