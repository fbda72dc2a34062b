// The normal level: a greedy parse with one step of lazy matching, each
// copy weighed by the bytes its command saves, over short hash chains.
//
// The chains key positions by their first bytes: six in text, where words
// repeat and a shorter key fills the chains with candidates that part after
// a word's first letters, and four in other data, whose repeats are
// shorter. A table of the last position of each 3-byte hash adds the
// nearest 3-byte repeat, which the 2-byte copy form can take.

#include <algorithm>
#include <memory>

#include "gameindex/RefPackMatchLength.h"
#include "gameindex/RefPackParsers.h"

namespace refpack {
namespace {

struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
};

// Four candidates a position; a repeat of 40 bytes ends the search. Six
// candidates made the bench's text 0.8% smaller (the game's text 0.1%) at
// some 15% less speed.
constexpr unsigned kDepth = 4;
constexpr uint32_t kNiceLength = 40;
constexpr unsigned kMaxHashBits = 16;
constexpr unsigned kThreeHashBits = 12;

// How good a copy is: four times the bytes its command saves over
// literals, plus its length, so that of two copies saving the same the one
// that covers more wins.
inline int Worth(const Match& m)
{
    const int saving = static_cast<int>(m.length) - static_cast<int>(CopyCommandBytes(m.length, m.distance));
    return 4 * saving + static_cast<int>(m.length);
}

// Positions are stored plus one, so 0 is "none". The chain ring holds a
// window: a position's link is overwritten only by the position a window
// later, which is added after every search that can reach the first.
template <unsigned kKeyBytes>
class LazyMatchFinder {
public:
    LazyMatchFinder(const uint8_t* data, size_t size) : data_(data), size_(size)
    {
        hashBits_ = 10;
        while (hashBits_ < kMaxHashBits && (size_t{1} << hashBits_) < size)
            ++hashBits_;
        head_.assign(size_t{1} << hashBits_, 0);
        size_t ring = 64;
        while (ring < kRefPackMaxLongDistance && ring < size)
            ring *= 2;
        // Left uninitialized: a link is read only once its position is in.
        chain_.reset(new uint32_t[ring]);
        chainMask_ = ring - 1;
        lastOfThree_.assign(size_t{1} << kThreeHashBits, 0);
    }

    // The positions below this have their key bytes (read as 4 or 8) in
    // the input.
    size_t SearchEnd() const
    {
        const size_t read = kKeyBytes > 4 ? 8 : 4;
        return size_ >= read ? size_ - read + 1 : 0;
    }

    // Adds `pos` (below SearchEnd) to its chain; positions come in
    // ascending order, each at most once.
    void Insert(size_t pos)
    {
        uint32_t& head = head_[Hash(pos)];
        chain_[pos & chainMask_] = head;
        head = static_cast<uint32_t>(pos + 1);
        lastOfThree_[Hash3(pos)] = static_cast<uint32_t>(pos + 1);
    }

    // The worthiest copy at `pos` (below SearchEnd) of at most `maxLength`
    // bytes; a length of 0 when there is none.
    Match Find(size_t pos, uint32_t maxLength) const
    {
        Match best;
        int bestWorth = 0;
        const uint8_t* const current = data_ + pos;
        const uint32_t last = lastOfThree_[Hash3(pos)];
        if (last != 0 && pos - (last - 1) <= kRefPackMaxShortDistance) {
            const uint32_t length = MatchLength(data_ + last - 1, current, 0, maxLength);
            if (length >= 3) {
                best = {length, static_cast<uint32_t>(pos - (last - 1))};
                bestWorth = Worth(best);
            }
        }
        uint32_t candidate = head_[Hash(pos)];
        for (unsigned depth = kDepth; candidate != 0 && depth != 0; --depth) {
            const size_t candidatePos = candidate - 1;
            const size_t distance = pos - candidatePos;
            if (distance > kRefPackMaxLongDistance)
                break;
            candidate = chain_[candidatePos & chainMask_];
            // Candidates come nearest first, so only a longer copy can be
            // worth more: it must also match the byte after the best.
            const uint8_t* const earlier = data_ + candidatePos;
            if (best.length != 0 && (best.length >= maxLength || earlier[best.length] != current[best.length]))
                continue;
            const uint32_t length = MatchLength(earlier, current, 0, maxLength);
            if (length < MinLengthAt(static_cast<uint32_t>(distance)))
                continue;
            const Match m{length, static_cast<uint32_t>(distance)};
            const int worth = Worth(m);
            if (worth <= bestWorth)
                continue;
            best = m;
            bestWorth = worth;
            if (length >= kNiceLength || length == maxLength)
                break;
        }
        return best;
    }

private:
    uint32_t Hash(size_t pos) const
    {
        if constexpr (kKeyBytes == 4) {
            return (Load32(data_ + pos) * 2654435761u) >> (32 - hashBits_);
        } else {
            const uint64_t key = Load64(data_ + pos) << (64 - 8 * kKeyBytes);
            return static_cast<uint32_t>((key * 0xCF1BBCDCB7A56463ull) >> (64 - hashBits_));
        }
    }

    uint32_t Hash3(size_t pos) const
    {
        return ((Load32(data_ + pos) & 0xFFFFFF) * 2654435761u) >> (32 - kThreeHashBits);
    }

    const uint8_t* data_;
    size_t size_;
    unsigned hashBits_;
    std::vector<uint32_t> head_;
    std::unique_ptr<uint32_t[]> chain_;
    size_t chainMask_;
    std::vector<uint32_t> lastOfThree_;
};

template <unsigned kKeyBytes>
void ParseLazyWith(const uint8_t* data, size_t size, CommandWriter& writer)
{
    // As the fast level: data that does not repeat is skipped faster and
    // faster, up to this many bytes a step, until the next copy.
    constexpr size_t kLongestSkip = 16;
    LazyMatchFinder<kKeyBytes> finder(data, size);
    const size_t searchEnd = finder.SearchEnd();
    auto roomAt = [&](size_t p) { return static_cast<uint32_t>(std::min(size - p, kRefPackMaxLongLength)); };
    size_t pos = 0;
    size_t copiedUpTo = 0;  // the end of the last copy: a copy may grow back to it, not past
    size_t misses = 0;      // positions in a row without a copy
    while (pos < searchEnd) {
        Match m = finder.Find(pos, roomAt(pos));
        finder.Insert(pos);
        if (m.length == 0) {
            ++misses;
            pos += std::min(1 + (misses >> 7), kLongestSkip);
            continue;
        }
        misses = 0;
        // A copy one byte on is taken instead when it is worth more than
        // this one by more than the literal it costs. Looking on again
        // after such a step made text 0.1% smaller at 5% less speed.
        if (m.length < kNiceLength && pos + 1 < searchEnd) {
            const Match next = finder.Find(pos + 1, roomAt(pos + 1));
            if (next.length != 0 && Worth(next) > Worth(m) + 4) {
                finder.Insert(++pos);
                m = next;
            }
        }
        const size_t lastInserted = pos;
        while (pos > copiedUpTo && pos > m.distance && m.length < kRefPackMaxLongLength &&
               data[pos - 1] == data[pos - 1 - m.distance]) {
            --pos;
            ++m.length;
        }
        writer.Copy(pos, m.length, m.distance);
        const size_t insertEnd = std::min(pos + m.length, searchEnd);
        for (size_t i = lastInserted + 1; i < insertEnd; ++i)
            finder.Insert(i);
        pos += m.length;
        copiedUpTo = pos;
    }
}

// Text, for the choice of key: of the first 4096 bytes, at least 95% are
// printable ASCII, tabs or line ends.
bool LooksLikeText(const uint8_t* data, size_t size)
{
    const size_t sample = std::min<size_t>(size, 4096);
    size_t textual = 0;
    for (size_t i = 0; i < sample; ++i) {
        const uint8_t b = data[i];
        textual += (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r';
    }
    return textual * 20 >= sample * 19;
}

}  // namespace

std::vector<uint8_t> ParseLazy(const uint8_t* data, size_t size, CommandWriter& writer)
{
    if (LooksLikeText(data, size))
        ParseLazyWith<6>(data, size, writer);
    else
        ParseLazyWith<4>(data, size, writer);
    return writer.Finish(size);
}

}  // namespace refpack
