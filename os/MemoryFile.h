#pragma once
// A file that lives in memory alone (POSIX hosts: an anonymous memfd), with
// a path by which os/File.h opens it as any other file for as long as the
// object lives: what a download unpacks is read this way, and nothing of it
// reaches a disk. The Windows programs have no use for it and lack it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

class MemoryFile {
public:
    // `name` is for the system's own listings only. Fails (FileError naming
    // `name`) where the system gives no such file.
    explicit MemoryFile(const std::string& name);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Appends; a failure (out of memory) names `name`.
    void Write(const void* data, size_t count);
    uint64_t Size() const { return size_; }
    // The path that opens it, in this program's form (os/PathText.h).
    const std::string& Path() const { return path_; }

private:
    std::string name_;
    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// The bytes of memory the system could give now without swapping (Linux:
// MemAvailable); 0 when it does not say.
uint64_t AvailableMemory();

}  // namespace os
