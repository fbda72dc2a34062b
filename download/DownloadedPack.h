#pragma once
// A pack as a player names it after downloading it: files.data itself, the
// folder it was extracted into, or the download itself (a zip, 7-Zip or RAR
// archive), from which the Linux tool reads files.data into memory without
// unpacking anything to disk (download/libarchive/). Every command that takes
// a pack (install, plan, pack show, pack check) opens it here, and the rest
// of the program reads File() as the pack file it always reads.
//
// A folder or download holding several files.data lists them and is refused:
// the player picks one by its path, into the download as into a folder
// (--pack mod.zip/Kits/files.data).

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// Refused: what() is the whole message, as the player reads it (UTF-8),
// naming the download and the cause.
class DownloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How much of a download may be unpacked into memory: a small entry may
// declare, or inflate to, any size (a "zip bomb").
struct DownloadLimits {
    // No pack read out of a download may be larger. A BIG archive's offsets
    // reach 4 GiB; a pack of more than 2 GiB is read from a folder.
    uint64_t maxPackSize = uint64_t{2} << 30;
    // The memory it may take; 0: what the system has available now.
    uint64_t memory = 0;
};

class DownloadedPack {
public:
    virtual ~DownloadedPack() = default;
    // The pack file the program reads, a path as os/File.h takes it; it is
    // there as long as this object lives.
    virtual const std::string& File() const = 0;
    // How the player knows the pack, in the program's text: the path given,
    // or DOWNLOAD/PATH INSIDE for one read out of a download. The install's
    // journal records this.
    virtual const std::string& Shown() const = 0;
};

// The pack `path` names (a path as os/File.h takes it): a folder's
// files.data (or the one files.data of its subfolders), a download's one
// files.data (or the one of DOWNLOAD/PATH INSIDE), else `path` itself, which
// need not exist (the install says what is wrong with it). Throws
// DownloadError for a download or folder it cannot take, FileError where
// the system fails.
std::unique_ptr<DownloadedPack> OpenDownloadedPack(const std::string& path, const DownloadLimits& limits = {});

// What a file's first bytes say it is, for a message ("a zip archive"), or
// null when it is no download this program knows.
const char* DownloadKindOf(const std::string& path);
