#include "history/KeptFile.h"

#include <algorithm>
#include <memory>

#include "history/BackupLayout.h"
#include "history/KeptCopy.h"
#include "install/GamePath.h"
#include "os/File.h"
#include "os/NameCompare.h"

namespace {

// The kept copy of a replaced file under the install's folder: a whole
// copy under old\, or a delta of an archive (KeptCopy.h), whose old bytes
// are rebuilt from it by ProduceKeptFile.
class KeptCopyFile : public KeptFile {
public:
    KeptCopyFile(std::string folder, const JournalFile& file,
                 std::shared_ptr<const std::vector<std::string>> regularFiles)
        : folder_(std::move(folder)), file_(file), regularFiles_(std::move(regularFiles))
    {
    }

    std::string Path() const override { return folder_ + file_.backup; }

    // A game file that was itself a link is kept as that link.
    bool Present() const override { return os::FileExists(Path()) || os::IsSymbolicLink(Path()); }

    std::string Fault() const override { return KeptCopyFault(folder_, file_, *regularFiles_); }

    std::string ReadablePath() override { return Path(); }

    void MoveTo(const std::string& target) override { os::RenameFile(Path(), target); }

    void CopyTo(const std::string& target) override { os::LinkOrCopyFile(Path(), target); }

    uint64_t StoredBytes() const override
    {
        try {
            return os::FileSize(Path());
        } catch (const FileError&) {
            return 0;
        }
    }

private:
    std::string folder_;
    JournalFile file_;
    std::shared_ptr<const std::vector<std::string>> regularFiles_;  // the folder's, shared by its kept files
};

}  // namespace

KeptFiles::KeptFiles(const std::string& installFolder, const Journal& journal) : folder_(installFolder)
{
    RefuseLinksIn(folder_, journal);
    regularFiles_ = std::make_shared<const std::vector<std::string>>(
        os::FolderExists(folder_) ? os::ListFilesUnder(folder_) : std::vector<std::string>{});
}

std::unique_ptr<KeptFile> KeptFiles::Of(const JournalFile& file) const
{
    if (!file.existed || file.backup.empty())
        return nullptr;
    return std::make_unique<KeptCopyFile>(folder_, file, regularFiles_);
}

uint64_t KeptFiles::StoredBytes() const
{
    uint64_t bytes = 0;
    for (const std::string& name : *regularFiles_)
        try {
            if (name == kJournalFileName)
                continue;  // the record, which stays
            bytes += os::FileSize(folder_ + name);
        } catch (const FileError&) {
        }
    return bytes;
}
