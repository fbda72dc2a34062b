// A pack read out of a download (download/DownloadedPack.h): the bytes of
// its files.data, in memory and never on disk, from a zip and a 7-Zip
// archive; the limits of size and memory a download must keep to; and a
// folder's own files.data before any other.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include "InstallFixtures.h"
#include "download/DownloadedPack.h"
#include "os/File.h"
#include "os/PathText.h"

using namespace fixtures;

namespace {

// A download of one entry per (name, bytes) in `format`.
void WriteDownload(const std::string& path, const char* format,
                   const std::vector<std::pair<std::string, Bytes>>& entries)
{
    // gtest's ASSERT macros return from the enclosing function, so this helper must stay void, and
    // after a failure here the calling test still runs on.
    archive* out = archive_write_new();
    ASSERT_EQ(archive_write_set_format_by_name(out, format), ARCHIVE_OK) << archive_error_string(out);
    ASSERT_EQ(archive_write_open_filename(out, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, bytes] : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size goes in before the header is written, because libarchive accepts no more data
        // for an entry than its header declares.
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        ASSERT_EQ(archive_write_header(out, entry), ARCHIVE_OK) << archive_error_string(out);
        ASSERT_EQ(archive_write_data(out, bytes.data(), bytes.size()), static_cast<la_ssize_t>(bytes.size()));
        archive_entry_free(entry);
    }
    // Closing writes the index at the end of a zip or 7-Zip file, so the download can be opened
    // only after this.
    archive_write_close(out);
    archive_write_free(out);
}

// Bytes computed from the index alone, so a test can rebuild what it expects: index 1 gives 7919
// >> 3 = 989, kept as 221. The sequence repeats every 2048 bytes.
Bytes Pattern(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7919) >> 3);
    return bytes;
}

// A file by the program's path (backslashes, /proc/self/fd/N).
Bytes ReadPack(const std::string& path)
{
    const os::InputFile file(path);
    Bytes bytes(static_cast<size_t>(file.Size()));
    file.ReadAt(0, bytes.data(), bytes.size());
    return bytes;
}

// Turns the outcome into text a test can search: the message of a DownloadError, or "(taken)" when
// the pack opens. An exception of another type passes through and fails the test.
std::string RefusalOf(const std::string& path, const DownloadLimits& limits)
{
    try {
        OpenDownloadedPack(path, limits);
    } catch (const DownloadError& e) {
        return e.what();
    }
    return "(taken)";
}

TEST(DownloadTest, ReadsThePackOutOfZipAnd7zIntoMemory)
{
    TempFolder folder;
    const Bytes pack = Pattern(300 * 1024);
    for (const char* format : {"zip", "7zip"}) {
        const std::string path = folder.Str() + "mod." + format;
        // The readme comes first and the pack sits in a subfolder, so taking the first entry or
        // looking only at the top level would fail.
        WriteDownload(path, format, {{"Mod/readme.txt", B("read me")}, {"Mod/files.data", pack}});
        const std::unique_ptr<DownloadedPack> source = OpenDownloadedPack(path);
        EXPECT_EQ(os::ShownText(source->Shown()), path + "/Mod/files.data") << format;
        EXPECT_EQ(source->File().find(folder.Str()), std::string::npos) << "unpacked to disk: " << source->File();
        EXPECT_EQ(ReadPack(source->File()), pack) << format;
        // The empty braces become the end iterator, so this counts the folder's entries: the
        // download itself and nothing unpacked beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1) << format;
        // Without this the 7-Zip pass would count two files in the folder instead of one.
        std::filesystem::remove(path);
    }
}

TEST(DownloadTest, RefusesAPackLargerThanTheLimitsDeclaredOrInflated)
{
    TempFolder folder;
    const std::string declared = folder.Str() + "declared.zip", sevenZip = folder.Str() + "declared.7zip";
    WriteDownload(declared, "zip", {{"files.data", Pattern(300 * 1024)}});
    WriteDownload(sevenZip, "7zip", {{"files.data", Pattern(300 * 1024)}});

    // One limit is lowered at a time, the other keeping its default, so the message shows which
    // one refused: 307,200 bytes against 102,400 here, against 65,536 below.
    DownloadLimits cap;
    cap.maxPackSize = 100 * 1024;
    EXPECT_NE(RefusalOf(declared, cap).find("declared.zip/files.data is, as the download declares it, 300 KB, more "
                                            "than the 100 KB a pack read out of a download may be: extract"),
              std::string::npos)
        << RefusalOf(declared, cap);
    DownloadLimits memory;
    memory.memory = 64 * 1024;
    EXPECT_NE(RefusalOf(declared, memory).find("more than the 64.0 KB of memory there is to read it into"),
              std::string::npos)
        << RefusalOf(declared, memory);
    const std::string refusal = RefusalOf(sevenZip, cap);
    EXPECT_NE(refusal.find("declared.7zip/files.data is, as the download declares it, 300 KB"), std::string::npos)
        << refusal;
    // The same zip opens under default limits, which shows the refusals above come from the
    // lowered limits and not from a bad download.
    EXPECT_EQ(RefusalOf(declared, {}), "(taken)");
}

TEST(DownloadTest, AFolderOwnFilesDataComesBeforeItsSubfolders)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "Mod" / "Alt");
    WriteFile(folder.Path() / "Mod" / "files.data", B("top"));
    WriteFile(folder.Path() / "Mod" / "Alt" / "files.data", B("alt"));
    // The temporary that OpenDownloadedPack returns lives until the full expression ends, so it
    // still exists while ReadPack opens its path.
    EXPECT_EQ(ReadPack(OpenDownloadedPack(folder.Str() + "Mod")->File()), B("top"));
    // With the folder's own file gone, the same call has to go down into Alt.
    std::filesystem::remove(folder.Path() / "Mod" / "files.data");
    EXPECT_EQ(ReadPack(OpenDownloadedPack(folder.Str() + "Mod")->File()), B("alt"));
    // Not a download: the file as it is, even named .zip.
    WriteFile(folder.Path() / "plain.zip", B("BIGF...."));
    // Getting the given path back unchanged shows that the content decides, not the extension:
    // these bytes lack the "PK" a zip starts with.
    EXPECT_EQ(OpenDownloadedPack(folder.Str() + "plain.zip")->File(), folder.Str() + "plain.zip");
}

}  // namespace
