#pragma once
// An archive read entry by entry: its directory in memory, each entry's
// bytes read when asked for and given to the caller. A pack comes from a
// stranger, and its directory may list one region of the file thousands of
// times; read whole, a small file would cost its size as many times over.
// Read this way, memory follows the bytes a caller actually asks for.
//
// The reader is a file opened for reading for the reader's lifetime, or an
// archive in memory that it borrows (a pack being built, not yet written).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "archive/BigDirectory.h"
#include "archive/EntryLookup.h"

namespace os { class InputFile; }

class BigReader {
public:
    // Reads and checks the directory (the same FormatError or FileError as
    // BigArchive::Open gives for a damaged or missing file); no entry's
    // bytes are read.
    static BigReader Open(const std::string& path);
    // The entries of `archive`, which must outlive the reader.
    static BigReader Over(const BigArchive& archive);

    BigReader(BigReader&&) noexcept;
    BigReader& operator=(BigReader&&) noexcept;
    ~BigReader();

    const std::string& Path() const { return path_; }
    int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }
    // Name, offset and size.
    const BigDirectoryEntry& Entry(int32_t index) const { return entries_[static_cast<size_t>(index)]; }
    // The first entry whose name matches, ignoring case; -1 when none does.
    int32_t FindEntry(const std::string& name) const { return names_.Find(entries_, name); }

    // The entry's bytes; FileError when they cannot be read.
    std::vector<uint8_t> Read(int32_t index) const;
    // Its first `count` bytes (all of them when it is shorter).
    std::vector<uint8_t> ReadStart(int32_t index, size_t count) const;
    // Writes the entry to `path` as os::WriteWholeFile does (beside, flushed,
    // renamed), a chunk at a time: an entry of any size costs one chunk of
    // memory. A failure to read names Path(); one to write names `path`.
    void WriteEntryTo(int32_t index, const std::string& path) const;

    // The file the entries are read from, for streaming them elsewhere
    // (StreamedBigArchive::AddEntryFrom); null for an archive in memory.
    const os::InputFile* File() const { return file_.get(); }

private:
    BigReader() = default;
    std::vector<uint8_t> ReadPart(int32_t index, size_t count) const;

    std::string path_;
    std::vector<BigDirectoryEntry> entries_;
    std::unique_ptr<os::InputFile> file_;  // a file's reader
    const BigArchive* archive_ = nullptr;  // or an archive in memory
    EntryNameIndex names_;
};
