#include "texture/TextureEntries.h"

#include <algorithm>
#include <cstring>

#include "os/FileError.h"
#include "texture/Mipmaps.h"
#include "texture/PaletteBlock.h"
#include "texture/PixelCodec.h"

namespace texture {

bool IsDecodable(const ShpiEntry& entry) { return entry.kind == EntryKind::Bitmap && !entry.compressedPixels; }

Palette PaletteOf(const ShpiFile& file, size_t index)
{
    const ShpiEntry& entry = file.entries[index];
    if (const auto attached = entry.AttachedPaletteIndex()) {
        const Attachment& a = entry.attachments[*attached];
        const unsigned count = BlockHeader::Read(a.bytes.data()).width;
        return DecodePalette(a.recordId, std::span(a.bytes).subspan(kShpiBlockHeaderSize), count);
    }
    if (const auto global = file.GlobalPaletteIndex()) {
        const ShpiEntry& pal = file.entries[*global];
        return DecodePalette(pal.header.recordId, pal.pixels, pal.header.width);
    }
    return {};
}

RgbaImage DecodeEntry(const ShpiFile& file, size_t index, unsigned level)
{
    const ShpiEntry& entry = file.entries[index];
    const PixelFormat format = *entry.format;
    size_t offset = 0;
    for (unsigned l = 0; l < level; ++l)
        offset += static_cast<size_t>(
            LevelByteSize(format, LevelDimension(entry.header.width, l), LevelDimension(entry.header.height, l)));
    const Palette palette = format == PixelFormat::Indexed8 ? PaletteOf(file, index) : Palette{};
    return DecodeLevel(format, std::span(entry.pixels).subspan(offset), LevelDimension(entry.header.width, level),
                       LevelDimension(entry.header.height, level), &palette);
}

namespace {

bool PaletteHolds(const Palette& palette, const RgbaImage& image)
{
    const auto exact = ExactColours(image);
    if (!exact)
        return false;
    for (const auto& colour : *exact)
        if (std::find(palette.begin(), palette.end(), colour) == palette.end())
            return false;
    return true;
}

Attachment PaletteAttachment(uint8_t recordId, const Palette& palette, const BlockHeader* like, bool last)
{
    BlockHeader header = like ? *like : BlockHeader{};
    header.recordId = recordId;
    header.width = static_cast<uint16_t>(palette.size());
    header.height = 1;
    header.mipmaps = 0;
    Attachment attachment;
    attachment.recordId = recordId;
    attachment.bytes.resize(kShpiBlockHeaderSize);
    const std::vector<uint8_t> colours = EncodePalette(recordId, palette);
    attachment.bytes.insert(attachment.bytes.end(), colours.begin(), colours.end());
    attachment.bytes.resize((attachment.bytes.size() + 15) / 16 * 16, 0);
    header.size = last && like && like->size == 0 ? 0 : static_cast<uint32_t>(attachment.bytes.size());
    header.Write(attachment.bytes.data());
    return attachment;
}

}  // namespace

void ReplaceEntryPixels(ShpiFile& file, size_t index, const RgbaImage& image, std::optional<PixelFormat> wanted)
{
    ShpiEntry& entry = file.entries[index];
    const PixelFormat format = wanted.value_or(*entry.format);
    const unsigned mipmaps = std::min(entry.header.mipmaps, MostMipmaps(image.width, image.height));

    Palette palette;
    if (format == PixelFormat::Indexed8) {
        const auto attached = entry.format == PixelFormat::Indexed8 ? entry.AttachedPaletteIndex() : std::nullopt;
        const bool global = entry.format == PixelFormat::Indexed8 && !attached && file.GlobalPaletteIndex();
        bool kept = false;
        if (global) {
            // Shared with other entries: kept, the image takes its colours. A
            // shared palette of no colours holds none: the entry gets its own.
            palette = PaletteOf(file, index);
            kept = !palette.empty();
        } else if (attached && PaletteHolds(palette = PaletteOf(file, index), image)) {
            kept = true;  // the entry's own palette already holds every colour
        }
        if (!kept) {
            palette = ChoosePalette(image);
            if (attached) {
                const Attachment& old = entry.attachments[*attached];
                const BlockHeader oldHeader = BlockHeader::Read(old.bytes.data());
                entry.attachments[*attached] =
                    PaletteAttachment(old.recordId, palette, &oldHeader, *attached + 1 == entry.attachments.size());
            } else {
                entry.attachments.insert(entry.attachments.begin(),
                                         PaletteAttachment(kPalette32Record, palette, nullptr, entry.attachments.empty()));
            }
        }
    }

    std::vector<uint8_t> pixels = EncodeLevel(format, image, &palette);
    for (const RgbaImage& level : MakeMipmaps(image, mipmaps)) {
        const std::vector<uint8_t> bytes = EncodeLevel(format, level, &palette);
        pixels.insert(pixels.end(), bytes.begin(), bytes.end());
    }
    entry.pixels = std::move(pixels);
    entry.format = format;
    entry.header.recordId = static_cast<uint8_t>(format);
    entry.header.width = static_cast<uint16_t>(image.width);
    entry.header.height = static_cast<uint16_t>(image.height);
    entry.header.mipmaps = mipmaps;
    entry.changed = true;
}

ImportOutcome ImportPictures(ShpiFile& file, const std::vector<ImportPicture>& pictures, const ImportOptions& options,
                             const std::string& fileSource)
{
    ImportOutcome outcome;
    // Every picture is checked before any entry changes.
    for (const ImportPicture& picture : pictures) {
        if (picture.index >= file.entries.size())
            throw FormatError(picture.source, "there is no entry " + std::to_string(picture.index) + " in " + fileSource +
                                                  " (it has " + std::to_string(file.entries.size()) + ")");
        const ShpiEntry& entry = file.entries[picture.index];
        if (!IsDecodable(entry))
            throw FormatError(picture.source, EntryLabel(picture.index, entry.tag) + " of " + fileSource +
                                                  " is no bitmap this tool can replace");
        if ((picture.image.width != entry.header.width || picture.image.height != entry.header.height) && !options.resize)
            throw FormatError(picture.source, "the picture is " + std::to_string(picture.image.width) + " x " +
                                                  std::to_string(picture.image.height) + ", " +
                                                  EntryLabel(picture.index, entry.tag) + " of " + fileSource + " is " +
                                                  std::to_string(entry.header.width) + " x " +
                                                  std::to_string(entry.header.height) + " (--resize scales it)");
    }
    for (const ImportPicture& picture : pictures) {
        const ShpiEntry& entry = file.entries[picture.index];
        const RgbaImage image = picture.image.width == entry.header.width && picture.image.height == entry.header.height
                                    ? picture.image
                                    : Resized(picture.image, entry.header.width, entry.header.height);
        const bool sameFormat = !options.format || *options.format == *entry.format;
        if (sameFormat && image == DecodeEntry(file, picture.index)) {
            outcome.unchanged.push_back(picture.index);
            continue;
        }
        ReplaceEntryPixels(file, picture.index, image, options.format);
        outcome.replaced.push_back(picture.index);
    }
    return outcome;
}

ShpiFile CreateShpi(const std::vector<NewEntry>& entries, PixelFormat format, unsigned mipmaps, const Tag& directoryId)
{
    ShpiFile file;
    file.directoryId = directoryId;
    for (const NewEntry& e : entries) {
        ShpiEntry entry;
        entry.tag = e.tag;
        entry.kind = EntryKind::Bitmap;
        entry.format = format;
        entry.header.recordId = static_cast<uint8_t>(format);
        entry.header.size = 1;  // a last block with its own size, as the format's description has it
        entry.header.mipmaps = std::min(mipmaps, MostMipmaps(e.image.width, e.image.height));
        file.entries.push_back(std::move(entry));
        ReplaceEntryPixels(file, file.entries.size() - 1, e.image, format);
    }
    return file;
}

}  // namespace texture
