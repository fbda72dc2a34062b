// Reading files, the same on every system over the calls of FileSystem.h:
// a short read is an error, and a whole-file read that the process could not
// hold is refused before anything is allocated.
#include <string>
#include <vector>

#include "os/File.h"
#include "os/FileSystem.h"

namespace os {

InputFile::InputFile(const std::string& path) : path_(path), handle_(sys::kNoHandle), size_(0)
{
    const std::string host = HostPath(path);
    intptr_t handle = sys::kNoHandle;
    if (const sys::ErrorCode error = sys::OpenToRead(host, handle))
        throw sys::Failure(path, "cannot open", error);
    uint64_t size = 0;
    if (const sys::ErrorCode error = sys::SizeOfOpenFile(handle, size)) {
        sys::Close(handle);
        throw sys::Failure(path, "cannot read", error);
    }
    handle_ = handle;
    size_ = size;
}

InputFile::~InputFile()
{
    if (handle_ != sys::kNoHandle)
        sys::Close(handle_);
}

void InputFile::ReadAt(uint64_t offset, void* buffer, size_t count) const
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        size_t got = 0;
        if (const sys::ErrorCode error = sys::ReadAt(handle_, offset, out, count, got))
            throw sys::Failure(path_, "cannot read", error);
        if (got == 0)
            throw FileError(path_, "unexpected end of file at byte " + std::to_string(offset),
                            FileErrorKind::IoError);
        out += got;
        offset += got;
        count -= got;
    }
}

size_t WholeFileBufferSize(const std::string& path, uint64_t size, uint64_t limit)
{
    if (size > limit)
        throw FileError(path, "cannot read: the file is too large (" + std::to_string(size) + " bytes)",
                        FileErrorKind::Other);
    return static_cast<size_t>(size);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    InputFile file(path);
    // A 32-bit process cannot hold a file of 2 GiB or more in one buffer.
    std::vector<uint8_t> bytes;
    bytes.resize(WholeFileBufferSize(path, file.Size(), bytes.max_size()));
    if (!bytes.empty())
        file.ReadAt(0, bytes.data(), bytes.size());
    return bytes;
}

std::vector<uint8_t> ReadNotice(const std::string& path, size_t limit)
{
    const std::string host = HostPath(path);
    intptr_t handle = sys::kNoHandle;
    if (const sys::ErrorCode error = sys::OpenNoticeToRead(host, handle))
        throw sys::Failure(path, "cannot open", error);
    // One byte past the limit tells a file too long from one just long enough.
    std::vector<uint8_t> bytes(limit + 1);
    size_t have = 0;
    sys::ErrorCode error = 0;
    while (have < bytes.size()) {
        size_t got = 0;
        if ((error = sys::ReadAt(handle, have, bytes.data() + have, bytes.size() - have, got)) != 0 || got == 0)
            break;
        have += got;
    }
    sys::Close(handle);
    if (error != 0)
        throw sys::Failure(path, "cannot read", error);
    if (have > limit)
        throw FileError(path, "cannot read: the file is longer than " + std::to_string(limit) + " bytes",
                        FileErrorKind::Other);
    bytes.resize(have);
    return bytes;
}

}  // namespace os
