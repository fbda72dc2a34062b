#include "install/FileSwap.h"

#include "os/File.h"

void SwapFileIn(const std::string& target, bool existed, const std::string& backup, const std::string& staged,
                SwapProgress& progress, const std::string& arrivesAs)
{
    const std::string& arrival = arrivesAs.empty() ? target : arrivesAs;
    if (existed) {
        if (!staged.empty() && arrivesAs.empty() && os::TryLinkFile(target, backup)) {
            progress = SwapProgress::Linked;
        } else {
            os::RenameFile(target, backup);
            progress = SwapProgress::Moved;
            os::FlushFolderHolding(target);
        }
        os::FlushFolderHolding(backup);
    }
    if (staged.empty())
        return;
    os::RenameFile(staged, arrival);
    progress = SwapProgress::InPlace;
    os::FlushFolderHolding(arrival);
}

void PutFileBack(const std::string& target, bool existed, const std::string& backup, SwapProgress& progress,
                 const std::string& arrivesAs)
{
    if (progress == SwapProgress::Untouched || progress == SwapProgress::Linked)
        return;  // the old file never left its place
    if (!arrivesAs.empty() && progress == SwapProgress::InPlace) {
        // The new file goes under the name it came in by, before the old
        // one comes back under its own.
        os::RemoveFile(arrivesAs);
        os::FlushFolderHolding(arrivesAs);
        progress = existed ? SwapProgress::Moved : SwapProgress::Untouched;
        if (!existed)
            return;
    }
    if (existed)
        os::RenameFile(backup, target);
    else
        os::RemoveFile(target);
    os::FlushFolderHolding(target);
    progress = SwapProgress::Untouched;
}
