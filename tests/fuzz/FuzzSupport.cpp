/*
 * Backs the fuzz targets with guarded memory and scratch files. A buffer is a private mapping
 * whose data ends flush against a protected last page. Scratch files share one per-process folder,
 * made on first request, and a failed write aborts the run.
 */
#include "FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

namespace fuzz {

GuardedBuffer::GuardedBuffer(size_t size) : size_(size)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up: with 4096-byte pages, size 5000 takes two data pages plus the guard, and data_
    // starts at offset 3192. Size 0 leaves only the guard page.
    const size_t dataPages = (size + page - 1) / page;
    mappingSize_ = (dataPages + 1) * page;
    mapping_ = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED)
        throw std::bad_alloc();
    auto* base = static_cast<uint8_t*>(mapping_);
    if (mprotect(base + dataPages * page, page, PROT_NONE) != 0) {
        // The destructor won't run after this throw, so unmap here.
        munmap(mapping_, mappingSize_);
        throw std::bad_alloc();
    }
    data_ = base + dataPages * page - size;
}

GuardedBuffer::GuardedBuffer(const uint8_t* bytes, size_t size) : GuardedBuffer(size)
{
    // Empty input may come with a null pointer, which memcpy must not get.
    if (size)
        std::memcpy(data_, bytes, size);
}

GuardedBuffer::~GuardedBuffer() { munmap(mapping_, mappingSize_); }

namespace {

struct Scratch {
    std::string path;
    Scratch()
    {
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path base =
            std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        path = (base / ("bigpatch-fuzz-" + std::to_string(getpid()))).string();
        // An aborted run skips the destructor, and its process id can recur.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        path += "/";
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::string& ScratchFolder()
{
    static Scratch scratch;
    return scratch.path;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* bytes, size_t size)
{
    const std::string path = ScratchFolder() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so late write errors show in the test below.
    out.close();
    if (!out)
        Fail(("cannot write " + path).c_str(), __FILE__, __LINE__);
    return path;
}

}  // namespace fuzz
