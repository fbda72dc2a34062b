// How entries are named: in messages, and as the PNGs of an export.
#include <cstdio>

#include "os/FileError.h"
#include "texture/ShpiFile.h"

namespace texture {

std::string TagText(const Tag& tag)
{
    std::string text;
    for (char c : tag) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            text += escaped;
        }
    }
    return text;
}

std::string EntryLabel(size_t index, const Tag& tag) { return "entry " + std::to_string(index) + " \"" + TagText(tag) + "\""; }

std::string PngNameOf(size_t index, const Tag& tag)
{
    char number[24];
    std::snprintf(number, sizeof number, "%03zu_", index);
    std::string name = number;
    for (char c : tag) {
        const auto u = static_cast<unsigned char>(c);
        const bool safe = u > 0x20 && u < 0x7F && std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos;
        name += safe ? c : '_';
    }
    return name + ".png";
}

std::optional<size_t> IndexOfPngName(const std::string& fileName)
{
    size_t digits = 0;
    while (digits < fileName.size() && fileName[digits] >= '0' && fileName[digits] <= '9')
        ++digits;
    if (digits < 3 || digits > 9 || fileName.size() != digits + 1 + 4 + 4 || fileName[digits] != '_')
        return std::nullopt;
    std::string extension = fileName.substr(digits + 5);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (extension != ".png")
        return std::nullopt;
    return static_cast<size_t>(std::stoul(fileName.substr(0, digits)));
}

std::optional<size_t> EntryOfPngName(const ShpiFile& file, const std::string& fileName,
                                     const std::string& picturePath, const std::string& source)
{
    const std::optional<size_t> index = IndexOfPngName(fileName);
    if (!index)
        return std::nullopt;
    if (*index >= file.entries.size())
        throw FileError(picturePath, "names entry " + std::to_string(*index) + ", but " + source + " has " +
                                         std::to_string(file.entries.size()) + " entries");
    const std::string expected = PngNameOf(*index, file.entries[*index].tag);
    if (fileName.substr(0, fileName.size() - 4) != expected.substr(0, expected.size() - 4))
        throw FileError(picturePath, "names entry " + std::to_string(*index) + ", whose PNG is \"" + expected + "\" (" +
                                         EntryLabel(*index, file.entries[*index].tag) + " of " + source + ")");
    return index;
}

}  // namespace texture
