// Greedy parse over unbounded hash chains: at each position the longest copy
// (nearest of equal length) that any earlier position in the window offers,
// taken whole when it saves anything; otherwise a literal.
#include "GreedyBaseline.h"

#include <algorithm>
#include <cstring>

#include "gameindex/RefPack.h"

namespace {

// Compresses a buffer into a RefPack stream in one forward pass. GreedyUnboundedCompress writes
// the header, then at each step searches the chain of earlier positions with the same hash and
// hands the copy it picks to Writer. Literals are never announced: Writer takes the gap between
// the last copy's end and the next call's position as pending literals, so calls must come in
// ascending position, with Finish last.
constexpr size_t kWindow = 131071;
constexpr size_t kMaxLength = 1028;
constexpr unsigned kHashBits = 16;

uint32_t Hash3(const uint8_t* p) { return ((p[0] | (p[1] << 8) | (p[2] << 16)) * 2654435761u) >> (32 - kHashBits); }

uint32_t CommandBytes(size_t length, size_t distance)
{
    if (length <= 10 && distance <= 1024)
        return 2;
    if (length <= 67 && distance <= 16384)
        return 3;
    return 4;
}

// The shortest copy in each distance band that is a byte longer than its command: 3 against 2, 4
// against 3, 5 against 4.
size_t MinLength(size_t distance) { return distance <= 1024 ? 3 : distance <= 16384 ? 4 : 5; }

class Writer {
public:
    Writer(const uint8_t* data, std::vector<uint8_t>& out) : data_(data), out_(out) {}
    void Copy(size_t pos, size_t length, size_t distance)
    {
        const size_t carried = FlushRuns(pos);
        const size_t d = distance - 1;
        // Length 5 at distance 300 with one carried literal: d is 299 (0x12B), so the bytes are
        // 0x29 and 0x2B.
        if (length <= 10 && distance <= 1024) {
            out_.push_back(static_cast<uint8_t>(((d >> 8) << 5) | ((length - 3) << 2) | carried));
            out_.push_back(static_cast<uint8_t>(d));
        } else if (length <= 67 && distance <= 16384) {
            out_.push_back(static_cast<uint8_t>(0x80 | (length - 4)));
            out_.push_back(static_cast<uint8_t>((carried << 6) | (d >> 8)));
            out_.push_back(static_cast<uint8_t>(d));
        } else {
            // kMaxLength keeps l at 1023 or less and kWindow keeps d at 131070 or less, so they
            // fit the 10 and 17 bits they get here.
            const size_t l = length - 5;
            out_.push_back(static_cast<uint8_t>(0xC0 | ((d >> 16) << 4) | ((l >> 8) << 2) | carried));
            out_.push_back(static_cast<uint8_t>(d >> 8));
            out_.push_back(static_cast<uint8_t>(d));
            out_.push_back(static_cast<uint8_t>(l));
        }
        out_.insert(out_.end(), data_ + pos - carried, data_ + pos);
        start_ = pos + length;
    }
    void Finish(size_t end)
    {
        const size_t carried = FlushRuns(end);
        out_.push_back(static_cast<uint8_t>(0xFC | carried));
        out_.insert(out_.end(), data_ + end - carried, data_ + end);
    }

private:
    // Emits pending literals in runs of a multiple of 4, at most 112 each, and returns the 0 to 3
    // left over for the next command to carry. With 118 waiting it writes runs of 112 and 4 and
    // returns 2.
    size_t FlushRuns(size_t pos)
    {
        size_t waiting = pos - start_;
        while (waiting >= 4) {
            const size_t run = std::min<size_t>(waiting & ~size_t{3}, 112);
            out_.push_back(static_cast<uint8_t>(0xE0 | ((run - 4) >> 2)));
            out_.insert(out_.end(), data_ + start_, data_ + start_ + run);
            start_ += run;
            waiting -= run;
        }
        return waiting;
    }
    const uint8_t* data_;
    std::vector<uint8_t>& out_;
    size_t start_ = 0;
};

}  // namespace

std::vector<uint8_t> GreedyUnboundedCompress(std::span<const uint8_t> input)
{
    const uint8_t* data = input.data();
    const size_t size = input.size();
    std::vector<uint8_t> out = {0x10, 0xFB, static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8),
                                static_cast<uint8_t>(size)};
    std::vector<int32_t> head(size_t{1} << kHashBits, -1);
    std::vector<int32_t> previous(size, -1);
    // Called only after the search at pos, so a position never meets itself at distance 0. The
    // last two positions have no three bytes to hash and are left out.
    auto insert = [&](size_t pos) {
        if (pos + 3 > size)
            return;
        int32_t& h = head[Hash3(data + pos)];
        previous[pos] = h;
        h = static_cast<int32_t>(pos);
    };
    Writer writer(data, out);
    size_t pos = 0;
    while (pos < size) {
        size_t bestLength = 0, bestDistance = 0;
        const size_t maxLength = std::min(kMaxLength, size - pos);
        if (maxLength >= 3) {
            for (int32_t c = head[Hash3(data + pos)]; c >= 0; c = previous[static_cast<size_t>(c)]) {
                const size_t distance = pos - static_cast<size_t>(c);
                // A chain runs from nearest to farthest, so the rest of it is out of reach too.
                if (distance > kWindow)
                    break;
                size_t length = 0;
                // The match may run past pos into the bytes being encoded: in a run of one value,
                // distance 1 matches up to maxLength.
                while (length < maxLength && data[static_cast<size_t>(c) + length] == data[pos + length])
                    ++length;
                if (length > bestLength && length >= MinLength(distance)) {
                    bestLength = length;
                    bestDistance = distance;
                    if (length == maxLength)
                        break;
                }
            }
        }
        if (bestLength != 0 && bestLength > CommandBytes(bestLength, bestDistance)) {
            writer.Copy(pos, bestLength, bestDistance);
            for (size_t i = 0; i < bestLength; ++i)
                insert(pos + i);
            pos += bestLength;
        } else {
            insert(pos);
            ++pos;
        }
    }
    writer.Finish(size);
    return out;
}
