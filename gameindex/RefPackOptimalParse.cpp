// The best level: the cheapest stream, in bytes, for the repeats the match
// tree reports, found block by block by one pass forward over prices and
// one pass back over the choices.
//
// A copy's price is its command (2, 3 or 4 bytes by form); literals cost
// their bytes plus one command byte per run of 4 to 112 (a run's last 0..3
// ride on the next command). Since a run's price depends only on its
// length, the pass keeps two prices per position j:
//   atCopyEnd[j]  the cheapest way to reach j with a copy ending there
//                 (0 at the block start), and
//   atAny[j]      the cheapest way to reach j at all: atCopyEnd[i] plus a
//                 run of j - i literals, over every earlier i.
// Within a class, a copy of any length up to the longest repeat costs the
// same, so a position offers each later position of a range one price;
// short ranges are written out, long ones wait in a heap until they start
// and leave it once they have ended. For the repeats it is given, the
// result is the cheapest stream there is.

#include <algorithm>
#include <iterator>
#include <limits>

#include "gameindex/RefPackMatchTree.h"
#include "gameindex/RefPackParsers.h"

namespace refpack {
namespace {

// A block's prices take 32 bytes a position; the parse restarts at
// each block, which costs a few bytes a block at most.
constexpr size_t kBlock = size_t{1} << 18;
// Ranges up to this long are written out at once rather than queued.
constexpr uint32_t kWrittenOutRange = 32;

constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max() / 2;

// By distance class: command bytes, and the lengths the form can copy.
constexpr uint32_t kClassCommandBytes[kDistanceClasses] = {2, 3, 4};
constexpr uint32_t kClassMinLength[kDistanceClasses] = {3, 4, 5};
constexpr uint32_t kClassMaxLength[kDistanceClasses] = {kRefPackMaxShortLength, kRefPackMaxMediumLength,
                                                        kRefPackMaxLongLength};

// Copies from `start` of `distance` that end anywhere from `first` to
// `last` (block offsets), each for `price`.
struct CopyRange {
    uint32_t price;
    uint32_t first;
    uint32_t last;
    uint32_t start;
    uint32_t distance;
};

// Heap order: the cheapest on top; of equal prices the one starting
// earlier, so that the choice never depends on the heap's inner order.
struct CostlierRange {
    bool operator()(const CopyRange& a, const CopyRange& b) const
    {
        return a.price != b.price ? a.price > b.price : a.start > b.start;
    }
};

// A literal run's price beyond its bytes: one command byte per started
// group of 112 among its 4-aligned part.
constexpr uint32_t kRunCommandEvery = kRefPackMaxLiteralRun;
// Runs of 4 to 115 literals have one command byte; a run 112 longer has one
// more.
constexpr uint32_t kLongestOneCommandRun = kRefPackMaxLiteralRun + 3;

class BlockParse {
public:
    explicit BlockParse(size_t capacity)
        : atCopyEnd_(capacity + 1), copyStart_(capacity + 1), copyDistance_(capacity + 1), atAny_(capacity + 1),
          runStart_(capacity + 1), longRun_(capacity + 1), longRunStart_(capacity + 1), window_(capacity + 1)
    {
    }

    // Finds the cheapest parse of `length` bytes from `blockStart` and
    // writes it.
    void Run(size_t blockStart, size_t length, MatchTree& tree, uint32_t takeWhole, CommandWriter& writer)
    {
        Reset(length);
        size_t takenUpTo = 0;  // inside a repeat taken whole, positions only join the trees
        for (size_t j = 0;; ++j) {
            ArriveByCopy(j);
            ArriveByLiterals(j);
            if (j == length)
                break;
            const size_t pos = blockStart + j;
            const auto room = static_cast<uint32_t>(std::min(length - j, kRefPackMaxLongLength));
            if (j < takenUpTo) {
                tree.Add(pos, room, nullptr);
                continue;
            }
            ClassMatches found;
            tree.Add(pos, room, &found);
            const uint32_t reach = OfferCopies(j, found);
            if (reach >= takeWhole)
                takenUpTo = j + reach;
        }
        WriteChoices(blockStart, length, writer);
    }

private:
    void Reset(size_t length)
    {
        heap_.clear();
        for (auto& list : starting_)
            list.clear();
        std::fill(atCopyEnd_.begin(), atCopyEnd_.begin() + static_cast<std::ptrdiff_t>(length) + 1, kUnreached);
        atCopyEnd_[0] = 0;
        windowFront_ = windowBack_ = 0;
    }

    // atCopyEnd[j]: the written-out ranges are in already; queued ranges
    // that start here join the heap, ended ones leave its top.
    void ArriveByCopy(size_t j)
    {
        auto& starting = starting_[j % kStartingSlots];
        for (const CopyRange& range : starting) {
            heap_.push_back(range);
            std::push_heap(heap_.begin(), heap_.end(), CostlierRange());
        }
        starting.clear();
        while (!heap_.empty() && heap_.front().last < j) {
            std::pop_heap(heap_.begin(), heap_.end(), CostlierRange());
            heap_.pop_back();
        }
        if (!heap_.empty() && heap_.front().price < atCopyEnd_[j]) {
            atCopyEnd_[j] = heap_.front().price;
            copyStart_[j] = heap_.front().start;
            copyDistance_[j] = heap_.front().distance;
        }
    }

    // atAny[j] from a run of literals since some copy end i:
    //   1 to 3 literals (j - i <= 3) cost their bytes;
    //   4 to 115 cost their bytes and one command byte: the cheapest such i
    //   is the front of a window of copy ends ordered by atCopyEnd[i] - i;
    //   longer runs cost what the run 112 shorter costs, plus 113.
    void ArriveByLiterals(size_t j)
    {
        if (j >= 4) {
            const auto i = static_cast<uint32_t>(j - 4);
            const int64_t key = int64_t{atCopyEnd_[i]} - i;
            while (windowBack_ > windowFront_ &&
                   int64_t{atCopyEnd_[window_[windowBack_ - 1]]} - window_[windowBack_ - 1] >= key)
                --windowBack_;
            window_[windowBack_++] = i;
            while (window_[windowFront_] + kLongestOneCommandRun < j)
                ++windowFront_;
        }
        uint32_t best = atCopyEnd_[j];
        auto from = static_cast<uint32_t>(j);
        for (uint32_t run = 1; run <= 3 && run <= j; ++run)
            if (atCopyEnd_[j - run] + run < best) {
                best = atCopyEnd_[j - run] + run;
                from = static_cast<uint32_t>(j - run);
            }
        uint32_t longBest = kUnreached, longFrom = 0;
        if (windowBack_ > windowFront_) {
            const uint32_t i = window_[windowFront_];
            longBest = atCopyEnd_[i] + static_cast<uint32_t>(j - i) + 1;
            longFrom = i;
        }
        if (j >= kRunCommandEvery + 4 && longRun_[j - kRunCommandEvery] + kRunCommandEvery + 1 < longBest) {
            longBest = longRun_[j - kRunCommandEvery] + kRunCommandEvery + 1;
            longFrom = longRunStart_[j - kRunCommandEvery];
        }
        longRun_[j] = longBest;
        longRunStart_[j] = longFrom;
        if (longBest < best) {
            best = longBest;
            from = longFrom;
        }
        atAny_[j] = best;
        runStart_[j] = from;
    }

    // Offers the copies at j, one range per distance class. Returns the
    // longest.
    uint32_t OfferCopies(size_t j, const ClassMatches& found)
    {
        uint32_t reach = 0;
        for (int c = 0; c < kDistanceClasses; ++c) {
            const uint32_t usable = std::min(found.length[c], kClassMaxLength[c]);
            if (usable < kClassMinLength[c])
                continue;
            reach = std::max(reach, usable);
            const CopyRange range{atAny_[j] + kClassCommandBytes[c], static_cast<uint32_t>(j + kClassMinLength[c]),
                                  static_cast<uint32_t>(j + usable), static_cast<uint32_t>(j), found.distance[c]};
            if (usable <= kWrittenOutRange) {
                for (uint32_t end = range.first; end <= range.last; ++end)
                    if (range.price < atCopyEnd_[end]) {
                        atCopyEnd_[end] = range.price;
                        copyStart_[end] = range.start;
                        copyDistance_[end] = range.distance;
                    }
            } else {
                starting_[range.first % kStartingSlots].push_back(range);
            }
        }
        return reach;
    }

    // Back from the block's end over the choices, then the copies in order.
    void WriteChoices(size_t blockStart, size_t length, CommandWriter& writer)
    {
        copies_.clear();
        for (size_t j = length; j > 0;) {
            const uint32_t copyEnd = runStart_[j];
            if (copyEnd == 0)
                break;
            copies_.push_back(copyEnd);
            j = copyStart_[copyEnd];
        }
        for (auto it = copies_.rbegin(); it != copies_.rend(); ++it)
            writer.Copy(blockStart + copyStart_[*it], *it - copyStart_[*it], copyDistance_[*it]);
    }

    // Queued ranges start 3 to 5 positions after the position offering
    // them, so a few lists by start position suffice.
    static constexpr size_t kStartingSlots = 8;

    std::vector<uint32_t> atCopyEnd_, copyStart_, copyDistance_;
    std::vector<uint32_t> atAny_, runStart_;
    std::vector<uint32_t> longRun_, longRunStart_;  // the cheapest run of 4 or more literals ending at j, and its start
    std::vector<uint32_t> window_;
    size_t windowFront_ = 0, windowBack_ = 0;
    std::vector<CopyRange> heap_;
    std::vector<CopyRange> starting_[kStartingSlots];
    std::vector<uint32_t> copies_;  // copy ends, back to front
};

}  // namespace

std::vector<uint8_t> ParseOptimal(const uint8_t* data, size_t size, CommandWriter& writer, TreeReach reach)
{
    MatchTree tree(data, size, reach.depth, reach.takeWhole);
    BlockParse parse(std::min(kBlock, size));
    for (size_t blockStart = 0; blockStart < size; blockStart += kBlock)
        parse.Run(blockStart, std::min(kBlock, size - blockStart), tree, reach.takeWhole, writer);
    return writer.Finish(size);
}

}  // namespace refpack
