#include "install/FileSwap.h"

#include "os/File.h"

void SwapFileIn(const std::string& target, bool existed, const std::string& backup, const std::string& staged,
                SwapProgress& progress)
{
    if (existed) {
        if (!staged.empty() && os::TryLinkFile(target, backup)) {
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
    os::RenameFile(staged, target);
    progress = SwapProgress::InPlace;
    os::FlushFolderHolding(target);
}

void PutFileBack(const std::string& target, bool existed, const std::string& backup, SwapProgress& progress)
{
    if (progress == SwapProgress::Untouched || progress == SwapProgress::Linked)
        return;  // the old file never left its place
    if (existed)
        os::RenameFile(backup, target);
    else
        os::RemoveFile(target);
    os::FlushFolderHolding(target);
    progress = SwapProgress::Untouched;
}
