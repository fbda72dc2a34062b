#pragma once
// The content hash the journals record of every file an install writes or
// keeps ("0123456789abcdef-SIZE": 64 bits in hex, then the byte count), to
// tell a changed file from the one recorded. A 64-bit hash over 32-byte
// blocks in four independent lanes, so that it runs near the speed of
// reading: it guards against accidents, not attacks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// The hash of bytes given in pieces of any size, in order; the same text as
// HashFile gives for a file of those bytes.
class ContentHasher {
public:
    void Add(const uint8_t* bytes, size_t count);
    // The bytes so far, as the journal writes it.
    std::string Text() const;
    uint64_t Size() const { return size_; }

private:
    void AddBlocks(const uint8_t* bytes, size_t count);  // a multiple of 32

    uint64_t lanes_[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                          0x082EFA98EC4E6C89ull};
    uint8_t pending_[32] = {};  // a block begun, not yet whole
    size_t pendingCount_ = 0;
    uint64_t size_ = 0;
};

// A file's content hash. Throws FileError when it cannot be read.
std::string HashFile(const std::string& path);

// Whether a pack file is the one a journal's packHash names, whichever of
// the two forms the journal wrote: the pack's SHA-256 (packfile/PackHash.h)
// or, in journals from before it, HashFile's. Each form is computed once,
// when first asked.
class PackHashMatcher {
public:
    explicit PackHashMatcher(std::string packPath) : path_(std::move(packPath)) {}
    // Throws FileError when the pack cannot be read; false for an empty
    // `recorded` (no hash was recorded).
    bool Matches(const std::string& recorded);

private:
    std::string path_;
    std::string sha256_, older_;
};
