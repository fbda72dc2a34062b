#pragma once
// SHPI, the texture container of the game's ".fsh" files.
//
// File header (little-endian):
//   offset  width  field
//        0      4  "SHPI"
//        4      4  file size
//        8      4  entry count N
//       12      4  directory id, four characters ("G354", "GIMX", ...)
//       16    8*N  the directory: per entry a 4-character tag, then the
//                  offset of the entry's first block from the file's start
//
// An entry runs from its offset to the next entry's (in file order) or the
// file's end, and is a chain of blocks. Each block starts with 16 bytes:
//   offset  width  field
//        0      1  record id: a pixel format (PixelFormat.h) or a palette
//                  (PaletteBlock.h) for the first block; names, text,
//                  metal data and ids of other meanings for the blocks after
//        1      3  block size: the distance to the next block, 0 for the
//                  last one (a last block may give its own size instead)
//        4      2  width
//        6      2  height
//        8      2  x of the centre
//       10      2  y of the centre
//       12      2  x position
//       14      2  y position in the low 12 bits; the top 4 bits count the
//                  embedded mipmaps
// A bitmap's pixels follow its header: the full image, then each mipmap,
// level after level (PixelFormat.h has their sizes). The blocks after the
// first (attachments) are kept byte for byte. A whole file may be a RefPack
// stream of all this; it is read through and written back so.
//
// Reading checks everything once: the directory inside the file, every
// chain inside its entry and moving forward, every bitmap's pixels inside
// its block, every mipmap count allowed by its size, every p8 bitmap's
// palette. Nothing is allocated for a declared size the file cannot hold.
// After that the entries can be trusted.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gameindex/RefPack.h"
#include "texture/Image.h"
#include "texture/PixelFormat.h"

namespace texture {

inline constexpr size_t kShpiHeaderSize = 16;
inline constexpr size_t kShpiDirectoryEntrySize = 8;
inline constexpr size_t kShpiBlockHeaderSize = 16;
inline constexpr unsigned kShpiMostMipmaps = 15;  // what the 4-bit field holds

using Tag = std::array<char, 4>;

// A block's 16-byte header, as the format has it.
struct BlockHeader {
    uint8_t recordId = 0;
    uint32_t size = 0;  // 24 bits
    uint16_t width = 0, height = 0;
    uint16_t centreX = 0, centreY = 0;
    uint16_t positionX = 0;
    uint16_t positionY = 0;  // 12 bits
    unsigned mipmaps = 0;    // 4 bits

    static BlockHeader Read(const uint8_t* bytes);
    void Write(uint8_t* bytes) const;
};

// A block after an entry's first, kept as read.
struct Attachment {
    uint8_t recordId = 0;
    std::vector<uint8_t> bytes;  // the whole block, its header included
};

enum class EntryKind {
    Bitmap,   // a first block of a pixel format
    Palette,  // a first block of a palette id (the "!pal" entry)
    Other,    // any other first block: kept, never decoded
};

struct ShpiEntry {
    Tag tag{};
    uint32_t offset = 0;  // in the file as read
    EntryKind kind = EntryKind::Other;
    BlockHeader header;                  // the first block's
    std::optional<PixelFormat> format;   // of a bitmap
    bool compressedPixels = false;       // record id bit 7: the pixels are RefPack (not decoded)
    std::vector<uint8_t> pixels;         // a bitmap's levels, or a palette's colours
    std::vector<uint8_t> blockTail;      // bytes of the first block past its pixels
    std::vector<Attachment> attachments;
    std::vector<uint8_t> original;       // the entry's bytes as read; what is written while unchanged
    bool changed = false;

    // The palette attached to this entry, its index in `attachments`.
    std::optional<size_t> AttachedPaletteIndex() const;
};

struct ShpiFile {
    Tag directoryId{};
    std::vector<ShpiEntry> entries;            // in directory order
    std::vector<uint8_t> afterDirectory;       // bytes between the directory and the first entry
    std::optional<RefPackHeaderForm> refPack;  // how the file was compressed, when it was
    std::vector<uint8_t> stored;               // the file as read (compressed when it was)

    // Index of the "!pal" entry, when there is one.
    std::optional<size_t> GlobalPaletteIndex() const;
};

// Reads `bytes` (a RefPack stream of a file, or a file) or throws
// FormatError(source, "...") naming the entry and the cause.
ShpiFile ReadShpi(std::span<const uint8_t> bytes, const std::string& source);

// The file's bytes: exactly `stored` while no entry changed; otherwise the
// header, the directory (offsets anew), the bytes after it, each entry (an
// unchanged one as read, a changed one from its parts, its first block
// padded to 16 bytes) and, when the file came compressed, compressed again.
std::vector<uint8_t> WriteShpi(const ShpiFile& file);

// The bytes of a changed entry, from its parts.
std::vector<uint8_t> EntryBytes(const ShpiEntry& entry);

// "NNN_TAG.png" of the entry at `index` (a tag character unsafe in a file
// name is "_"), and the tag as text ("kit0", with unprintable bytes as \xNN).
std::string PngNameOf(size_t index, const Tag& tag);
std::string TagText(const Tag& tag);
// The entry index and tag of a name made by PngNameOf; nullopt for another.
std::optional<size_t> IndexOfPngName(const std::string& fileName);
// The entry of `file` that a folder's picture `fileName` is for: an
// "NNN_TAG.png" whose number and tag are the entry's (the extension's case
// is free); nullopt for a name of another kind. One of that kind that names
// no entry (a number past the last, another tag) throws FileError naming
// `picturePath`, with `source` naming the texture as errors do.
std::optional<size_t> EntryOfPngName(const ShpiFile& file, const std::string& fileName,
                                     const std::string& picturePath, const std::string& source);

// "entry 3 "kit0"": how errors name an entry.
std::string EntryLabel(size_t index, const Tag& tag);

}  // namespace texture
