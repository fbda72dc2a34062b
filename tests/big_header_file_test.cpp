// The ".bh" header file: the bytes the writers put beside an archive, and the
// check that one still describes its archive, against hand-built files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/BigDirectory.h"
#include "archive/BigHeaderFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Most significant byte first, so Be(40) gives 00 00 00 28. Each cast keeps only the low eight
// bits of the shifted value.
Bytes Be(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// Least significant byte first, so Le(40) gives 28 00 00 00. In these files only the first length
// field uses this order.
Bytes Le(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// Joins the parts with no padding, so a field's offset is the total length of the parts before it.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
const Bytes kBinf = {'B', 'I', 'N', 'F'};

// Three entries: 10 bytes at 60, none at 70, 5 at 70.
BigDirectory ThreeEntries()
{
    BigDirectory directory;
    // The empty entry takes no room, so it shares offset 70 with the entry after it, and only the
    // size tells the two records apart.
    directory.entries = {{"a.txt", 60, 10}, {"empty", 70, 0}, {"sub\\c.dat", 70, 5}};
    return directory;
}

// The header file of ThreeEntries, field by field.
Bytes ThreeEntriesHeaderFile()
{
    return Cat({kBinf, Le(40), Be(3), Be(40),  // magic, L = 16 + 8 * 3 (LE), N, L (BE)
                Be(60), Be(10),                // a.txt
                Be(70), Be(0),                 // empty
                Be(70), Be(5)});               // sub\c.dat
}

TEST(BigHeaderFile, BytesAreTheLayoutFieldByField)
{
    // The expected bytes are spelled out by hand rather than taken from the writer, so a wrong
    // byte order or field order there shows up here.
    EXPECT_EQ(BigHeaderFileBytes(ThreeEntries().entries), ThreeEntriesHeaderFile());
    // With no entries the 16-byte header stands alone: count 0, and both lengths 16.
    EXPECT_EQ(BigHeaderFileBytes(std::vector<BigDirectoryEntry>{}), Cat({kBinf, Le(16), Be(0), Be(16)}));
}

TEST(BigHeaderFile, DifferencesNameWhatNoLongerMatches)
{
    const Bytes good = ThreeEntriesHeaderFile();
    // Overwrites bytes of a copy in place, leaving the length at 40, so the field must fit inside
    // the file. Record i starts at 16 + 8 * i, offset first and size four bytes later: 16 + 16 + 4
    // is the size of entry 2.
    const auto with = [&](size_t at, const Bytes& field) {
        Bytes copy = good;
        std::copy(field.begin(), field.end(), copy.begin() + static_cast<long>(at));
        return copy;
    };
    // The lines are compared whole and in order, so a mismatch in the count must come before the
    // lines on length or entries.
    struct Case {
        const char* label;
        Bytes file;
        std::vector<std::string> lines;
    };
    // The largest count needs 16 + 8 * 4294967295 = 34359738376 bytes. In 32 bits that sum would
    // wrap to 8, and the 40-byte file would seem long enough. In the longer archive's file the
    // fourth record has no partner, so it gets no line beyond the count mismatch.
    const Case cases[] = {
        {"the writer's own", good, {}},
        // The two length fields say nothing about the archive.
        {"length fields off", with(4, Cat({Le(99), Be(3), Be(12345)})), {}},
        {"bytes after the records", Cat({good, {1, 2, 3}}), {}},
        {"offset of entry 1", with(16 + 8, Be(71)),
         {"entry 1 (\"empty\"): offset 71, size 0 in the header file, offset 70, size 0 in the archive"}},
        {"size of entry 2", with(16 + 16 + 4, Be(6)),
         {"entry 2 (\"sub\\c.dat\"): offset 70, size 6 in the header file, offset 70, size 5 in the archive"}},
        // The old file of a bigger archive: more entries, and the first
        // ones in other places.
        {"an older, longer archive's",
         Cat({kBinf, Le(48), Be(4), Be(48), Be(60), Be(10), Be(70), Be(0), Be(80), Be(5), Be(85), Be(1)}),
         {"it lists 4 entries, the archive holds 3",
          "entry 2 (\"sub\\c.dat\"): offset 80, size 5 in the header file, offset 70, size 5 in the archive"}},
        {"fewer entries", Cat({kBinf, Le(32), Be(2), Be(32), Be(60), Be(10), Be(70), Be(0)}),
         {"it lists 2 entries, the archive holds 3"}},
        {"cut inside its records", Bytes(good.begin(), good.begin() + 30),
         {"it holds 30 bytes, too few for its 3 entries (40)"}},
        {"count far past the file", with(8, Be(0xFFFFFFFF)),
         {"it lists 4294967295 entries, the archive holds 3",
          "it holds 40 bytes, too few for its 4294967295 entries (34359738376)"}},
        {"another magic", with(0, {'B', 'I', 'G', 'F'}),
         {"it is not a header file: it does not start with BINF and its 12 bytes of counts"}},
        {"shorter than its counts", Bytes(good.begin(), good.begin() + 15),
         {"it is not a header file: it does not start with BINF and its 12 bytes of counts"}},
        {"empty", {}, {"it is not a header file: it does not start with BINF and its 12 bytes of counts"}},
    };
    // The limit of 5 exceeds the number of differing entries in each case, so no summary line
    // appears.
    for (const Case& c : cases)
        EXPECT_EQ(BigHeaderFileDifferences(c.file, ThreeEntries(), 5), c.lines) << c.label;
}

TEST(BigHeaderFile, DifferencesBeyondTheShownOnesAreCounted)
{
    BigDirectory directory;
    for (uint32_t i = 0; i < 10; ++i)
        directory.entries.push_back({"e" + std::to_string(i), static_cast<int32_t>(100 + i), 1});
    Bytes file = BigHeaderFileBytes(directory.entries);
    // Byte 7 of a record is the low byte of its big-endian size. Offsets stay as written, so each
    // entry differs by size alone.
    for (size_t i = 0; i < 10; ++i)
        file[16 + 8 * i + 7] = 2;  // every size 2
    const std::vector<std::string> lines = BigHeaderFileDifferences(file, directory, 3);
    // Three entries in full plus one summary line. The assertion stops the test before the
    // indexing below could run past the end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "entry 0 (\"e0\"): offset 100, size 2 in the header file, offset 100, size 1 in the archive");
    EXPECT_EQ(lines[2].substr(0, 12), "entry 2 (\"e2");
    EXPECT_EQ(lines[3], "7 more entries differ");
    // A limit of 0 still reports that something differs: the result is the count alone, not an
    // empty list, which would mean a match.
    EXPECT_EQ(BigHeaderFileDifferences(file, directory, 0), std::vector<std::string>{"10 more entries differ"});
}

}  // namespace
