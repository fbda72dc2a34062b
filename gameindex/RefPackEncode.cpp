// RefPack encoding: a hash-chain match finder over the format's 131072-byte
// window, a greedy parse with one step of lazy matching (fast level) and a
// cost-optimal parse (best level), and the writer of the command forms of
// RefPack.h.

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "gameindex/RefPack.h"

namespace {

constexpr size_t kMinMatch = 3;

struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;
};

// The shortest copy each distance can take: the 2-byte form alone copies 3
// bytes (up to 1024 back), the 3-byte form 4 (up to 16384), the 4-byte form 5.
inline uint32_t MinLengthAt(uint32_t distance)
{
    if (distance <= kRefPackMaxShortDistance)
        return 3;
    if (distance <= kRefPackMaxMediumDistance)
        return 4;
    return 5;
}

// Command bytes of the cheapest form that holds the copy.
inline uint32_t CopyCommandBytes(uint32_t length, uint32_t distance)
{
    if (length <= kRefPackMaxShortLength && distance <= kRefPackMaxShortDistance)
        return 2;
    if (length <= kRefPackMaxMediumLength && distance <= kRefPackMaxMediumDistance)
        return 3;
    return 4;
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Hash chains over the input. Positions are stored plus one, so 0 is "none";
// the chain ring holds two windows so that a position's link is still there
// when the farthest allowed candidate is reached.
class MatchFinder {
public:
    static constexpr unsigned kMaxHashBits = 17;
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
    // nearest of equal length. With `found`, also every copy that is longer
    // than the ones before it, in order of growing length and distance.
    Match Find(size_t pos, uint32_t maxLength, std::vector<Match>* found = nullptr) const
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
            const uint32_t length = MatchLength(earlier, current, maxLength);
            if (length <= best.length || length < MinLengthAt(static_cast<uint32_t>(distance)))
                continue;
            best = {length, static_cast<uint32_t>(distance)};
            if (found)
                found->push_back(best);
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

    uint32_t MatchLength(const uint8_t* earlier, const uint8_t* current, uint32_t maxLength) const
    {
        uint32_t length = 0;
        while (length + 8 <= maxLength) {
            const uint64_t diff = Load64(earlier + length) ^ Load64(current + length);
            if (diff != 0)
                return length + static_cast<uint32_t>(__builtin_ctzll(diff) >> 3);
            length += 8;
        }
        while (length < maxLength && earlier[length] == current[length])
            ++length;
        return length;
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

// Lays the commands out. Literals wait until the next copy or the end: runs
// of four go into literal commands, the last 0..3 ride on the copy command
// or the stop command.
class CommandWriter {
public:
    CommandWriter(const uint8_t* data, std::vector<uint8_t>& out) : data_(data), out_(out) {}

    void Copy(size_t pos, uint32_t length, uint32_t distance)
    {
        const size_t carried = FlushLiteralRuns(pos);
        const uint32_t d = distance - 1;
        const auto literals = static_cast<uint8_t>(carried);
        if (length <= kRefPackMaxShortLength && distance <= kRefPackMaxShortDistance) {
            out_.push_back(static_cast<uint8_t>(((d >> 8) << 5) | ((length - 3) << 2) | literals));
            out_.push_back(static_cast<uint8_t>(d));
        } else if (length <= kRefPackMaxMediumLength && distance <= kRefPackMaxMediumDistance) {
            out_.push_back(static_cast<uint8_t>(0x80 | (length - 4)));
            out_.push_back(static_cast<uint8_t>((literals << 6) | (d >> 8)));
            out_.push_back(static_cast<uint8_t>(d));
        } else {
            const uint32_t l = length - 5;
            out_.push_back(static_cast<uint8_t>(0xC0 | ((d >> 16) << 4) | ((l >> 8) << 2) | literals));
            out_.push_back(static_cast<uint8_t>(d >> 8));
            out_.push_back(static_cast<uint8_t>(d));
            out_.push_back(static_cast<uint8_t>(l));
        }
        AppendLiterals(pos - carried, carried);
        literalStart_ = pos + length;
    }

    void Finish(size_t end)
    {
        const size_t carried = FlushLiteralRuns(end);
        out_.push_back(static_cast<uint8_t>(0xFC | carried));
        AppendLiterals(end - carried, carried);
    }

private:
    // Writes the waiting literals before `pos` in literal commands of up to
    // 112 bytes, a multiple of 4 each; returns how many (0..3) are left.
    size_t FlushLiteralRuns(size_t pos)
    {
        size_t waiting = pos - literalStart_;
        while (waiting >= 4) {
            const size_t run = std::min(waiting & ~size_t{3}, kRefPackMaxLiteralRun);
            out_.push_back(static_cast<uint8_t>(0xE0 | ((run - 4) >> 2)));
            AppendLiterals(literalStart_, run);
            literalStart_ += run;
            waiting -= run;
        }
        return waiting;
    }

    void AppendLiterals(size_t from, size_t count) { out_.insert(out_.end(), data_ + from, data_ + from + count); }

    const uint8_t* data_;
    std::vector<uint8_t>& out_;
    size_t literalStart_ = 0;
};

// Bytes saved by a copy against sending its bytes as literals.
inline int CopySaving(const Match& m)
{
    return static_cast<int>(m.length) - static_cast<int>(CopyCommandBytes(m.length, m.distance));
}

// The fast level's match finder: four candidates a position over a table of
// at most 2^15 heads (128 KiB, cache-sized). Six candidates over 2^17 heads
// made a game's entries under 0.2% smaller at about 15% less speed.
constexpr unsigned kFastDepth = 4;
constexpr unsigned kFastHashBits = 15;

void CompressFast(const uint8_t* data, size_t size, CommandWriter& writer)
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
    writer.Finish(size);
}

// Cost-optimal parse, block by block. Prices are in sixteenths of a byte
// only so that ties between equal byte counts can be broken later if wanted;
// a literal costs one byte, plus the literal command that every fourth
// literal of a run needs (one per 112).
void CompressBest(const uint8_t* data, size_t size, CommandWriter& writer)
{
    constexpr size_t kBlock = 1 << 17;
    constexpr uint32_t kNiceLength = 258;
    constexpr uint32_t kEveryLengthUpTo = 24;
    constexpr uint32_t kUnit = 16;
    constexpr uint32_t kInfinite = std::numeric_limits<uint32_t>::max();

    MatchFinder finder(data, size, 64, kNiceLength, MatchFinder::kMaxHashBits);
    std::vector<uint32_t> price(kBlock + 1);
    std::vector<uint32_t> literalRun(kBlock + 1);
    std::vector<Match> step(kBlock + 1);  // how each position is reached best; length 0: a literal
    std::vector<Match> found;
    std::vector<std::pair<size_t, Match>> copies;

    for (size_t blockStart = 0; blockStart < size; blockStart += kBlock) {
        const size_t blockLength = std::min(kBlock, size - blockStart);
        std::fill(price.begin(), price.begin() + blockLength + 1, kInfinite);
        price[0] = 0;
        literalRun[0] = 0;
        size_t skipUntil = 0;

        for (size_t k = 0; k < blockLength; ++k) {
            const size_t pos = blockStart + k;
            if (k < skipUntil) {
                finder.Insert(pos);
                continue;
            }
            const uint32_t run = literalRun[k] + 1;
            const uint32_t literalPrice = price[k] + kUnit + (run % kRefPackMaxLiteralRun == 4 ? kUnit : 0);
            if (literalPrice < price[k + 1]) {
                price[k + 1] = literalPrice;
                literalRun[k + 1] = run;
                step[k + 1] = {};
            }

            found.clear();
            const uint32_t maxLength =
                static_cast<uint32_t>(std::min(blockLength - k, kRefPackMaxLongLength));
            const Match longest = finder.Find(pos, maxLength, &found);
            finder.Insert(pos);
            uint32_t shorter = kMinMatch - 1;
            auto tryCopy = [&](uint32_t length, uint32_t distance) {
                const uint32_t candidate = price[k] + kUnit * CopyCommandBytes(length, distance);
                if (candidate < price[k + length]) {
                    price[k + length] = candidate;
                    literalRun[k + length] = 0;
                    step[k + length] = {length, distance};
                }
            };
            for (const Match& m : found) {
                // Every short length; of the long ones, where the command
                // form changes and the longest, since a copy's cost only
                // changes there.
                const uint32_t first = std::max(shorter + 1, MinLengthAt(m.distance));
                const uint32_t lastEvery = std::min(m.length, kEveryLengthUpTo);
                for (uint32_t length = first; length <= lastEvery; ++length)
                    tryCopy(length, m.distance);
                if (m.length > kEveryLengthUpTo) {
                    if (m.length > kRefPackMaxMediumLength && first <= kRefPackMaxMediumLength)
                        tryCopy(kRefPackMaxMediumLength, m.distance);
                    tryCopy(m.length, m.distance);
                }
                shorter = m.length;
            }
            // A very long copy is taken as it is; parsing inside it buys
            // nothing worth the time.
            if (longest.length >= kNiceLength)
                skipUntil = k + longest.length;
        }

        copies.clear();
        for (size_t k = blockLength; k > 0;) {
            const Match m = step[k];
            if (m.length == 0) {
                --k;
            } else {
                k -= m.length;
                copies.emplace_back(blockStart + k, m);
            }
        }
        for (auto it = copies.rbegin(); it != copies.rend(); ++it)
            writer.Copy(it->first, it->second.length, it->second.distance);
    }
    writer.Finish(size);
}

}  // namespace

std::vector<uint8_t> RefPackCompress(std::span<const uint8_t> input, RefPackHeaderForm header, RefPackLevel level)
{
    if (input.size() > kRefPackMaxSize)
        throw std::length_error("RefPack cannot declare more than 16777215 bytes");

    std::vector<uint8_t> out;
    out.reserve(input.size() + input.size() / 64 + 16);
    const auto declared = static_cast<uint32_t>(input.size());
    out.push_back(header == RefPackHeaderForm::Long ? 0x11 : 0x10);
    out.push_back(0xFB);
    out.push_back(static_cast<uint8_t>(declared >> 16));
    out.push_back(static_cast<uint8_t>(declared >> 8));
    out.push_back(static_cast<uint8_t>(declared));
    if (header == RefPackHeaderForm::Long)
        out.insert(out.end(), 3, 0);

    CommandWriter writer(input.data(), out);
    if (level == RefPackLevel::Best)
        CompressBest(input.data(), input.size(), writer);
    else
        CompressFast(input.data(), input.size(), writer);
    return out;
}
