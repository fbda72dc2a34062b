#pragma once
// A BIG archive held whole in memory: opened (directory and every entry's
// bytes), changed there, written back whole with its ".bh" header file. The
// layout of both files is in BigLayout.h.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/BigDirectory.h"
#include "archive/EntryLookup.h"
#include "os/FileError.h"

struct BigEntry {
    std::string name;
    int32_t offset = 0;   // where the bytes lie in the file, as last read or written
    uint32_t size = 0;
    std::vector<uint8_t> data;  // exactly `size` bytes
};

class BigArchive {
public:
    // Reads the whole archive or throws FileError (FormatError for a damaged
    // file; its text is "Bad ID" for a wrong magic). The file is validated
    // before anything is allocated for it: a file that ends early anywhere,
    // or a negative entry count, is refused, never partly read.
    static BigArchive Open(const std::string& path);

    BigArchive(BigArchive&&) = default;
    BigArchive& operator=(BigArchive&&) = default;
    BigArchive(const BigArchive&) = delete;
    BigArchive& operator=(const BigArchive&) = delete;

    // An empty archive that will be written to `path`, with the magic "BIGF".
    explicit BigArchive(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    // The magic Open read, which Write writes back.
    BigMagic Magic() const { return magic_; }
    void SetMagic(BigMagic magic) { magic_ = magic; }
    int32_t HeaderLength() const { return headerLength_; }
    int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }
    // The entry to change in place. Its name may change: lookups made after
    // this call see the new name (not lookups made while a reference is held).
    BigEntry& GetEntry(int32_t index)
    {
        names_.Invalidate();
        return entries_[index];
    }
    const BigEntry& GetEntry(int32_t index) const { return entries_[index]; }

    // The first entry whose name matches, ignoring case; -1 when none does.
    int32_t FindEntry(const std::string& name) const;

    // Appends the entry; a second entry of an existing name is simply added.
    void AddEntry(BigEntry entry)
    {
        names_.Appended(entry.name, entries_.size());
        entries_.push_back(std::move(entry));
    }

    // Write the archive back to Path() and then the header file beside it.
    // Each returns false on any failure, with the failure in LastError(); the
    // file on disk is then exactly as it was before the call. Write assigns
    // every entry its new offset and the header length.
    bool Write();
    bool WriteHeaderFile();
    // The failure of the last Write or WriteHeaderFile, empty when it
    // succeeded: the file it met (the archive, its header file) and the
    // cause. A failure that is not the file layer's own (an entry whose
    // bytes disagree with its size, memory) is the written file's, with
    // that cause.
    const std::optional<FileError>& LastError() const { return lastError_; }

private:
    std::string path_;
    BigMagic magic_ = BigMagic::Bigf;
    int32_t headerLength_ = 0;
    std::vector<BigEntry> entries_;
    EntryNameIndex names_;
    std::optional<FileError> lastError_;
};

// The header file's path: the file name's extension replaced by ".bh"
// (data\zdata_03.big gives data\zdata_03.bh; no extension: ".bh" added).
std::string HeaderFilePath(const std::string& archivePath);
