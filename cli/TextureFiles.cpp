#include "cli/TextureFiles.h"

#include <algorithm>

#include "archive/BigReader.h"
#include "archive/EntryNamePattern.h"
#include "cli/Cli.h"
#include "os/File.h"
#include "pack/PackPictures.h"
#include "texture/PngImage.h"
#include "texture/TextureEntries.h"

namespace cli {

LoadedTexture LoadTexture(const std::vector<std::string>& arguments)
{
    LoadedTexture loaded;
    std::vector<uint8_t> bytes;
    if (arguments.size() == 1) {
        loaded.source = arguments[0];
        bytes = os::ReadWholeFile(FromHost(arguments[0]));
    } else {
        const BigReader archive = BigReader::Open(FromHost(arguments[0]));
        // As big extract takes names: / stands for \.
        const int32_t index = archive.FindEntry(SlashesAsBackslashes(NameFromHost(arguments[1])));
        if (index < 0)
            throw FileError(arguments[0], "no entry named \"" + arguments[1] + "\"", FileErrorKind::NotFound);
        loaded.source = arguments[0] + ": entry \"" + ToHost(archive.Entry(index).name) + "\"";
        bytes = archive.Read(index);
    }
    loaded.file = texture::ReadShpi(bytes, loaded.source);
    return loaded;
}

std::vector<std::string> WriteEntryPngs(const texture::ShpiFile& file, const std::string& folder)
{
    std::vector<std::string> written;
    std::string base = folder;
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '\\';
    bool made = false;
    for (size_t i = 0; i < file.entries.size(); ++i) {
        if (!texture::IsDecodable(file.entries[i]))
            continue;
        if (!made && !folder.empty()) {
            os::CreateFolders(folder);
            made = true;
        }
        const std::vector<uint8_t> png = texture::WritePng(texture::DecodeEntry(file, i));
        const std::string name = texture::PngNameOf(i, file.entries[i].tag);
        os::WriteWholeFile(png.data(), png.size(), base + name);
        written.push_back(name);
    }
    return written;
}

texture::RgbaImage ReadPngFile(const std::string& hostPath)
{
    const std::vector<uint8_t> bytes = os::ReadWholeFile(FromHost(hostPath));
    return texture::ReadPng(bytes, hostPath);
}

std::vector<FolderPicture> PicturesInFolder(const texture::ShpiFile& file, const std::string& hostFolder,
                                            const std::string& source)
{
    std::string folder = FromHost(hostFolder);
    if (!os::FolderExists(folder))
        throw FileError(hostFolder, "no such folder", FileErrorKind::NotFound);
    std::string base = hostFolder;
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '/';
    std::vector<FolderPicture> pictures;
    std::vector<std::string> names = os::ListFolder(folder);
    std::sort(names.begin(), names.end());
    for (const std::string& ansiName : names) {
        const std::string name = ToHost(ansiName);
        if (const auto index = texture::EntryOfPngName(file, name, base + name, source))
            pictures.push_back({*index, base + name});
    }
    return pictures;
}

std::vector<uint8_t> TextureFromPictureSource(const ManifestRecord& record, const std::string& sourcePath,
                                              const std::string& game)
{
    std::vector<PackPicture> pictures;
    const auto add = [&](const std::string& path, const std::string& fileName, bool inFolder) {
        const std::string shown = ToHost(path);
        pictures.push_back({fileName, shown, texture::ReadPng(os::ReadWholeFile(path), shown), inFolder});
    };
    if (os::FolderExists(sourcePath)) {
        std::vector<std::string> names = os::ListFolder(sourcePath);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            if (texture::IndexOfPngName(name))
                add(sourcePath + "\\" + name, name, true);
        if (pictures.empty())
            throw FileError(ToHost(sourcePath), "holds no NNN_TAG.png picture (as fsh export names them)");
    } else {
        const size_t cut = sourcePath.find_last_of("\\/");
        add(sourcePath, sourcePath.substr(cut == std::string::npos ? 0 : cut + 1), false);
    }

    std::optional<std::vector<uint8_t>> gameEntry;
    std::string gameEntrySource;
    if (!game.empty()) {
        const std::string archivePath = game + record.target;
        if (os::FileExists(archivePath)) {
            const BigReader archive = BigReader::Open(archivePath);
            if (const int32_t index = archive.FindEntry(record.name); index >= 0) {
                gameEntry = archive.Read(index);
                gameEntrySource = ToHost(archivePath) + ": entry \"" + ToHost(record.name) + "\"";
            }
        }
    }
    return TextureFromPictures(record, pictures, gameEntry, gameEntrySource);
}

}  // namespace cli
