// Writing an archive back: laid out anew (BigLayout.h), offsets assigned in
// list order, then the ".bh" header file listing every entry's offset and
// size.
#include "archive/BigArchive.h"
#include "archive/BigWriteSupport.h"
#include "os/File.h"

bool BigArchive::Write()
{
    return bigwrite::Attempt(lastError_, path_, [this] {
        os::ReplacementFile out(path_);
        for (const BigEntry& entry : entries_)
            bigwrite::CheckHeldBytes(entry.name, entry.data.size(), entry.size);
        const uint32_t headerLength = bigwrite::CheckedHeaderLength(entries_, path_);
        headerLength_ = static_cast<int32_t>(headerLength);
        bigwrite::PutHeaderAndDirectory(out, magic_, entries_, headerLength);
        for (const BigEntry& entry : entries_)
            out.Write(entry.data.data(), entry.size);
        out.Commit();
    });
}

bool BigArchive::WriteHeaderFile()
{
    return bigwrite::WriteHeaderFile(path_, entries_, lastError_);
}
