#pragma once
// What every fuzz target shares: input bytes placed right before an
// unreadable page (so a one-byte overread faults at once, even in a build
// without AddressSanitizer), a private scratch folder on a memory file
// system for readers that take paths, and a reader that takes the target's
// parameters off the front of its input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzz {

// `size` bytes whose last one is followed by a page that cannot be read or
// written. Owns its mapping.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size);
    GuardedBuffer(const uint8_t* bytes, size_t size);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    uint8_t* Data() { return data_; }
    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    void* mapping_ = nullptr;
    size_t mappingSize_ = 0;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// A folder of this process's own, created on first use (under /dev/shm when
// there is one) and removed when the process ends. Ends in a slash.
const std::string& ScratchFolder();

// Writes the bytes to ScratchFolder() + name, replacing any earlier file.
std::string WriteScratchFile(const std::string& name, const uint8_t* bytes, size_t size);

// Takes the target's parameters off the front of the input; what is left is
// the payload. Missing bytes read as zero, so every input is usable.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte()
    {
        if (pos_ >= size_)
            return 0;
        return data_[pos_++];
    }
    uint32_t Number(int bytes)  // little-endian
    {
        uint32_t value = 0;
        for (int k = 0; k < bytes; ++k)
            value |= static_cast<uint32_t>(Byte()) << (8 * k);
        return value;
    }
    // Up to `count` bytes, fewer when the input ends first.
    std::vector<uint8_t> Take(size_t count)
    {
        const size_t n = count < Left() ? count : Left();
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return out;
    }
    std::vector<uint8_t> Rest() { return Take(Left()); }
    size_t Left() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A broken promise of the reader under test: printed, then the process
// aborts, which the fuzzer and the replay both report as a finding.
[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) \
            ::fuzz::Fail(#condition, __FILE__, __LINE__); \
    } while (0)
