#include "pack/PackPictures.h"

#include <algorithm>
#include <cstring>

#include "os/FileError.h"
#include "texture/PixelFormat.h"
#include "texture/ShpiFile.h"
#include "texture/TextureEntries.h"

namespace {

bool EndsWithNoCase(const std::string& text, const char* ending)
{
    const size_t n = std::strlen(ending);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[text.size() - n + i];
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (c != ending[i])
            return false;
    }
    return true;
}

texture::Tag TagOfPicture(const PackPicture& picture)
{
    std::string stem = picture.fileName.substr(0, picture.fileName.size() - 4);
    if (texture::IndexOfPngName(picture.fileName))
        stem = stem.substr(stem.find('_') + 1);
    texture::Tag tag{' ', ' ', ' ', ' '};
    std::memcpy(tag.data(), stem.data(), std::min<size_t>(4, stem.size()));
    return tag;
}

}  // namespace

bool IsTextureName(const std::string& name) { return EndsWithNoCase(name, ".fsh"); }

bool IsPictureRecord(const ManifestRecord& record, bool sourceIsFolder)
{
    return record.kind != RecordKind::Copy && IsTextureName(record.name) &&
           (sourceIsFolder || EndsWithNoCase(record.source, ".png"));
}

std::vector<uint8_t> TextureFromPictures(const ManifestRecord& record, const std::vector<PackPicture>& pictures,
                                         const std::optional<std::vector<uint8_t>>& gameEntry,
                                         const std::string& gameEntrySource)
{
    if (pictures.empty())
        throw FileError(record.source, "holds no NNN_TAG.png picture");
    const std::optional<texture::PixelFormat> format = texture::PixelFormatNamed(record.textureFormat);

    if (gameEntry) {
        texture::ShpiFile file = texture::ReadShpi(*gameEntry, gameEntrySource);
        std::vector<texture::ImportPicture> imports;
        for (const PackPicture& picture : pictures) {
            size_t index = 0;
            if (picture.inFolder) {
                index = *texture::EntryOfPngName(file, picture.fileName, picture.path, gameEntrySource);
            } else {
                while (index < file.entries.size() && !texture::IsDecodable(file.entries[index]))
                    ++index;
                if (index == file.entries.size())
                    throw FileError(picture.path, gameEntrySource + " holds no bitmap to replace");
            }
            imports.push_back({index, picture.image, picture.path});
        }
        texture::ImportOptions options;
        options.format = format;
        texture::ImportPictures(file, imports, options, gameEntrySource);
        return texture::WriteShpi(file);
    }

    if (!format)
        throw FileError(record.source, "give the texture's format on its line (format=dxt1, one of " +
                                           texture::PixelFormatNameList() +
                                           "), or build with --game so that the game's entry of that name gives it");
    std::vector<texture::NewEntry> entries;
    for (const PackPicture& picture : pictures)
        entries.push_back({TagOfPicture(picture), picture.image});
    return texture::WriteShpi(texture::CreateShpi(entries, *format, 0, {'G', 'I', 'M', 'X'}));
}
