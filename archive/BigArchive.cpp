#include "archive/BigArchive.h"

#include "archive/EntryLookup.h"
#include "os/File.h"

BigArchive BigArchive::Open(const std::string& path)
{
    os::InputFile file(path);
    BigDirectory directory = ReadBigDirectory(file);

    // Every entry gets its own copy, so a directory that lists one region of
    // the file many times (damaged, or made to) would cost that region's
    // size as many times over: refused before anything is allocated.
    CheckEntriesFitAnArchive(directory, path);

    BigArchive archive(path);
    archive.magic_ = directory.magic;
    archive.headerLength_ = directory.headerLength;
    archive.entries_.reserve(directory.entries.size());
    // Entries are loaded in directory order, each with its own copy, whatever
    // order (or overlap) their offsets have.
    for (BigDirectoryEntry& listed : directory.entries) {
        BigEntry entry;
        entry.name = std::move(listed.name);
        entry.offset = listed.offset;
        entry.size = listed.size;
        entry.data.resize(listed.size);
        if (listed.size > 0)
            file.ReadAt(static_cast<uint64_t>(listed.offset), entry.data.data(), listed.size);
        archive.entries_.push_back(std::move(entry));
    }
    return archive;
}

int32_t BigArchive::FindEntry(const std::string& name) const
{
    return names_.Find(entries_, name);
}

std::string HeaderFilePath(const std::string& archivePath)
{
    // The extension starts at the last dot of the file name; a blank or a
    // backslash after it means there is none.
    size_t dot = std::string::npos;
    for (size_t i = 0; i < archivePath.size(); ++i) {
        const char c = archivePath[i];
        if (c == '\\' || c == '/' || c == ' ')
            dot = std::string::npos;
        else if (c == '.')
            dot = i;
    }
    return (dot == std::string::npos ? archivePath : archivePath.substr(0, dot)) + ".bh";
}
