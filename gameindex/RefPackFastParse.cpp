// The fast level: a greedy parse with one step of lazy matching over hash
// chains of 3-byte hashes, four candidates a position. Its streams are
// what packs and the demo game have always held, byte for byte.

#include <algorithm>

#include "gameindex/RefPackMatchLength.h"
#include "gameindex/RefPackParsers.h"

namespace refpack {
namespace {

constexpr size_t kMinMatch = 3;

struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
};

// Hash chains over the input. Positions are stored plus one, so 0 is "none";
// the chain ring holds two windows so that a position's link is still there
// when the farthest allowed candidate is reached.
class MatchFinder {
public:
    static constexpr size_t kRingSize = 2 * kRefPackMaxLongDistance;

    // The hash table grows with the input up to `maxHashBits` bits: a small
    // entry's table stays small enough to live in the cache and costs
    // little to clear.
    MatchFinder(const uint8_t* data, size_t size, unsigned maxDepth, uint32_t niceLength, unsigned maxHashBits)
        : data_(data), size_(size), maxDepth_(maxDepth), niceLength_(niceLength),
          hashBits_(HashBitsFor(size, maxHashBits)), head_(size_t{1} << hashBits_, 0),
          chain_(RingSizeFor(size), 0), chainMask_(chain_.size() - 1)
    {
    }

    // Adds position `pos` to its chain; positions must come in ascending
    // order, each at most once.
    void Insert(size_t pos)
    {
        if (size_ - pos < kMinMatch)
            return;
        uint32_t& head = head_[Hash(pos)];
        chain_[pos & chainMask_] = head;
        head = static_cast<uint32_t>(pos + 1);
    }

    // The longest usable copy at `pos` of at most `maxLength` bytes, the
    // nearest of equal length.
    Match Find(size_t pos, uint32_t maxLength) const
    {
        Match best;
        if (maxLength < kMinMatch || size_ - pos < kMinMatch)
            return best;
        const uint8_t* const current = data_ + pos;
        uint32_t candidate = head_[Hash(pos)];
        for (unsigned depth = maxDepth_; candidate != 0 && depth != 0; --depth) {
            const size_t candidatePos = candidate - 1;
            const size_t distance = pos - candidatePos;
            if (distance > kRefPackMaxLongDistance)
                break;
            candidate = chain_[candidatePos & chainMask_];
            const uint8_t* const earlier = data_ + candidatePos;
            // A candidate can only win if it also matches the byte that
            // would make it longer than the best so far.
            if (best.length != 0 && earlier[best.length] != current[best.length])
                continue;
            const uint32_t length = MatchLength(earlier, current, 0, maxLength);
            if (length <= best.length || length < MinLengthAt(static_cast<uint32_t>(distance)))
                continue;
            best = {length, static_cast<uint32_t>(distance)};
            if (length >= niceLength_ || length == maxLength)
                break;
        }
        return best;
    }

private:
    // A power of two, no larger than two windows and no larger than needed.
    static size_t RingSizeFor(size_t size)
    {
        size_t ring = 64;
        while (ring < kRingSize && ring <= size)
            ring *= 2;
        return ring;
    }

    static unsigned HashBitsFor(size_t size, unsigned maxHashBits)
    {
        unsigned bits = 10;
        while (bits < maxHashBits && (size_t{1} << bits) < size)
            ++bits;
        return bits;
    }

    uint32_t Hash(size_t pos) const
    {
        const uint32_t three = data_[pos] | (data_[pos + 1] << 8) | (data_[pos + 2] << 16);
        return (three * 2654435761u) >> (32 - hashBits_);
    }

    const uint8_t* data_;
    size_t size_;
    unsigned maxDepth_;
    uint32_t niceLength_;
    unsigned hashBits_;
    std::vector<uint32_t> head_;
    std::vector<uint32_t> chain_;
    size_t chainMask_;
};

// Bytes saved by a copy against sending its bytes as literals.
inline int CopySaving(const Match& m)
{
    return static_cast<int>(m.length) - static_cast<int>(CopyCommandBytes(m.length, m.distance));
}

// Four candidates a position over a table of at most 2^15 heads (128 KiB,
// cache-sized). Six candidates over 2^17 heads made a game's entries under
// 0.2% smaller at about 15% less speed.
constexpr unsigned kFastDepth = 4;
constexpr unsigned kFastHashBits = 15;

}  // namespace

std::vector<uint8_t> ParseFast(const uint8_t* data, size_t size, CommandWriter& writer)
{
    // Data that does not repeat (already compressed, say) is skipped faster
    // and faster, up to this many bytes a step; the next copy found resets
    // the pace and grows back over the bytes skipped before it. Any repeat
    // of 16 + 5 bytes or more is still found whole.
    constexpr size_t kLongestSkip = 16;
    MatchFinder finder(data, size, kFastDepth, 64, kFastHashBits);
    size_t pos = 0;
    size_t copiedUpTo = 0;  // the end of the last copy: a copy may grow back to it, not past
    size_t misses = 0;      // positions in a row without a copy
    while (pos < size) {
        const uint32_t maxLength = static_cast<uint32_t>(std::min(size - pos, kRefPackMaxLongLength));
        Match m = finder.Find(pos, maxLength);
        finder.Insert(pos);
        if (m.length == 0) {
            ++misses;
            pos += std::min(1 + (misses >> 7), kLongestSkip);
            continue;
        }
        misses = 0;
        // One step of lazy matching: a better copy one byte on is worth a
        // literal.
        while (m.length < 16 && pos + 1 < size) {
            const uint32_t nextMax = static_cast<uint32_t>(std::min(size - pos - 1, kRefPackMaxLongLength));
            const Match next = finder.Find(pos + 1, nextMax);
            if (next.length == 0 || CopySaving(next) <= CopySaving(m))
                break;
            finder.Insert(++pos);
            m = next;
        }
        const size_t lastInserted = pos;
        while (pos > copiedUpTo && pos > m.distance && m.length < kRefPackMaxLongLength &&
               data[pos - 1] == data[pos - 1 - m.distance]) {
            --pos;
            ++m.length;
        }
        writer.Copy(pos, m.length, m.distance);
        for (size_t i = lastInserted + 1; i < pos + m.length; ++i)
            finder.Insert(i);
        pos += m.length;
        copiedUpTo = pos;
    }
    return writer.Finish(size);
}

}  // namespace refpack
