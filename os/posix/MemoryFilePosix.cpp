// os/MemoryFile.h on POSIX hosts: memfd_create, opened again by others
// through /proc/self/fd.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "os/FileError.h"
#include "os/MemoryFile.h"
#include "os/PathText.h"

namespace os {

// Holds data in an anonymous memory file that takes no disk space, and tells how much memory the
// system has left. The constructor opens the descriptor and derives a path from it, Write appends
// at its offset, and the destructor closes it.
MemoryFile::MemoryFile(const std::string& name) : name_(name)
{
    fd_ = memfd_create("bigpatch-download", MFD_CLOEXEC);
    if (fd_ < 0)
        throw FileError(name_, std::string("cannot hold it in memory: ") + std::strerror(errno));
    // Resolves through this process's own descriptor table, so it works only here and only while
    // fd_ stays open.
    path_ = PathFromHost("/proc/self/fd/" + std::to_string(fd_));
}

MemoryFile::~MemoryFile()
{
    if (fd_ >= 0)
        close(fd_);
}

void MemoryFile::Write(const void* data, size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A write may take less than asked: of 10 bytes with 4 taken, the next pass offers the
    // remaining 6.
    while (count > 0) {
        const ssize_t written = write(fd_, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw FileError(name_, std::string("cannot hold it in memory: ") + std::strerror(errno),
                            errno == ENOSPC || errno == ENOMEM ? FileErrorKind::DiskFull : FileErrorKind::Other);
        bytes += written;
        count -= static_cast<size_t>(written);
        size_ += static_cast<uint64_t>(written);
    }
}

uint64_t AvailableMemory()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string key;
        uint64_t kib = 0;
        // The kernel counts in KiB: "MemAvailable: 2048 kB" returns 2097152.
        if (fields >> key >> kib && key == "MemAvailable:")
            return kib * 1024;
    }
    // Zero also stands for an unreadable file or a missing entry.
    return 0;
}

}  // namespace os
