// The binary-tree match finder of the best level (see RefPackMatchTree.h).

#include "gameindex/RefPackMatchTree.h"

#include <algorithm>

#include "gameindex/RefPack.h"
#include "gameindex/RefPackMatchLength.h"

namespace refpack {
namespace {

constexpr unsigned kMaxHashBits = 18;
constexpr unsigned kThreeHashBits = 16;
constexpr unsigned kThreeChainSteps = 8;
constexpr uint32_t kClassLimit[kDistanceClasses] = {kRefPackMaxShortDistance, kRefPackMaxMediumDistance,
                                                    kRefPackMaxLongDistance};

void Report(ClassMatches& found, uint32_t length, uint32_t distance)
{
    for (int c = 0; c < kDistanceClasses; ++c)
        if (distance <= kClassLimit[c] && length > found.length[c]) {
            found.length[c] = length;
            found.distance[c] = distance;
        }
}

}  // namespace

MatchTree::MatchTree(const uint8_t* data, size_t size, unsigned maxDepth, uint32_t cutLength)
    : data_(data), size_(size), maxDepth_(maxDepth), cutLength_(cutLength)
{
    // Small inputs get small tables, cheap to clear. The ring holds every
    // position of a small input and more than a window of a large one, so
    // a node within the window is never overwritten by a newer position.
    hashBits_ = 10;
    while (hashBits_ < kMaxHashBits && (size_t{1} << hashBits_) < size)
        ++hashBits_;
    roots_.assign(size_t{1} << hashBits_, 0);
    size_t ring = 64;
    while (ring < 2 * kRefPackMaxLongDistance && ring < size)
        ring *= 2;
    // Left uninitialized: a node's children are read only once its
    // position is in, and adding a position writes both.
    children_.reset(new uint32_t[2 * ring]);
    ringMask_ = ring - 1;
    lastOfThree_.assign(size_t{1} << kThreeHashBits, 0);
    threeChain_.assign(kRefPackMaxShortDistance, 0);
}

uint32_t MatchTree::Hash3(size_t pos) const
{
    const uint32_t three = data_[pos] | (data_[pos + 1] << 8) | (data_[pos + 2] << 16);
    return (three * 2654435761u) >> (32 - kThreeHashBits);
}

uint32_t MatchTree::Hash4(size_t pos) const { return (Load32(data_ + pos) * 2654435761u) >> (32 - hashBits_); }

void MatchTree::Add(size_t pos, uint32_t maxLength, ClassMatches* found)
{
    if (size_ - pos < 3)
        return;
    const uint8_t* const current = data_ + pos;
    uint32_t& lastSlot = lastOfThree_[Hash3(pos)];
    if (found) {
        // The nearest position with the same three bytes, past the odd
        // position of another three that hashes alike.
        uint32_t candidate = lastSlot;
        for (unsigned step = 0; step < kThreeChainSteps && candidate != 0; ++step) {
            const size_t older = candidate - 1;
            if (pos - older > kRefPackMaxShortDistance)
                break;
            const uint32_t length = MatchLength(data_ + older, current, 0, maxLength);
            if (length >= 3) {
                Report(*found, length, static_cast<uint32_t>(pos - older));
                break;
            }
            candidate = threeChain_[older % kRefPackMaxShortDistance];
        }
    }
    threeChain_[pos % kRefPackMaxShortDistance] = lastSlot;
    lastSlot = static_cast<uint32_t>(pos + 1);
    if (size_ - pos < 4)
        return;

    // The walk compares at most `limit` bytes. Short of the cut length it
    // stops at the end of the input, where the new string is a prefix of
    // the older one and so sorts before it.
    const uint32_t limit = static_cast<uint32_t>(std::min<size_t>(cutLength_, size_ - pos));
    uint32_t& root = roots_[Hash4(pos)];
    uint32_t node = root;
    root = static_cast<uint32_t>(pos + 1);
    // Where the next node sorting before (after) the new position hangs,
    // and how many bytes every node that can still hang there shares with it.
    uint32_t* before = &children_[2 * (pos & ringMask_)];
    uint32_t* after = before + 1;
    uint32_t beforeLength = 0, afterLength = 0;
    uint32_t longest = 0;
    for (unsigned depth = maxDepth_;; --depth) {
        if (node == 0 || pos - (node - 1) > kRefPackMaxLongDistance || depth == 0) {
            *before = *after = 0;
            return;
        }
        const size_t older = node - 1;
        uint32_t* const pair = &children_[2 * (older & ringMask_)];
        const uint32_t length = MatchLength(data_ + older, current, std::min(beforeLength, afterLength), limit);
        if (found && length > longest) {
            longest = length;
            // A repeat as long as the trees look goes on as far as it goes.
            const uint32_t whole =
                length == cutLength_ ? MatchLength(data_ + older, current, length, maxLength) : length;
            Report(*found, std::min(whole, maxLength), static_cast<uint32_t>(pos - older));
        }
        if (length == cutLength_) {
            *before = pair[0];
            *after = pair[1];
            return;
        }
        if (length < limit && data_[older + length] < current[length]) {
            *before = node;
            before = &pair[1];
            node = *before;
            beforeLength = length;
        } else {
            *after = node;
            after = &pair[0];
            node = *after;
            afterLength = length;
        }
    }
}

}  // namespace refpack
