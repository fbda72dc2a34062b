// Writing an archive back: laid out anew, offsets assigned in list order,
// then the ".bh" header file listing every entry's offset and size:
//
//   offset  width  order  field
//        0      4         "BINF"
//        4      4  LE     file length L = 16 + 8 N
//        8      4  BE     entry count N
//       12      4  BE     L again
//       16    8 N  BE     per entry: offset, size
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "archive/BigArchive.h"
#include "archive/BigWriteSupport.h"
#include "archive/ByteOrder.h"
#include "os/File.h"

using bigwrite::Attempt;
using bigwrite::kTrailer;
using bigwrite::PutBE32;
using bigwrite::PutLE32;

bool BigArchive::Write()
{
    return Attempt(lastError_, [this] {
        os::ReplacementFile out(path_);
        out.Write("BIGF", 4);

        uint64_t wideHeaderLength = 16 + 8;
        for (const BigEntry& entry : entries_) {
            if (entry.data.size() != entry.size)
                throw std::logic_error("entry \"" + entry.name + "\" holds " +
                                       std::to_string(entry.data.size()) + " bytes, not its size " +
                                       std::to_string(entry.size));
            wideHeaderLength += entry.name.size() + 9;
        }
        // Offsets are signed 32-bit and the total size unsigned 32-bit: an
        // archive beyond them would wrap and be written damaged.
        uint64_t wideDataSize = 0, lastOffset = wideHeaderLength;
        for (const BigEntry& entry : entries_) {
            lastOffset = wideHeaderLength + wideDataSize;
            wideDataSize += entry.size;
        }
        if (lastOffset > 0x7FFFFFFF || wideHeaderLength + wideDataSize > 0xFFFFFFFF)
            throw FileError(path_, "the archive would hold " +
                                       std::to_string(wideHeaderLength + wideDataSize) +
                                       " bytes, more than a BIG archive can address");
        const uint32_t headerLength = static_cast<uint32_t>(wideHeaderLength);
        const uint32_t dataSize = static_cast<uint32_t>(wideDataSize);
        PutLE32(out, headerLength + dataSize);
        PutBE32(out, static_cast<uint32_t>(entries_.size()));
        headerLength_ = static_cast<int32_t>(headerLength);
        PutBE32(out, headerLength);

        uint32_t running = headerLength;
        for (BigEntry& entry : entries_) {
            entry.offset = static_cast<int32_t>(running);
            PutBE32(out, running);
            PutBE32(out, entry.size);
            running += entry.size;
            out.Write(entry.name.data(), entry.name.size());
            out.Write("", 1);
        }
        out.Write(kTrailer, sizeof kTrailer);
        for (const BigEntry& entry : entries_)
            out.Write(entry.data.data(), entry.size);
        out.Commit();
    });
}

bool BigArchive::WriteHeaderFile()
{
    return Attempt(lastError_, [this] {
        os::ReplacementFile out(HeaderFilePath(path_));
        const uint32_t count = static_cast<uint32_t>(entries_.size());
        const uint32_t length = 16 + 8 * count;
        out.Write("BINF", 4);
        PutLE32(out, length);
        PutBE32(out, count);
        PutBE32(out, length);
        for (const BigEntry& entry : entries_) {
            PutBE32(out, static_cast<uint32_t>(entry.offset));
            PutBE32(out, entry.size);
        }
        out.Commit();
    });
}
