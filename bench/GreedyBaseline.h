#pragma once
// The baseline the encoder levels are measured against: the game maker's
// kind of RefPack encoder, greedy over unbounded hash chains, window 131071,
// copies up to 1028 bytes. It lives here, not in the product: it is only a
// yardstick for ratio and speed in the same run.

#include <cstdint>
#include <span>
#include <vector>

std::vector<uint8_t> GreedyUnboundedCompress(std::span<const uint8_t> input);
