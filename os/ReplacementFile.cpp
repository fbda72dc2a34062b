// The part of ReplacementFile that is the same on every system: small writes
// (the fields of an archive's directory) gather in a buffer, large ones (an
// entry's bytes) go straight from the caller's memory.
#include "os/File.h"

namespace os {

void ReplacementFile::Write(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (buffer_.size() + size > kBufferSize) {
        FlushBuffer();
        if (size >= kBufferSize) {
            WriteAll(bytes, size);
            return;
        }
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

void ReplacementFile::FlushBuffer()
{
    if (buffer_.empty())
        return;
    WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void WriteWholeFile(const void* data, size_t size, const std::string& path)
{
    ReplacementFile file(path);
    file.Write(data, size);
    file.Commit();
}

}  // namespace os
