#pragma once
// The encoder levels: each parses `size` bytes at `data` into copies and
// literals and hands them to the writer in order, ending with Finish.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gameindex/RefPackCommandWriter.h"

namespace refpack {

// Greedy with one step of lazy matching over chains of four candidates.
std::vector<uint8_t> ParseFast(const uint8_t* data, size_t size, CommandWriter& writer);

// Lazy matching, priced by command bytes, over short chains of longer
// hashes where the data is text.
std::vector<uint8_t> ParseLazy(const uint8_t* data, size_t size, CommandWriter& writer);

// How far the best level's match finder looks: the nodes one walk down a
// tree visits, and the length of a repeat that is taken whole without
// looking for copies inside it.
struct TreeReach {
    unsigned depth;
    uint32_t takeWhole;
};
// Twenty-four nodes find what an unbounded walk finds in text and binary
// data to within 0.05% of the output, a third faster than thirty-two.
inline constexpr TreeReach kBestTreeReach = {24, 128};

// The cheapest stream for the repeats a binary-tree match finder sees.
std::vector<uint8_t> ParseOptimal(const uint8_t* data, size_t size, CommandWriter& writer,
                                  TreeReach reach = kBestTreeReach);

}  // namespace refpack
