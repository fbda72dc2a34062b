#pragma once
// The best level's match finder: for each position, the longest earlier
// repeat in each of the distance classes the copy forms price differently.
//
// Positions whose first four bytes hash alike form one binary search tree,
// ordered by the bytes that follow each position, with the newest position
// at the root and every node newer than the nodes below it. A new position
// becomes the root: the walk down from the old root splits the tree into
// the positions whose bytes sort before the new one and those after, and
// while it walks it meets, for every length, the nearest position that
// shares that many bytes (a string's neighbours in sorted order share the
// most with it, and the newest of any run of neighbours is met first).
// Repeats of three bytes, which only the nearest distance class can use,
// come from chains of the positions of each 3-byte hash over the last 1024.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace refpack {

// The copy forms' distance classes: up to 1024, 16384 and 131072 back.
inline constexpr int kDistanceClasses = 3;

// The longest repeat found in each class, nearer classes' repeats counted
// in the farther ones; a length of 0 where none was found.
struct ClassMatches {
    uint32_t length[kDistanceClasses] = {};
    uint32_t distance[kDistanceClasses] = {};
};

class MatchTree {
public:
    // `maxDepth` bounds the nodes one walk visits; a node that shares
    // `cutLength` bytes with the new position is replaced by it, as the
    // trees cannot tell the two apart.
    MatchTree(const uint8_t* data, size_t size, unsigned maxDepth, uint32_t cutLength);

    // Adds `pos` to its tree and, with `found`, reports the longest repeats
    // at `pos` of up to `maxLength` bytes. Every position must be added, in
    // ascending order; without `found` the walk only keeps the trees whole.
    void Add(size_t pos, uint32_t maxLength, ClassMatches* found);

private:
    uint32_t Hash3(size_t pos) const;
    uint32_t Hash4(size_t pos) const;

    const uint8_t* data_;
    size_t size_;
    unsigned maxDepth_;
    uint32_t cutLength_;
    unsigned hashBits_;
    std::vector<uint32_t> roots_;      // by 4-byte hash: the newest position plus one, 0 for none
    std::unique_ptr<uint32_t[]> children_;  // by position in the ring: the subtree before, the one after
    size_t ringMask_;
    std::vector<uint32_t> lastOfThree_;  // by 3-byte hash: the newest position plus one
    std::vector<uint32_t> threeChain_;   // by position modulo 1024: the one before it of its hash
};

}  // namespace refpack
