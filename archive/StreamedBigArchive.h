#pragma once
// A BIG archive whose unchanged entries stay on disk: opening reads only the
// directory, and writing streams every entry that was not replaced from the
// file it was opened from into the new file, in large chunks. Its output is
// byte for byte what BigArchive::Write lays out for the same entries (layout
// in BigLayout.h), so the two are interchangeable; memory holds the
// directory, the entries added or replaced, and one copy buffer
// (kStreamChunkSize), whatever the archive's size.
//
// API (the install run's use, in order):
//   StreamedBigArchive archive = StreamedBigArchive::Open(path);
//       Reads and checks the directory (the same FormatError/FileError as
//       BigArchive::Open gives for a damaged or missing file). No entry's
//       bytes are read.
//   archive.FindEntry(name)              first entry of that name, ignoring
//                                        case; -1 when none
//   archive.GetEntry(i)                  name, size, offset, and where the
//                                        bytes are (InMemory() or in the
//                                        source file at SourceOffset())
//   archive.AddEntry(BigEntry)           appends an entry held in memory
//   archive.ReplaceEntry(i, name, bytes) the entry's name and bytes become
//                                        these; it is held in memory
//   archive.ReadEntry(i)                 the entry's bytes, from memory or
//                                        from the source file
//   archive.Magic()                      "BIGF" or "BIG4" as opened; Write
//                                        keeps it
//   archive.SetPath(path)                write somewhere else than the file
//                                        it was opened from (e.g. a staging
//                                        file); the source stays the
//                                        opened file
//   archive.Write(), archive.WriteHeaderFile(), archive.LastError()
//       As BigArchive's: false on any failure with the FileError in
//       LastError() and the file on disk exactly as before the call.
//
// The source file is not held open between calls. Write opens it again and
// first reads its directory anew: if it no longer lists what was opened
// (another program changed the archive), nothing is written and Write fails
// with "the archive changed since it was opened" on the source's path. A
// read error of the disk while streaming an unchanged entry surfaces here,
// in Write, as the source file's FileError, where BigArchive would have met
// it in Open; in both cases the target stays as it was. After a successful
// Write to the source's own path the entries refer to their new places in
// the new file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "archive/EntryLookup.h"

namespace os { class InputFile; }

// How much of an unchanged entry's bytes is read at once while streaming.
inline constexpr size_t kStreamChunkSize = size_t{1} << 20;

class StreamedBigEntry {
public:
    std::string name;
    int32_t offset = 0;  // where the bytes lie in the file, as last read or written
    uint32_t size = 0;

    bool InMemory() const { return inMemory_; }
    // Streamed from a file other than the archive's source (a pack).
    bool FromOtherFile() const { return external_ != nullptr; }
    // Exactly `size` bytes when InMemory(); empty otherwise.
    const std::vector<uint8_t>& Data() const { return data_; }
    // Where the bytes start in the source file when not InMemory().
    uint64_t SourceOffset() const { return sourceOffset_; }

private:
    friend class StreamedBigArchive;
    bool inMemory_ = false;
    const os::InputFile* external_ = nullptr;  // not InMemory(): the file the bytes are in, if not the source
    uint64_t sourceOffset_ = 0;
    std::vector<uint8_t> data_;
};

class StreamedBigArchive {
public:
    static StreamedBigArchive Open(const std::string& path);

    // An empty archive that will be written to `path`, with the magic
    // "BIGF"; it has no source.
    explicit StreamedBigArchive(std::string path) : path_(std::move(path)) {}

    StreamedBigArchive(StreamedBigArchive&&) = default;
    StreamedBigArchive& operator=(StreamedBigArchive&&) = default;
    StreamedBigArchive(const StreamedBigArchive&) = delete;
    StreamedBigArchive& operator=(const StreamedBigArchive&) = delete;

    const std::string& Path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }
    const std::string& SourcePath() const { return sourcePath_; }
    // The magic Open read, which Write writes back.
    BigMagic Magic() const { return magic_; }
    int32_t HeaderLength() const { return headerLength_; }
    int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }
    const StreamedBigEntry& GetEntry(int32_t index) const { return entries_[index]; }

    int32_t FindEntry(const std::string& name) const;
    void AddEntry(BigEntry entry);
    void ReplaceEntry(int32_t index, std::string name, std::vector<uint8_t> bytes);
    // The same, with the bytes left in `file` (`size` bytes at `offset`) and
    // streamed from it when the archive is written. The caller keeps the
    // file open until then.
    void AddEntryFrom(std::string name, const os::InputFile& file, uint64_t offset, uint32_t size);
    // Takes the entry out of the list; the entries after it move up one.
    void DeleteEntry(int32_t index);
    // The entry keeps its bytes and its place, under another name.
    void RenameEntry(int32_t index, std::string name);
    void ReplaceEntryFrom(int32_t index, std::string name, const os::InputFile& file, uint64_t offset,
                          uint32_t size);
    std::vector<uint8_t> ReadEntry(int32_t index) const;

    bool Write();
    bool WriteHeaderFile();
    const std::optional<FileError>& LastError() const { return lastError_; }

private:
    void WriteOrThrow();

    std::string path_;
    std::string sourcePath_;  // empty: every entry is in memory
    // The source's directory as opened (or as last written there), to tell
    // that the file still holds what the streamed entries refer to.
    BigDirectory sourceDirectory_;
    BigMagic magic_ = BigMagic::Bigf;
    int32_t headerLength_ = 0;
    std::vector<StreamedBigEntry> entries_;
    EntryNameIndex names_;
    std::optional<FileError> lastError_;
};
