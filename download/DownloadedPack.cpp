// Which pack --pack names: the file, a folder's files.data, or a download's.
#include "download/DownloadedPack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "download/ArchivePack.h"
#include "os/File.h"
#include "os/PathText.h"
#include "packfile/InstallScript.h"

namespace {

// A pack file on disk, as it is.
class PackOnDisk : public DownloadedPack {
public:
    explicit PackOnDisk(std::string path) : path_(std::move(path)) {}
    const std::string& File() const override { return path_; }
    const std::string& Shown() const override { return path_; }

private:
    std::string path_;
};

std::string Inside(const std::string& folder, const std::string& name)
{
    const char last = folder.empty() ? '\\' : folder.back();
    return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}

// An extracted download keeps its own folders (Mod\files.data): that deep,
// no deeper, and never through a link, so that a folder such as a home
// folder given by mistake costs no long walk.
constexpr int kFolderSearchDepth = 3;

void FindPacksUnder(const std::string& folder, const std::string& relative, int depth,
                    std::vector<std::string>& found)
{
    for (const std::string& name : os::ListFolder(folder)) {
        const std::string path = Inside(folder, name);
        if (os::IsSymbolicLink(path))
            continue;
        if (os::FolderExists(path)) {
            if (depth > 1)
                FindPacksUnder(path, relative + name + "\\", depth - 1, found);
        } else if (IsPackEntryName(name) && os::FileExists(path)) {
            found.push_back(relative + name);
        }
    }
}

// A path as the player would type it again: the host's separators.
std::string Typed(const std::string& path)
{
    try {
        return os::HostPath(path);
    } catch (const FileError&) {
        return os::ShownText(path);
    }
}

std::unique_ptr<DownloadedPack> PackInFolder(const std::string& folder)
{
    const std::string direct = Inside(folder, kPackFileName);
    if (os::FileExists(direct))
        return std::make_unique<PackOnDisk>(direct);
    std::vector<std::string> found;
    FindPacksUnder(folder, "", kFolderSearchDepth, found);
    std::sort(found.begin(), found.end());
    if (found.size() == 1)
        return std::make_unique<PackOnDisk>(Inside(folder, found[0]));
    if (found.empty())
        return std::make_unique<PackOnDisk>(direct);  // the install says where it looked
    std::string message = Typed(folder) + " holds " + std::to_string(found.size()) + " packs:";
    for (const std::string& name : found)
        message += "\n  " + Typed(Inside(folder, name));
    message += "\npick one with --pack " + Typed(Inside(folder, found[0]));
    throw DownloadError(message);
}

}  // namespace

const char* DownloadKindOf(const std::string& path)
{
    struct Magic {
        const char* bytes;
        size_t size;
        const char* kind;
    };
    static const Magic kMagics[] = {
        {"PK\x03\x04", 4, "a zip archive"}, {"PK\x05\x06", 4, "a zip archive"},
        {"7z\xBC\xAF\x27\x1C", 6, "a 7-Zip archive"}, {"Rar!\x1A\x07", 6, "a RAR archive"},
    };
    uint8_t start[6] = {};
    try {
        const os::InputFile file(path);
        if (file.Size() < sizeof start)
            return nullptr;
        file.ReadAt(0, start, sizeof start);
    } catch (const FileError&) {
        return nullptr;  // the install says what is wrong with it
    }
    for (const Magic& m : kMagics)
        if (std::memcmp(start, m.bytes, m.size) == 0)
            return m.kind;
    return nullptr;
}

bool IsPackEntryName(const std::string& name)
{
    const size_t cut = name.find_last_of("\\/");
    const std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    if (base.size() != std::strlen(kPackFileName))
        return false;
    for (size_t i = 0; i < base.size(); ++i) {
        const char c = base[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kPackFileName[i])
            return false;
    }
    return true;
}

std::unique_ptr<DownloadedPack> OpenDownloadedPack(const std::string& path, const DownloadLimits& limits)
{
    if (os::FolderExists(path))
        return PackInFolder(path);
    if (os::FileExists(path)) {
        if (const char* kind = DownloadKindOf(path))
            return OpenPackInArchive(path, kind, {}, limits);
        return std::make_unique<PackOnDisk>(path);
    }
    // DOWNLOAD/PATH INSIDE: the longest leading part that is a file is the
    // download, when it is one.
    for (size_t cut = path.find_last_of("\\/"); cut != std::string::npos && cut > 0;
         cut = path.find_last_of("\\/", cut - 1)) {
        const std::string outer = path.substr(0, cut);
        if (os::FolderExists(outer))
            break;
        if (!os::FileExists(outer))
            continue;
        if (const char* kind = DownloadKindOf(outer)) {
            std::string inside = os::ShownText(path.substr(cut + 1));
            for (char& c : inside)
                c = c == '\\' ? '/' : c;
            return OpenPackInArchive(outer, kind, inside, limits);
        }
        break;
    }
    return std::make_unique<PackOnDisk>(path);
}
