// BigArchive::Open on any bytes: a file is either refused with a FileError
// or read whole, every entry holding exactly its listed bytes of the file.
// It refuses what the directory check refuses, and beyond that only entries
// that together pass 2 GiB. The directory read from the same bytes in memory
// (right before a guard page) is the file's, or refused in the same words.
#include <climits>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "archive/BigArchive.h"
#include "archive/BigDirectory.h"
#include "os/FileError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteScratchFile("archive.big", data, size);
    BigDirectory directory;
    bool directoryRead = false;
    std::string fileError;
    try {
        directory = ReadBigDirectory(path);
        directoryRead = true;
    } catch (const FileError& e) {
        fileError = e.what();
    }
    const fuzz::GuardedBuffer bytes(data, size);
    try {
        const BigDirectory fromBytes = ReadBigDirectory(bytes.Data(), bytes.Size(), path);
        FUZZ_CHECK(directoryRead);
        FUZZ_CHECK(fromBytes.magic == directory.magic && fromBytes.headerLength == directory.headerLength &&
                   fromBytes.fileSize == directory.fileSize);
        FUZZ_CHECK(fromBytes.entries.size() == directory.entries.size());
        for (size_t i = 0; i < directory.entries.size(); ++i) {
            FUZZ_CHECK(fromBytes.entries[i].name == directory.entries[i].name);
            FUZZ_CHECK(fromBytes.entries[i].offset == directory.entries[i].offset);
            FUZZ_CHECK(fromBytes.entries[i].size == directory.entries[i].size);
        }
    } catch (const FormatError& e) {
        FUZZ_CHECK(!directoryRead && fileError == e.what());
    }
    // Entries that together hold hundreds of MiB are legal, but each such
    // run would cost that much memory, so they are left out. Past 2 GiB Open
    // must refuse them before allocating anything, so those still run.
    uint64_t listedTotal = 0;
    for (const BigDirectoryEntry& entry : directory.entries)
        listedTotal += entry.size;
    if (listedTotal > (uint64_t{256} << 20) && listedTotal <= INT32_MAX)
        return 0;
    try {
        const BigArchive archive = BigArchive::Open(path);
        FUZZ_CHECK(directoryRead);
        FUZZ_CHECK(static_cast<size_t>(archive.EntryCount()) == directory.entries.size());
        FUZZ_CHECK(archive.Magic() == directory.magic);
        for (int32_t i = 0; i < archive.EntryCount(); ++i) {
            const BigEntry& entry = archive.GetEntry(i);
            FUZZ_CHECK(entry.name == directory.entries[i].name);
            FUZZ_CHECK(entry.data.size() == entry.size);
            FUZZ_CHECK(entry.offset >= 0 && uint64_t(entry.offset) + entry.size <= size);
            FUZZ_CHECK(entry.size == 0 || std::memcmp(entry.data.data(), data + entry.offset, entry.size) == 0);
            FUZZ_CHECK(archive.FindEntry(entry.name) >= 0 && archive.FindEntry(entry.name) <= i);
        }
    } catch (const FileError&) {
        // Open refuses beyond the directory check only entries that
        // together pass 2 GiB.
        FUZZ_CHECK(!directoryRead || listedTotal > INT32_MAX);
    }
    return 0;
}
