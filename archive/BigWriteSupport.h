#pragma once
// What both archive writers share, over their entries (anything with a
// `name`, a `size` and an `offset`): the layout check, the header and
// directory, the header file, and the catch that turns any failure into the
// writers' false with the failure kept. The layout is in BigLayout.h.

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "archive/BigHeaderFile.h"
#include "archive/BigLayout.h"
#include "archive/ByteOrder.h"
#include "os/File.h"

namespace bigwrite {

inline void PutBE32(os::ReplacementFile& out, uint32_t value)
{
    uint8_t field[4];
    StoreBE32(field, value);
    out.Write(field, 4);
}

inline void PutLE32(os::ReplacementFile& out, uint32_t value)
{
    uint8_t field[4];
    StoreLE32(field, value);
    out.Write(field, 4);
}

// Runs the writing steps; false with the failure in `lastError` when any
// throws. A failure that is not the file layer's (memory, an entry that
// disagrees with itself) is kept as a failure of `path`, the file being
// written.
template <typename Steps>
bool Attempt(std::optional<FileError>& lastError, const std::string& path, Steps steps)
{
    try {
        steps();
        lastError.reset();
        return true;
    } catch (const FileError& e) {
        lastError = e;
    } catch (const std::exception& e) {
        lastError = FileError(path, e.what());
    }
    return false;
}

// An entry held in memory must hold exactly its size: the directory lists
// the size, and the bytes written must match it.
inline void CheckHeldBytes(const std::string& name, size_t held, uint32_t size)
{
    if (held != size)
        throw std::logic_error("entry \"" + name + "\" holds " + std::to_string(held) + " bytes, not its size " +
                               std::to_string(size));
}

// The header length H of an archive of `entries`, after checking that its
// offsets fit their signed 32-bit fields and its total size the unsigned
// one: beyond them an archive would wrap and be written damaged.
template <typename Entries>
uint32_t CheckedHeaderLength(const Entries& entries, const std::string& path)
{
    const uint64_t headerLength = BigHeaderLength(entries);
    const uint64_t fileSize = BigArchiveFileSize(entries);
    const uint64_t lastOffset = entries.empty() ? headerLength : fileSize - entries.back().size;
    if (lastOffset > 0x7FFFFFFF || fileSize > 0xFFFFFFFF)
        throw FileError(path, "the archive would hold " + std::to_string(fileSize) +
                                  " bytes, more than a BIG archive can address");
    return static_cast<uint32_t>(headerLength);
}

// Everything before the entries' bytes: magic, total size, count, header
// length, the directory (each entry's `offset` assigned on the way) and the
// trailer. `headerLength` is CheckedHeaderLength's.
template <typename Entries>
void PutHeaderAndDirectory(os::ReplacementFile& out, BigMagic magic, Entries& entries, uint32_t headerLength)
{
    out.Write(BigMagicBytes(magic), kBigMagicSize);
    PutLE32(out, static_cast<uint32_t>(BigArchiveFileSize(entries)));
    PutBE32(out, static_cast<uint32_t>(entries.size()));
    PutBE32(out, headerLength);
    uint32_t running = headerLength;
    for (auto& entry : entries) {
        entry.offset = static_cast<int32_t>(running);
        PutBE32(out, running);
        PutBE32(out, entry.size);
        running += entry.size;
        out.Write(entry.name.data(), entry.name.size());
        out.Write("", 1);
    }
    out.Write(kBigTrailer, sizeof kBigTrailer);
}

// The header file beside the archive at `archivePath`, listing each entry's
// current `offset` and `size` (the entries of an archive held in memory, or
// of a directory read from disk). False with the failure in `lastError`.
template <typename Entries>
bool WriteHeaderFile(const std::string& archivePath, const Entries& entries, std::optional<FileError>& lastError)
{
    const std::string path = HeaderFilePath(archivePath);
    return Attempt(lastError, path, [&] {
        os::ReplacementFile out(path);
        const std::vector<uint8_t> bytes = BigHeaderFileBytes(entries);
        out.Write(bytes.data(), bytes.size());
        out.Commit();
    });
}

}  // namespace bigwrite
