// The file operations of os/File.h that are the same on every system, over
// the calls of FileSystem.h. A failure names the path the caller passed for
// what the failing step concerns: the name a step makes, replaces or removes
// (a rename's or a link's `to`), the file a step reads, the level of a folder
// path that could not be made, the folder that could not be listed or
// flushed. It is spelled as the caller spells paths, never as the host does.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "os/CodePage.h"
#include "os/FaultInjection.h"
#include "os/File.h"
#include "os/FileSystem.h"
#include "os/PathText.h"

namespace os {
namespace {

// The folder holding `path`, spelled as in `path`: all of it up to its last
// separator, or "." for a bare name.
std::string FolderHolding(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? "." : path.substr(0, cut + 1);
}

// `name` inside `folder`, both as the caller spells paths.
std::string Inside(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/')
        return folder + name;
    return folder + "\\" + name;
}

std::vector<sys::FolderEntry> EntriesOf(const std::string& folder, const std::string& hostFolder)
{
    std::vector<sys::FolderEntry> entries;
    if (const sys::ErrorCode error = sys::ReadFolder(hostFolder, entries))
        throw sys::Failure(folder, "cannot list folder", error);
    return entries;
}

void ListFilesInto(const std::string& folder, const std::string& hostFolder, const std::string& prefix,
                   std::vector<std::string>& out)
{
    for (const sys::FolderEntry& entry : EntriesOf(folder, hostFolder)) {
        if (entry.type == sys::EntryType::Other)
            continue;
        std::string name;
        try {
            name = sys::NameFromHost(entry.hostName);
        } catch (const std::exception& e) {
            // Leaving the file out would lose it from whatever is made of the
            // listing; its name can be neither shown nor opened either.
            throw FileError(folder, std::string("cannot list folder: ") + e.what(), FileErrorKind::NotFound);
        }
        // Only a folder's own entries are walked: a link stays a name here,
        // whatever it leads to.
        if (entry.type == sys::EntryType::Folder)
            ListFilesInto(Inside(folder, name), sys::HostPathInside(hostFolder, entry.hostName),
                          prefix + name + "\\", out);
        else
            out.push_back(prefix + name);
    }
}

void WalkTreeInto(const std::string& folder, const std::string& hostFolder, const std::string& prefix,
                  const std::string& shownPrefix, bool spellable, std::vector<TreeEntry>& out)
{
    for (const sys::FolderEntry& entry : EntriesOf(folder, hostFolder)) {
        std::string name;
        bool spelled = spellable;
        if (spelled) {
            try {
                name = sys::NameFromHost(entry.hostName);
            } catch (const std::exception&) {
                spelled = false;
            }
        }
        TreeEntry found;
        found.name = spelled ? prefix + name : std::string();
        found.shown = shownPrefix + entry.hostName;
        switch (entry.type) {
        case sys::EntryType::Folder:
            if (!spelled) {
                found.kind = TreeEntryKind::Unspellable;
                out.push_back(std::move(found));
                continue;
            }
            WalkTreeInto(Inside(folder, name), sys::HostPathInside(hostFolder, entry.hostName), prefix + name + "\\",
                         found.shown + "/", true, out);
            continue;
        case sys::EntryType::Link: found.kind = TreeEntryKind::Link; break;
        case sys::EntryType::Other: found.kind = TreeEntryKind::Other; break;
        case sys::EntryType::File: found.kind = spelled ? TreeEntryKind::File : TreeEntryKind::Unspellable; break;
        }
        out.push_back(std::move(found));
    }
}

constexpr size_t kCopyChunk = 1 << 20;

}  // namespace

// A name the host cannot spell (bytes the code page leaves undefined) names
// no file here, as it names none on Windows; asking about it is no failure.
bool FileExists(const std::string& path)
{
    sys::EntryInfo info;
    try {
        return sys::QueryEntry(HostPath(path), info) == 0;
    } catch (const FileError&) {
        return false;
    }
}

bool FolderExists(const std::string& path)
{
    sys::EntryInfo info;
    try {
        return sys::QueryEntry(HostPath(path), info) == 0 && info.isFolder;
    } catch (const FileError&) {
        return false;
    }
}

bool IsSymbolicLink(const std::string& path)
{
    try {
        return sys::IsLink(HostPath(path));
    } catch (const FileError&) {
        return false;
    }
}

bool SameEntry(const std::string& path, const std::string& other)
{
    try {
        return sys::SameEntry(HostPath(path), HostPath(other));
    } catch (const FileError&) {
        return false;
    }
}

uint64_t FileSize(const std::string& path)
{
    sys::EntryInfo info;
    if (const sys::ErrorCode error = sys::QueryEntry(HostPath(path), info))
        throw sys::Failure(path, "cannot open", error);
    // As opening it would: a folder has no bytes to count, and what a pipe
    // or a device would give is no size of a file.
    if (info.isFolder)
        throw sys::Failure(path, "cannot open", sys::kIsFolder);
    if (!info.isFile)
        throw sys::Failure(path, "cannot open", sys::kNotRegularFile);
    return info.size;
}

void RenameFile(const std::string& from, const std::string& to)
{
    BeforeFileOp(FileOp::Rename, to);
    if (const sys::ErrorCode error = sys::Rename(HostPath(from), HostPath(to)))
        throw sys::Failure(to, "cannot replace", error);
}

void RemoveFile(const std::string& path)
{
    BeforeFileOp(FileOp::Remove, path);
    if (const sys::ErrorCode error = sys::RemoveFile(HostPath(path)))
        throw sys::Failure(path, "cannot remove", error);
}

bool TryLinkFile(const std::string& from, const std::string& to)
{
    BeforeFileOp(FileOp::Link, to);
    sys::ErrorCode error = 0;
    switch (sys::Link(HostPath(from), HostPath(to), error)) {
    case sys::LinkResult::Linked: return true;
    case sys::LinkResult::NoLinks: return false;
    case sys::LinkResult::Failed: break;
    }
    throw sys::Failure(to, "cannot link", error);
}

// The copy goes through a ReplacementFile, in pieces: it is whole and on disk
// before it has its name, and an archive need not fit in memory.
namespace {

void CopyWholeFile(const std::string& from, const std::string& to)
{
    InputFile source(from);
    ReplacementFile copy(to);
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(source.Size(), kCopyChunk)));
    for (uint64_t at = 0; at < source.Size();) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(source.Size() - at, chunk.size()));
        source.ReadAt(at, chunk.data(), count);
        copy.Write(chunk.data(), count);
        at += count;
    }
    copy.Commit();
}

}  // namespace

void LinkOrCopyFile(const std::string& from, const std::string& to)
{
    if (!TryLinkFile(from, to))
        CopyWholeFile(from, to);
}

void CloneOrCopyFile(const std::string& from, const std::string& to)
{
    BeforeFileOp(FileOp::Create, to);
    sys::ErrorCode error = 0;
    switch (sys::Clone(HostPath(from), HostPath(to), error)) {
    case sys::CloneResult::Cloned: return;
    case sys::CloneResult::NoClones: break;
    case sys::CloneResult::Failed: throw sys::Failure(to, "cannot copy", error);
    }
    CopyWholeFile(from, to);
}

void CreateFolder(const std::string& path)
{
    BeforeFileOp(FileOp::Create, path);
    if (const sys::ErrorCode error = sys::CreateFolder(HostPath(path)))
        throw sys::Failure(path, "cannot create folder", error);
}

void CreateFolders(const std::string& path)
{
    std::string level;
    for (const char c : path) {
        if ((c == '\\' || c == '/') && !level.empty() && !sys::IsDrive(level) && !FolderExists(level))
            CreateFolder(level);
        level += c;
    }
    if (!level.empty() && !FolderExists(level))
        CreateFolder(level);
}

void FlushFolder(const std::string& path)
{
    BeforeFileOp(FileOp::Flush, path);
    bool opened = false;
    if (const sys::ErrorCode error = sys::FlushFolder(HostPath(path), opened))
        throw sys::Failure(path, opened ? "cannot flush folder" : "cannot open folder", error);
}

void FlushFolderHolding(const std::string& path) { FlushFolder(FolderHolding(path)); }

void RemoveFolder(const std::string& path)
{
    BeforeFileOp(FileOp::Remove, path);
    if (const sys::ErrorCode error = sys::RemoveFolder(HostPath(path)))
        throw sys::Failure(path, "cannot remove folder", error);
}

FileError WriteErrorFor(const std::string& path, FileErrorKind kind)
{
    if (kind == FileErrorKind::DiskFull)
        return sys::Failure(path, "cannot write", sys::kDiskFull);
    return sys::Failure(path, "cannot create", sys::kPathNotFound);
}

// The volume is the one of the folder that holds (or will hold) `path`, so a
// file still to be made has its free space too.
uint64_t FreeSpace(const std::string& path)
{
    if (const std::optional<uint64_t> pretend = FreeSpaceOverride())
        return *pretend;
    uint64_t bytes = 0;
    if (const sys::ErrorCode error = sys::FreeSpace(HostPath(FolderHolding(path)), bytes))
        throw sys::Failure(path, "cannot query free space", error);
    return bytes;
}

std::vector<std::string> ListFilesUnder(const std::string& folder)
{
    std::vector<std::string> out;
    ListFilesInto(folder, HostPath(folder), "", out);
    return out;
}

std::vector<TreeEntry> WalkTree(const std::string& folder)
{
    std::vector<TreeEntry> out;
    WalkTreeInto(folder, HostPath(folder), "", "", true, out);
    return out;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    for (const sys::FolderEntry& entry : EntriesOf(folder, HostPath(folder))) {
        try {
            names.push_back(sys::NameFromHost(entry.hostName));
        } catch (const std::exception&) {
            // a name the code page cannot spell is none of ours
        }
    }
    return names;
}

namespace {

#ifdef _WIN32
constexpr char kHostSeparator = '\\', kOtherSeparator = '/';
#else
constexpr char kHostSeparator = '/', kOtherSeparator = '\\';
#endif

// Program text as UTF-8, the separators of its ANSI part (and on Windows
// of its host text too, where both are separators) as the host's.
std::string WithHostSeparators(const std::string& path)
{
    std::string shown;
    for (const TextRun& run : TextRuns(path)) {
        std::string text = run.text;
        if (!run.host) {
            try {
                text = AnsiToUtf8(run.text);
            } catch (const std::exception&) {
            }
        }
#ifndef _WIN32
        if (!run.host)
#endif
            std::replace(text.begin(), text.end(), kOtherSeparator, kHostSeparator);
        shown += text;
    }
    return shown;
}

}  // namespace

std::string PathInMessage(const std::string& path)
{
#ifndef _WIN32
    try {
        return HostText(HostPath(path));
    } catch (const std::exception&) {
    }
#endif
    return HostText(WithHostSeparators(path));
}

std::string GamePathInMessage(const std::string& relative) { return HostText(WithHostSeparators(relative)); }

}  // namespace os
