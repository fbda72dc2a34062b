/*
 * Compares a header file's raw bytes with an archive's directory and returns the disagreements as
 * readable lines. Too few bytes or a wrong magic ends the comparison at once; later findings
 * collect in one list, so a single call can report a wrong count, missing records and differing
 * entries together. Records are matched by position, since the header file holds no names.
 */
#include "archive/BigHeaderFile.h"

#include <algorithm>

namespace {

constexpr size_t kFixedPart = 16;  // magic, length, count, length
constexpr size_t kRecordSize = 8;  // offset, size

std::string Record(uint32_t offset, uint32_t size)
{
    return "offset " + std::to_string(offset) + ", size " + std::to_string(size);
}

}  // namespace

std::vector<std::string> BigHeaderFileDifferences(const std::vector<uint8_t>& bytes, const BigDirectory& directory,
                                                  size_t shownEntries)
{
    // The size test comes first: it keeps the magic comparison and the count's load inside the
    // buffer.
    if (bytes.size() < kFixedPart || std::memcmp(bytes.data(), kBigHeaderFileMagic, sizeof kBigHeaderFileMagic) != 0)
        return {"it is not a header file: it does not start with BINF and its 12 bytes of counts"};

    std::vector<std::string> lines;
    const uint32_t listed = LoadBE32(&bytes[kBigEntryCountOffset]);
    const size_t held = directory.entries.size();
    if (listed != held)
        lines.push_back("it lists " + std::to_string(listed) + " entries, the archive holds " + std::to_string(held));
    // Whole records only: 39 bytes give (39 - 16) / 8 = 2, and the last 7 bytes are ignored.
    const size_t present = (bytes.size() - kFixedPart) / kRecordSize;
    if (present < listed)
        lines.push_back("it holds " + std::to_string(bytes.size()) + " bytes, too few for its " +
                        std::to_string(listed) + " entries (" + std::to_string(BigHeaderFileSize(listed)) + ")");

    // Entries beyond the shorter list are already told by the count.
    const size_t compared = std::min({size_t{listed}, present, held});
    size_t differing = 0;
    for (size_t i = 0; i < compared; ++i) {
        const uint8_t* record = &bytes[kFixedPart + i * kRecordSize];
        const uint32_t offset = LoadBE32(record);
        const uint32_t size = LoadBE32(record + 4);
        const BigDirectoryEntry& entry = directory.entries[i];
        if (offset == static_cast<uint32_t>(entry.offset) && size == entry.size)
            continue;
        // Counts past the limit too, so that 5 differences with 3 shown end in "2 more entries
        // differ".
        if (differing++ < shownEntries)
            lines.push_back("entry " + std::to_string(i) + " (\"" + entry.name + "\"): " + Record(offset, size) +
                            " in the header file, " + Record(static_cast<uint32_t>(entry.offset), entry.size) +
                            " in the archive");
    }
    if (differing > shownEntries)
        lines.push_back(std::to_string(differing - shownEntries) + " more entries differ");
    return lines;
}
