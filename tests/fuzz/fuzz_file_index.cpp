// The index rebuild over a data folder of one or two archives of any bytes.
// Both read modes give the same index or the same failure, the streamed one
// on any number of threads; an index built is
// one the parser takes back, record for record; and the rebuild on disk
// either writes exactly that index or leaves the old one untouched.
//
// Input layout:
//   0  1  bit 0: a second archive is present; bits 1-3: the streamed read's
//           threads less one
//   1  1  the first archive's number (1 + byte % 18)
//   2  1  the second archive's number (1 + byte % 18; the first's when equal)
//   3  2  length of the first archive's bytes (LE, modulo what is left + 1)
//   5  .  the first archive's bytes, then the second's
#include <filesystem>
#include <optional>

#include "FuzzSupport.h"
#include "gameindex/FileIndex.h"
#include "os/File.h"

namespace {

struct Outcome {
    std::optional<std::vector<uint8_t>> index;
    std::string errorPath, errorCause;
};

Outcome Build(const std::string& dataFolder, IndexReadMode mode, unsigned threads)
{
    Outcome outcome;
    try {
        outcome.index = BuildFileIndex(dataFolder, mode, threads);
    } catch (const FileError& e) {
        outcome.errorPath = e.Path();
        outcome.errorCause = e.Cause();
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputReader reader(data, size);
    const uint8_t flags = reader.Byte();
    const bool two = flags & 1;
    const unsigned threads = 1 + ((flags >> 1) & 7);
    const int first = 1 + reader.Byte() % kLastIndexedArchive;
    const int second = 1 + reader.Byte() % kLastIndexedArchive;
    const size_t firstLength = reader.Number(2) % (reader.Left() + 1);
    const std::vector<uint8_t> firstBytes = reader.Take(firstLength);
    const std::vector<uint8_t> secondBytes = reader.Rest();

    const std::string folder = fuzz::ScratchFolder() + "data";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    fuzz::WriteScratchFile("data/" + IndexedArchiveName(first), firstBytes.data(), firstBytes.size());
    if (two && second != first)
        fuzz::WriteScratchFile("data/" + IndexedArchiveName(second), secondBytes.data(), secondBytes.size());
    const std::string dataFolder = folder + "\\";

    const Outcome whole = Build(dataFolder, IndexReadMode::WholeArchive, 1);
    const Outcome streamed = Build(dataFolder, IndexReadMode::Streamed, threads);
    FUZZ_CHECK(whole.index == streamed.index);
    FUZZ_CHECK(whole.errorPath == streamed.errorPath);
    FUZZ_CHECK(whole.errorCause == streamed.errorCause);

    if (streamed.index) {
        const ParsedFileIndex parsed = ParseFileIndex(*streamed.index, "fifa.fat");
        FUZZ_CHECK(parsed.records.size() == parsed.declaredCount);
        for (const IndexRecord& record : parsed.records)
            FUZZ_CHECK(record.archiveNumber == first || (two && record.archiveNumber == second));
    }

    // The rebuild on disk, over an old index that must survive a failure.
    const uint8_t oldIndex[] = {'o', 'l', 'd'};
    const std::string indexPath = fuzz::WriteScratchFile("data/fifa.fat", oldIndex, sizeof oldIndex);
    bool rebuilt = false;
    try {
        RebuildFileIndex(indexPath, dataFolder);
        rebuilt = true;
    } catch (const FileError&) {
    }
    FUZZ_CHECK(rebuilt == streamed.index.has_value());
    const std::vector<uint8_t> onDisk = os::ReadWholeFile(indexPath);
    if (rebuilt)
        FUZZ_CHECK(onDisk == *streamed.index);
    else
        FUZZ_CHECK(onDisk == std::vector<uint8_t>(oldIndex, oldIndex + sizeof oldIndex));
    // Nothing but the archives and the index is left in the folder.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    FUZZ_CHECK(files == (two && second != first ? 3u : 2u));
    return 0;
}
