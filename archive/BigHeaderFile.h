#pragma once
// The ".bh" header file beside an archive (layout in BigLayout.h): the bytes
// both writers put there, and the check that one on disk still describes its
// archive. An archive rebuilt by another tool leaves its old header file
// behind, and nothing else would notice that it lists entries that are gone.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/BigDirectory.h"
#include "archive/BigLayout.h"
#include "archive/ByteOrder.h"

// The header file of `entries` (anything with an `offset` and a `size`), in
// list order.
template <typename Entries>
std::vector<uint8_t> BigHeaderFileBytes(const Entries& entries)
{
    const uint32_t count = static_cast<uint32_t>(entries.size());
    const uint32_t length = static_cast<uint32_t>(BigHeaderFileSize(entries.size()));
    std::vector<uint8_t> bytes(length);
    std::memcpy(bytes.data(), kBigHeaderFileMagic, sizeof kBigHeaderFileMagic);
    StoreLE32(&bytes[4], length);
    StoreBE32(&bytes[8], count);
    StoreBE32(&bytes[12], length);
    size_t at = 16;
    for (const auto& entry : entries) {
        StoreBE32(&bytes[at], static_cast<uint32_t>(entry.offset));
        StoreBE32(&bytes[at + 4], entry.size);
        at += 8;
    }
    return bytes;
}

// Where the header file `bytes` disagrees with the archive's `directory`,
// one line each: not a header file at all, its entry count, too short for
// that count, then each entry whose offset or size differs (the first
// `shownEntries` of them, then how many more). Empty when it lists exactly
// the archive's entry count and every entry's offset and size. Its two
// length fields are not compared: they say nothing about the archive.
std::vector<std::string> BigHeaderFileDifferences(const std::vector<uint8_t>& bytes, const BigDirectory& directory,
                                                  size_t shownEntries);
