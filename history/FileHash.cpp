/*
 * Turns bytes into a text of hash and size, and checks a pack against such a text. Add feeds whole
 * 32-byte blocks to four lanes and holds the remainder for the next piece; Text folds lanes,
 * remainder and size together without changing them, so more bytes may follow. HashFile streams a
 * file through the same hasher, which PackHashMatcher uses for recorded texts that are not in the
 * PackHash form.
 */
#include "history/FileHash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "os/File.h"
#include "packfile/PackHash.h"

namespace {

uint64_t Load(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}

uint64_t Mix(uint64_t x)
{
    x *= 0x9E3779B97F4A7C15ull;
    return (x << 31 | x >> 33) * 0xC2B2AE3D27D4EB4Full;
}

}  // namespace

void ContentHasher::AddBlocks(const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; i += 32)
        for (int lane = 0; lane < 4; ++lane)
            lanes_[lane] = Mix(lanes_[lane] ^ Load(bytes + i + 8 * lane));
}

void ContentHasher::Add(const uint8_t* bytes, size_t count)
{
    size_ += count;
    // With 8 bytes pending, a piece of 30 gives 24 to complete the block and leaves 6 pending; a
    // piece of 10 only brings pending to 18 and returns.
    if (pendingCount_ > 0) {
        const size_t take = std::min(count, sizeof pending_ - pendingCount_);
        std::memcpy(pending_ + pendingCount_, bytes, take);
        pendingCount_ += take;
        bytes += take;
        count -= take;
        if (pendingCount_ < sizeof pending_)
            return;
        AddBlocks(pending_, sizeof pending_);
        pendingCount_ = 0;
    }
    const size_t whole = count / 32 * 32;
    AddBlocks(bytes, whole);
    std::memcpy(pending_, bytes + whole, count - whole);
    pendingCount_ = count - whole;
}

std::string ContentHasher::Text() const
{
    // The bytes after the last whole block, one at a time into the first lane.
    uint64_t first = lanes_[0];
    // The 0x100 bit makes even a zero byte change the value before it is mixed.
    for (size_t i = 0; i < pendingCount_; ++i)
        first = Mix(first ^ (0x100u | pending_[i]));
    uint64_t hash = size_;
    hash = Mix(hash ^ first);
    for (int lane = 1; lane < 4; ++lane)
        hash = Mix(hash ^ lanes_[lane]);
    hash ^= hash >> 32;
    char text[48];
    std::snprintf(text, sizeof text, "%016llx-%llu", static_cast<unsigned long long>(hash),
                  static_cast<unsigned long long>(size_));
    return text;
}

std::string HashFile(const std::string& path)
{
    const os::InputFile file(path);
    ContentHasher hasher;
    std::vector<uint8_t> buffer(1 << 20);
    for (uint64_t at = 0; at < file.Size();) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(buffer.size(), file.Size() - at));
        file.ReadAt(at, buffer.data(), count);
        hasher.Add(buffer.data(), count);
        at += count;
    }
    return hasher.Text();
}

bool PackHashMatcher::Matches(const std::string& recorded)
{
    if (recorded.empty())
        return false;
    // An empty cache string means that form is not computed yet; the form of `recorded` picks
    // which one is filled and compared.
    std::string& mine = IsPackHash(recorded) ? sha256_ : older_;
    if (mine.empty())
        mine = IsPackHash(recorded) ? PackHash(path_) : HashFile(path_);
    return mine == recorded;
}
