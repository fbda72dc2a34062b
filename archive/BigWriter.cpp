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
using bigwrite::PutBE32;
using bigwrite::PutLE32;

bool BigArchive::Write()
{
    return Attempt(lastError_, [this] {
        os::ReplacementFile out(path_);
        for (const BigEntry& entry : entries_)
            if (entry.data.size() != entry.size)
                throw std::logic_error("entry \"" + entry.name + "\" holds " +
                                       std::to_string(entry.data.size()) + " bytes, not its size " +
                                       std::to_string(entry.size));
        const uint32_t headerLength = bigwrite::CheckedHeaderLength(entries_, path_);
        headerLength_ = static_cast<int32_t>(headerLength);
        bigwrite::PutHeaderAndDirectory(out, entries_, headerLength);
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
