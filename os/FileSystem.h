#pragma once
// The system calls under os/File.h, one short list per system
// (os/posix/FilePosix.cpp, os/win32/FileWin32.cpp). Everything else about
// files is written once, in os/File.cpp, os/InputFile.cpp and
// os/ReplacementFile.cpp: which path a failure names, the words for what was
// being done, the fault injector's hooks and the checks before a read.
// Only os/ includes this.
//
// Paths here are host paths (HostPath's result: the bytes on POSIX, UTF-8
// on Windows, where the calls convert them to UTF-16). Each call returns the
// system's error code (errno, GetLastError()), 0 when it worked; Failure
// turns a code into the FileError the caller sees.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/FileError.h"

namespace os::sys {

using ErrorCode = unsigned long;

// The failure of `doing` ("cannot open") on `path`, the caller's path, with
// the kind and the system's words for `error`. The one place where a system
// code is translated.
FileError Failure(const std::string& path, const char* doing, ErrorCode error);

// The codes the system gives when the disk is full, when a folder on the way
// is missing, and when a folder is opened as a file.
extern const ErrorCode kDiskFull;
extern const ErrorCode kPathNotFound;
extern const ErrorCode kIsFolder;
// Ours, for an entry that is neither file nor folder (a pipe, a device, a
// socket): reading one could wait forever or read what no game file holds.
// Failure words it "not a regular file".
extern const ErrorCode kNotRegularFile;

constexpr intptr_t kNoHandle = -1;

// Entries, links followed. A missing entry is an error.
struct EntryInfo {
    bool isFolder = false;
    bool isFile = false;  // a regular file: neither folder nor pipe nor device
    uint64_t size = 0;
};
ErrorCode QueryEntry(const std::string& host, EntryInfo& info);
// Whether the entry itself is a symbolic link (on Windows a reparse point
// standing for another name: a symbolic link or a junction); false for a
// missing entry. A trailing separator does not make it look at the target.
bool IsLink(const std::string& host);
// Whether both name one existing entry, links followed (POSIX: one device
// and inode; Windows: one volume and file index), whatever names they take
// it by: another letter case, an 8.3 short name, a link. False when either
// is missing.
bool SameEntry(const std::string& hostA, const std::string& hostB);

// Open files. A folder cannot be opened to read (kIsFolder or the system's
// own refusal), nor can anything but a regular file (kNotRegularFile); the
// open never waits for a pipe's other end.
ErrorCode OpenToRead(const std::string& host, intptr_t& handle);
ErrorCode SizeOfOpenFile(intptr_t handle, uint64_t& size);
// The same for a notice another process keeps beside its work (a lock's
// holder record): the entry itself, never what a link leads to (a link is
// refused as kNotRegularFile), and on Windows with every sharing allowed, so
// that its writer is never kept from replacing or removing it.
ErrorCode OpenNoticeToRead(const std::string& host, intptr_t& handle);
// Up to `count` bytes at `offset`; `got` is 0 at the end of the file.
ErrorCode ReadAt(intptr_t handle, uint64_t offset, void* buffer, size_t count, size_t& got);
// Creates a new file; an entry of that name, even a link, is never opened
// but fails the call with an error for which NameTaken holds.
ErrorCode CreateNewToWrite(const std::string& host, intptr_t& handle);
bool NameTaken(ErrorCode error);
// Up to `count` bytes at the current position.
ErrorCode Write(intptr_t handle, const void* data, size_t count, size_t& put);
ErrorCode FlushFile(intptr_t handle);
ErrorCode Close(intptr_t handle);

// Names. Windows retries the calls that another program's open handle can
// fail for a moment (see FileWin32.cpp).
ErrorCode Rename(const std::string& from, const std::string& to);  // replaces `to`
// Removes the entry itself: a link goes, never what it leads to (on
// Windows a link to a folder too).
ErrorCode RemoveFile(const std::string& host);
enum class LinkResult { Linked, NoLinks, Failed };  // NoLinks: the disk has none, nothing done
LinkResult Link(const std::string& from, const std::string& to, ErrorCode& error);
// A new file `to` sharing `from`'s blocks until either is written (a
// reflink: Btrfs, XFS, ...), flushed. NoClones: the file system offers none,
// nothing done. `to` must not exist.
enum class CloneResult { Cloned, NoClones, Failed };
CloneResult Clone(const std::string& from, const std::string& to, ErrorCode& error);

// Folders.
ErrorCode CreateFolder(const std::string& host);  // an existing one is no error
ErrorCode RemoveFolder(const std::string& host);   // an empty one; a link fails or goes itself
// Flushes the folder's entries to disk where the system needs that (nothing
// on Windows); `opened` tells whether the failure came after opening it.
ErrorCode FlushFolder(const std::string& host, bool& opened);
// A level of a path (the caller's, not the host's) that is a drive ("C:"),
// which is never created.
bool IsDrive(const std::string& level);
ErrorCode FreeSpace(const std::string& hostFolder, uint64_t& bytes);

// The entries of a folder but "." and "..", named as the host spells them.
// Each entry's type is its own: a link is a Link whatever it leads to (or
// fails to lead to), so that nothing looks through it.
enum class EntryType { File, Folder, Link, Other };
struct FolderEntry {
    std::string hostName;
    EntryType type;
};
ErrorCode ReadFolder(const std::string& hostFolder, std::vector<FolderEntry>& entries);
// An entry's host path from its folder's and its name, as the host joins them.
std::string HostPathInside(const std::string& hostFolder, const std::string& hostName);
// A host name in the program's code page; throws std::runtime_error for a
// name the code page cannot spell.
std::string NameFromHost(const std::string& hostName);

// `count` bytes no one can foresee, from the system's own source of them.
ErrorCode RandomBytes(void* buffer, size_t count);

}  // namespace os::sys

namespace os {

// The size of the buffer a whole file of `size` bytes needs, or FileError
// naming `path` when that is more than `limit` (what the process can hold):
// a read must refuse such a file rather than read part of it as if it were all.
size_t WholeFileBufferSize(const std::string& path, uint64_t size, uint64_t limit);

}  // namespace os
