#pragma once
// Files, the only way the rest of the program touches the disk.
//
// A path has two parts. The host part is a folder or file the user or the
// system named (the game folder, a pack, an output file): it is used exactly
// as the system gave it, never mapped through a code page, never matched in
// another letter case, never split at a backslash on POSIX. The game-relative
// part (targets and names from a script or an archive) is ANSI text in
// Windows form, as the game and the pack spell it ("data\zdata_01.big"),
// appended to the host part exactly as stored.
//
// Both travel in one narrow string, so that the core joins and cuts paths
// as it always has. PathFromHost (os/PathText.h) writes a host path's names
// as marked runs of host text; what is outside the runs is ANSI. HostPath()
// turns such a path into what the system takes: POSIX, the host text's bytes
// and the ANSI names through the code page to UTF-8, backslashes as slashes
// and their letter case resolved against what exists, as Windows would match
// them; Windows, UTF-8 of the wide path, the ANSI names through the ANSI code
// page (MultiByteToWideChar(CP_ACP)), which os/win32 hands to the W
// functions (with "\\?\" in front where a path is long). A path without host
// text is ANSI throughout, as it always was. A failure names the path as the
// caller gave it; ShownText (os/PathText.h) shows it to the user.
//
// Who makes host text: the command line (cli/ FromHost) of every path it is
// given, the registry lookup of the game folder (os/Registry.h), nothing
// else; a pack's names never are. Marks that a pack's names carry all the
// same are taken for host text, but never for a step out of a folder or a
// separator (PathText.h SplitProgramPath refuses those).
//
// Every failure throws FileError with the path as given and the system's
// cause. Files are opened without sharing on Windows and never held open
// between operations.
//
// Symbolic links. The game folder may be reached through links (Wine's
// dosdevices\c: is one) and may hold them (an archive kept on another
// disk), so reads and the questions below follow them. What walks or
// removes never does: a listing does not descend a link, a removal removes
// the link itself. (On Windows a link is a reparse point that stands for
// another name: a symbolic link or a junction.)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/FileError.h"

namespace os {

// The path the host's file system understands (POSIX: its bytes; Windows:
// UTF-8). Throws FileError for an ANSI name the code page cannot convert.
std::string HostPath(const std::string& path);

// Every path a message or a --json report names, as the host writes it, so
// that a person or a script can open it: on POSIX as the system spells it
// (HostPath: slashes, each name's letter case as it stands on disk), on
// Windows with backslashes throughout. Given as host text (PathText.h
// HostText), so that the message's ShownText leaves it as it is; a path the
// system cannot spell is shown as ShownText shows it, with the host's
// separators.
std::string PathInMessage(const std::string& path);
// The same for a path relative to the game folder named without it
// ("data/fifa.fat" on POSIX, "data\fifa.fat" on Windows). An archive's
// entry names are no paths of the host and keep their backslashes.
std::string GamePathInMessage(const std::string& relative);

// Whether an entry is there, through links; FileExists holds for any
// entry, a folder or a pipe too, and reading is what refuses those.
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Whether the entry itself is a symbolic link, whatever it leads to, even
// to nothing; false when there is no such entry. A separator at the end
// asks about the entry, not about what it leads to.
bool IsSymbolicLink(const std::string& path);
// Whether `path` and `other` lead to one existing entry, however each names
// it: in another letter case, by the 8.3 short name Windows gives a long one
// ("BIGPAT~1"), through a link. False when either is missing.
bool SameEntry(const std::string& path, const std::string& other);

// The whole file's bytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// A file open for reading with positioned reads; closed by the destructor.
// Only a regular file opens: anything else (a pipe, a device) fails at once
// with the cause "cannot open: not a regular file", never waiting for
// whatever might be at a pipe's other end.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& Path() const { return path_; }
    uint64_t Size() const { return size_; }

    // Reads exactly `count` bytes at `offset`; a short read is an error.
    void ReadAt(uint64_t offset, void* buffer, size_t count) const;

private:
    std::string path_;
    intptr_t handle_;
    uint64_t size_;
};

// `count` random letters of one case, so that no two names made of them
// differ in case alone (Windows would take them for one), each from one
// random byte of which 5 bits count: a name nobody can foresee or will
// also take. A failure to get random bytes names `forPath`, "cannot create".
std::string RandomLetters(size_t count, const std::string& forPath);

// A new version of a file, written beside it under a temporary name and put
// in its place only by Commit(): flushed to disk, then renamed over the
// target in one step, then (POSIX) the folder flushed. Until Commit succeeds
// the old file stays exactly as it was; a ReplacementFile destroyed without a
// successful Commit removes its temporary. Folders are never created.
// The temporary's name is the target's with ".bptmp" and ten random letters
// added, so that nobody can foresee it, and it is made new: should the name
// be taken all the same (a link planted there), what holds it is never
// opened, and another name is tried.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    void Write(const void* data, size_t size);
    void Commit();

    const std::string& Path() const { return path_; }
    const std::string& TemporaryPath() const { return tempPath_; }

private:
    void FlushBuffer();
    void WriteAll(const uint8_t* data, size_t size);  // straight to the file

    static constexpr size_t kBufferSize = 1 << 16;
    std::string path_;
    std::string tempPath_;
    intptr_t handle_;
    std::vector<uint8_t> buffer_;
    bool committed_ = false;
};

// Creates or truncates the file and writes `size` bytes, atomically: a
// failure leaves any previous file as it was. No folder is created.
void WriteWholeFile(const void* data, size_t size, const std::string& path);

// Replaces `to` by `from` in one step (an existing `to` is overwritten).
void RenameFile(const std::string& from, const std::string& to);
// Removes a file, or a link itself (to a file, to a folder, to nothing);
// never what a link leads to.
void RemoveFile(const std::string& path);
// Makes `to` a second name of `from` where the file system allows it,
// otherwise a copy; `to` must not exist.
void LinkOrCopyFile(const std::string& from, const std::string& to);
// Makes `to` a second name of `from`; false (and nothing done) where the
// file system has no such links (FAT, another volume). `to` must not exist.
// Of a symbolic link, the link itself gets the second name (POSIX), so a
// game file kept elsewhere through a link is backed up as that link.
bool TryLinkFile(const std::string& from, const std::string& to);
// Makes `to` a file of its own with `from`'s bytes: a reflink where the file
// system offers one (blocks shared until either file is written), else a
// copy. Never a second name: a later write to `from` leaves `to` as it is.
// `to` must not exist.
void CloneOrCopyFile(const std::string& from, const std::string& to);
void CreateFolder(const std::string& path);           // one level; an existing folder is fine
void CreateFolders(const std::string& path);          // every missing level
// Flushes a folder's entries to disk (POSIX; nothing to do on Windows).
void FlushFolder(const std::string& path);
// The same for the folder that holds `path`; a failure names that folder,
// spelled as in `path`.
void FlushFolderHolding(const std::string& path);
// Removes an empty folder; a link is no folder (it fails on POSIX, and on
// Windows the link alone goes).
void RemoveFolder(const std::string& path);

// The error that creating or writing `path` meets for `kind` (NotFound: a
// missing folder; DiskFull), in the system's words, so that a failure
// foreseen by a check reads as the write itself would have reported it.
FileError WriteErrorFor(const std::string& path, FileErrorKind kind);

// Free bytes for the current user on the volume holding `path`.
uint64_t FreeSpace(const std::string& path);
// A file's size in bytes; a folder has none, nor a pipe or a device, and
// asking fails as opening it would.
uint64_t FileSize(const std::string& path);

// Every file under `folder`, as relative names with backslashes, in no
// particular order. A name the code page cannot spell fails the listing,
// naming the folder that holds it.
// `folder` itself is reached as named, through links; below it no link is
// ever descended. A link (to a file, a folder or nothing) is listed as a
// file of its own name, so a caller that must not meet one finds it with
// IsSymbolicLink, and removing what is listed removes the links themselves.
// So no link can lead the listing out of `folder` or round in a loop.
// Entries that are neither file, folder nor link (pipes, devices) are left
// out.
std::vector<std::string> ListFilesUnder(const std::string& folder);
// Everything under `folder`, as a walk that must not miss or follow
// anything: each entry with its name relative to `folder` (backslashes, in
// the code page; empty where the code page cannot spell it) and its host
// spelling for messages (with "/"), in no particular order. Folders are
// walked, never listed themselves; a link is a Link (never followed, so the
// walk cannot leave `folder`); pipes and devices are Other; a folder whose
// name cannot be spelled is listed as Unspellable and not walked.
enum class TreeEntryKind { File, Link, Other, Unspellable };
struct TreeEntry {
    std::string name;
    std::string shown;
    TreeEntryKind kind = TreeEntryKind::File;
};
std::vector<TreeEntry> WalkTree(const std::string& folder);
// The names directly in `folder`, files and folders, in no particular order;
// names the code page cannot spell are left out.
std::vector<std::string> ListFolder(const std::string& folder);

}  // namespace os
