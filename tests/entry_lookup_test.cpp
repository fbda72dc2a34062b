// Name lookups through the hash of folded names find exactly what the walk
// through the list finds, under single- and double-byte code pages, and keep
// doing so as entries are appended and renamed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "archive/EntryLookup.h"
#include "archive/StreamedBigArchive.h"
#include "os/CodePage.h"
#include "os/NameCompare.h"

namespace {

struct Named {
    std::string name;
};

// Names that differ in letter case, in bytes that fold only under some code
// pages (Shift-JIS full-width a and A: 82 81 / 82 60), in length, and twins.
std::vector<std::string> Alphabet()
{
    return {"a", "A", "b", "\\", "/", ".", "\xE9", "\xC9", "\x82\x81", "\x82\x60", "\x82", "z", "Z", "_"};
}

class EntryLookupTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_TRUE(os::SetAnsiCodePage(GetParam())); }
    void TearDown() override { os::SetAnsiCodePage(1252); }
};

TEST_P(EntryLookupTest, TheIndexFindsWhatTheWalkFinds)
{
    std::mt19937 random(GetParam());
    const std::vector<std::string> alphabet = Alphabet();
    const auto name = [&] {
        std::string n;
        const size_t length = 1 + random() % 4;
        for (size_t k = 0; k < length; ++k)
            n += alphabet[random() % alphabet.size()];
        return n;
    };
    std::vector<Named> entries;
    EntryNameIndex index;
    for (int round = 0; round < 400; ++round) {
        // Appends keep the index; it is built on the first lookup of a long list.
        const Named added{name()};
        index.Appended(added.name, entries.size());
        entries.push_back(added);
        for (int probe = 0; probe < 8; ++probe) {
            const std::string wanted = probe == 0 ? entries[random() % entries.size()].name : name();
            ASSERT_EQ(index.Find(entries, wanted), FindEntryNamed(entries, wanted))
                << "code page " << GetParam() << ", " << entries.size() << " entries";
        }
    }
}

TEST_P(EntryLookupTest, KeysAgreeWithTheComparison)
{
    const std::vector<std::string> alphabet = Alphabet();
    for (const std::string& a : alphabet)
        for (const std::string& b : alphabet)
            for (const std::string& c : alphabet) {
                const std::string x = a + c, y = b + c;
                if (os::NamesEqualNoCase(x, y)) {
                    EXPECT_EQ(os::NameFoldKey(x), os::NameFoldKey(y)) << x << " " << y;
                }
            }
}

INSTANTIATE_TEST_SUITE_P(CodePages, EntryLookupTest, ::testing::Values(1252, 932));

// The archives keep their index true through their own changes.
TEST(EntryLookup, ArchivesFollowAppendsAndRenames)
{
    ASSERT_TRUE(os::SetAnsiCodePage(1252));
    BigArchive whole("x.big");
    StreamedBigArchive streamed("x.big");
    for (int i = 0; i < 100; ++i) {
        BigEntry entry;
        entry.name = "entry" + std::to_string(i);
        whole.AddEntry(entry);
        streamed.AddEntry(entry);
    }
    EXPECT_EQ(whole.FindEntry("ENTRY42"), 42);
    EXPECT_EQ(streamed.FindEntry("ENTRY42"), 42);

    whole.GetEntry(42).name = "renamed";
    streamed.ReplaceEntry(42, "renamed", {});
    for (const char* name : {"entry42", "RENAMED"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(whole.FindEntry(name), std::string(name) == "RENAMED" ? 42 : -1);
        EXPECT_EQ(streamed.FindEntry(name), std::string(name) == "RENAMED" ? 42 : -1);
    }
    // A second entry of one name: the first is found.
    BigEntry twin;
    twin.name = "Entry7";
    whole.AddEntry(twin);
    streamed.AddEntry(twin);
    EXPECT_EQ(whole.FindEntry("entry7"), 7);
    EXPECT_EQ(streamed.FindEntry("entry7"), 7);
    EXPECT_EQ(whole.FindEntry("entry100"), -1);
}

}  // namespace
