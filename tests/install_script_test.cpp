// The install script: 402-byte records copied byte for byte, in order.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "packfile/InstallScript.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One record's 402 bytes: name, target, then the two flag bytes. The text
// fields are filled with `filler` after their 0 byte.
Bytes Record(const std::string& name, const std::string& target, uint8_t intoArchive,
             uint8_t operation, uint8_t filler = 0)
{
    Bytes r(402, filler);
    std::memcpy(r.data(), name.data(), name.size());
    r[name.size()] = 0;
    std::memcpy(r.data() + 200, target.data(), target.size());
    r[200 + target.size()] = 0;
    r[400] = intoArchive;
    r[401] = operation;
    return r;
}

// Bytes that differ at every position, so a record taken from the wrong
// place shows.
Bytes Pattern(size_t length)
{
    Bytes b(length);
    for (size_t i = 0; i < length; ++i)
        b[i] = static_cast<uint8_t>(i * 7 + i / 251 + 1);
    return b;
}

TEST(InstallScript, OneRecordPerWhole402Bytes)
{
    struct Case {
        size_t length;
        size_t records;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{401, 0}, Case{402, 1}, Case{403, 1},
                         Case{803, 1}, Case{804, 2}, Case{805, 2}, Case{402 * 5 + 401, 5}}) {
        SCOPED_TRACE(c.length);
        const Bytes script = Pattern(c.length);
        InstallRecordList records;
        LoadInstallScript(script.data(), script.size(), records);
        ASSERT_EQ(records.size(), c.records);
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(std::memcmp(records[i].get(), script.data() + 402 * i, 402), 0) << "record " << i;
    }
}

TEST(InstallScript, NothingIsReadForAnEmptyScript)
{
    InstallRecordList records;
    LoadInstallScript(nullptr, 0, records);
    EXPECT_TRUE(records.empty());
}

TEST(InstallScript, FlagBytesAreCarriedAsStored)
{
    const std::pair<uint8_t, uint8_t> flags[] = {{0x00, 0x00}, {0x00, 0x01}, {0x01, 0x00},
                                                 {0x01, 0x01}, {0x05, 0x01}, {0x01, 0x02},
                                                 {0xFF, 0xFF}};
    Bytes script;
    for (const auto& [into, op] : flags) {
        const Bytes r = Record("entry.fsh", "data\\cmn.big", into, op, 0xAA);
        script.insert(script.end(), r.begin(), r.end());
    }
    InstallRecordList records;
    LoadInstallScript(script.data(), script.size(), records);
    ASSERT_EQ(records.size(), std::size(flags));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]->intoArchive, flags[i].first);
        EXPECT_EQ(records[i]->operation, flags[i].second);
        EXPECT_EQ(RecordName(*records[i]), "entry.fsh");
        EXPECT_EQ(RecordTarget(*records[i]), "data\\cmn.big");
    }
}

TEST(InstallScript, TextsEndAtTheirZeroByteWhateverFollows)
{
    // abc.txt, its 0 byte, and 192 further bytes of any value.
    Bytes r = Record("abc.txt", "data\\", 0, 0);
    for (size_t i = 8; i < 200; ++i)
        r[i] = static_cast<uint8_t>(0x80 + i);
    for (size_t i = 206; i < 400; ++i)
        r[i] = 'Z';
    InstallRecordList records;
    LoadInstallScript(r.data(), r.size(), records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RecordName(*records[0]), "abc.txt");
    EXPECT_EQ(RecordTarget(*records[0]), "data\\");
    // The junk is carried along untouched.
    EXPECT_EQ(std::memcmp(records[0].get(), r.data(), 402), 0);
}

TEST(InstallScript, ATextWithoutAZeroByteIsReadWithinItsField)
{
    Bytes r(402, 0);
    std::memset(r.data(), 'n', 200);        // name: 200 bytes, no 0 byte
    std::memset(r.data() + 200, 't', 200);  // target: the same
    r[400] = 1;
    r[401] = 1;
    InstallRecordList records;
    LoadInstallScript(r.data(), r.size(), records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RecordName(*records[0]), std::string(200, 'n'));    // not running into target
    EXPECT_EQ(RecordTarget(*records[0]), std::string(200, 't'));  // nor into the flags
}

TEST(InstallScript, KeepsTheOrderAndAppendsToTheList)
{
    Bytes first, second;
    for (const char* n : {"one", "two", "three"}) {
        const Bytes r = Record(n, "t", 1, 0);
        first.insert(first.end(), r.begin(), r.end());
    }
    for (const char* n : {"four", "five"}) {
        const Bytes r = Record(n, "u", 0, 0);
        second.insert(second.end(), r.begin(), r.end());
    }
    second.push_back(0x42);  // a partial record: ignored

    InstallRecordList records;
    LoadInstallScript(first.data(), first.size(), records);
    const InstallRecord* kept = records[0].get();
    LoadInstallScript(second.data(), second.size(), records);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].get(), kept);  // earlier records stay as they were
    const char* expected[] = {"one", "two", "three", "four", "five"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(RecordName(*records[i]), expected[i]);
    EXPECT_EQ(RecordTarget(*records[4]), "u");
}

TEST(InstallScript, RecordsAreCopiesOfTheScript)
{
    Bytes script = Record("name", "target", 1, 1);
    InstallRecordList records;
    LoadInstallScript(script.data(), script.size(), records);
    std::fill(script.begin(), script.end(), 0xEE);  // the pack's bytes released
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RecordName(*records[0]), "name");
    EXPECT_EQ(records[0]->operation, 1);
}

TEST(InstallScript, SetRecordTextFitsAt199Bytes)
{
    InstallRecord r;
    std::memset(&r, 'x', sizeof r);
    EXPECT_TRUE(SetRecordText(r.name, std::string(199, 'a')));
    EXPECT_EQ(RecordName(r), std::string(199, 'a'));
    EXPECT_EQ(r.name[199], 0);
    EXPECT_FALSE(SetRecordText(r.target, std::string(200, 'b')));
    EXPECT_FALSE(SetRecordText(r.target, std::string("a\0b", 3)));
    EXPECT_TRUE(SetRecordText(r.target, "short"));
    EXPECT_EQ(RecordTarget(r), "short");
    EXPECT_EQ(r.target[6], 0);  // the rest of the field is cleared
}

}  // namespace
