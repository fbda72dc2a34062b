#include "archive/BigDirectory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/ByteOrder.h"
#include "os/File.h"

namespace {

constexpr uint64_t kFixedHeaderSize = 16;  // magic, total size, count, header length
constexpr uint64_t kSmallestDirectoryEntry = 9;  // offset, size, the name's 0 byte

std::string Hex32(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// Reads the directory region through a window of the file, so a directory of
// any length costs a few large reads and no more memory than it holds.
class DirectoryReader {
public:
    explicit DirectoryReader(const os::InputFile& file) : file_(file) {}

    bool AtEnd() const { return position_ >= file_.Size(); }
    uint64_t Position() const { return position_; }
    void Seek(uint64_t position) { position_ = position; }

    // False when the file ends first.
    bool Read(void* out, size_t count)
    {
        auto* bytes = static_cast<uint8_t*>(out);
        while (count > 0) {
            if (!Fill())
                return false;
            const size_t available = static_cast<size_t>(windowStart_ + window_.size() - position_);
            const size_t take = std::min(available, count);
            std::memcpy(bytes, window_.data() + (position_ - windowStart_), take);
            bytes += take;
            count -= take;
            position_ += take;
        }
        return true;
    }

    // The name up to its 0 byte; false when the file ends first.
    bool ReadName(std::string& name)
    {
        name.clear();
        for (;;) {
            if (!Fill())
                return false;
            const uint8_t* start = window_.data() + (position_ - windowStart_);
            const size_t available = static_cast<size_t>(windowStart_ + window_.size() - position_);
            const void* zero = std::memchr(start, 0, available);
            const size_t take = zero ? static_cast<const uint8_t*>(zero) - start : available;
            name.append(reinterpret_cast<const char*>(start), take);
            position_ += take;
            if (zero) {
                ++position_;
                return true;
            }
        }
    }

private:
    bool Fill()
    {
        if (position_ >= windowStart_ && position_ < windowStart_ + window_.size())
            return true;
        if (position_ >= file_.Size())
            return false;
        const uint64_t length = std::min<uint64_t>(kWindow, file_.Size() - position_);
        window_.resize(static_cast<size_t>(length));
        file_.ReadAt(position_, window_.data(), window_.size());
        windowStart_ = position_;
        return true;
    }

    static constexpr uint64_t kWindow = 1 << 16;
    const os::InputFile& file_;
    std::vector<uint8_t> window_;
    uint64_t windowStart_ = 0;
    uint64_t position_ = 0;
};

}  // namespace

BigDirectory ReadBigDirectory(const os::InputFile& file)
{
    const std::string& path = file.Path();
    const auto damaged = [&](const std::string& what) {
        return FormatError(path, "damaged BIG archive: " + what);
    };

    BigDirectory directory;
    directory.fileSize = file.Size();
    DirectoryReader reader(file);

    uint8_t header[kFixedHeaderSize];
    if (directory.fileSize < 4)
        throw FormatError(path, "Bad ID");
    reader.Read(header, 4);
    if (std::memcmp(header, "BIGF", 4) != 0)
        throw FormatError(path, "Bad ID");
    if (!reader.Read(header + 4, kFixedHeaderSize - 4))
        throw damaged("the file ends inside the header (" + std::to_string(directory.fileSize) +
                      " bytes, 16 needed)");

    const uint32_t count = LoadBE32(header + 8);
    directory.headerLength = static_cast<int32_t>(LoadBE32(header + 12));
    // A negative count would read as an empty archive, and writing that back
    // would drop every entry the file holds.
    if (count & 0x80000000u)
        throw damaged("the entry count " + Hex32(count) + " is negative");
    if (count > (directory.fileSize - kFixedHeaderSize) / kSmallestDirectoryEntry)
        throw damaged("the file is too short for its " + std::to_string(count) + " entries");

    directory.entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        BigDirectoryEntry& entry = directory.entries[i];
        uint8_t fields[8];
        if (!reader.Read(fields, sizeof fields) || !reader.ReadName(entry.name))
            throw damaged("the file ends inside the directory, in entry " + std::to_string(i));
        entry.offset = static_cast<int32_t>(LoadBE32(fields));
        entry.size = LoadBE32(fields + 4);
        if (entry.offset < 0)
            throw damaged("entry " + std::to_string(i) + " (\"" + entry.name + "\") has the offset " +
                          Hex32(static_cast<uint32_t>(entry.offset)) + ", past 2 GiB");
        if (uint64_t(entry.offset) + entry.size > directory.fileSize)
            throw damaged("entry " + std::to_string(i) + " (\"" + entry.name + "\") at offset " +
                          std::to_string(entry.offset) + " with " + std::to_string(entry.size) +
                          " bytes reaches past the end of the file (" +
                          std::to_string(directory.fileSize) + " bytes)");
    }
    return directory;
}

BigDirectory ReadBigDirectory(const std::string& path)
{
    os::InputFile file(path);
    return ReadBigDirectory(file);
}
