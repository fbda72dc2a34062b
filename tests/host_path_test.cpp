// Paths in two parts on Linux: the host part (a folder the user or the system
// names) as the system gives it, the game-relative ANSI part through the code
// page and matched in any letter case below it; the core's cuts and joins
// keep both whole; marks carried by a pack's names open no way out; messages
// show both parts as the user spells them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/CodePage.h"
#include "os/FaultInjection.h"
#include "os/File.h"
#include "os/PathText.h"

namespace fs = std::filesystem;

namespace {

class HostPartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(os::SetAnsiCodePage(1252));
        std::string pattern = "/tmp/bigpatch-host-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern.data()));
        root_ = fs::canonical(pattern).string();
    }
    void TearDown() override
    {
        os::SetFaultInjector(nullptr);
        fs::remove_all(root_);
    }

    void Put(const std::string& relative, const std::string& text) const
    {
        fs::create_directories(fs::path(root_ + "/" + relative).parent_path());
        std::ofstream(root_ + "/" + relative, std::ios::binary) << text;
    }
    // A host path under the test's folder as the command line gives it.
    std::string Host(const std::string& relative) const { return os::PathFromHost(root_ + "/" + relative); }

    std::string root_;
};

// Every name of a host path comes back exactly, whatever the code page
// spells; "." and ".." keep their meaning.
TEST_F(HostPartTest, AHostPathIsUsedAsTheSystemGaveIt)
{
    const std::string names[] = {
        "\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B/FIFA 2005",  // Игры, beyond 1252
        "we\\ird/game",                                 // a backslash is a letter here
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",         // 日本語
        "Caf\xC3\xA9",
        "bytes \xFF\xFE no UTF-8",
        "marks \x01\x02\x03 in a name",
        "a/./b/../c/",
    };
    for (int codePage : {1252, 1251, 932}) {
        ASSERT_TRUE(os::SetAnsiCodePage(codePage));
        for (const std::string& name : names) {
            SCOPED_TRACE(name + " in " + std::to_string(codePage));
            EXPECT_EQ(os::HostPath(Host(name)), root_ + "/" + name);
            EXPECT_EQ(os::ShownText(Host(name)), root_ + "/" + name);
        }
    }
    // One run of host text over several names means the same.
    EXPECT_EQ(os::HostPath(os::HostText(root_ + "/we\\ird/\xD0\x98") + "\\x"), root_ + "/we\\ird/\xD0\x98/x");
    // Relative host paths too.
    EXPECT_EQ(os::HostPath(os::PathFromHost("we\\ird")), "we\\ird");
    EXPECT_EQ(os::HostPath(os::PathFromHost("../x")), "../x");
}

// The host part is matched in no other letter case; what is appended to it
// is, through the code page, as a Windows name would be.
TEST_F(HostPartTest, OnlyTheRelativePartIsMatchedInAnyCase)
{
    Put("Game/data/caf\xC3\xA9.txt", "x");
    EXPECT_FALSE(os::FolderExists(Host("game")));
    EXPECT_EQ(os::HostPath(Host("game") + "\\data"), root_ + "/game/data");
    EXPECT_TRUE(os::FolderExists(Host("Game")));
    EXPECT_EQ(os::HostPath(Host("Game") + "\\DATA\\CAF\xE9.TXT"), root_ + "/Game/data/caf\xC3\xA9.txt");
    EXPECT_EQ(os::ReadWholeFile(Host("Game/") + "Data\\Caf\xE9.txt"), std::vector<uint8_t>{'x'});
}

// A double-byte character whose trail byte is a backslash is one name.
TEST_F(HostPartTest, ADoubleByteCharacterIsNeverCutAtItsTrailByte)
{
    ASSERT_TRUE(os::SetAnsiCodePage(932));
    // 0x95 0x5C is 表 in Shift-JIS.
    EXPECT_EQ(os::HostPath(Host("g") + "\\\x95\x5C\\x.txt"), root_ + "/g/\xE8\xA1\xA8/x.txt");
}

// The core cuts a path at its last separator, appends to a folder, takes the
// extension off a file name and adds a temporary's letters: every name stays
// what it was.
TEST_F(HostPartTest, TheCoresCutsAndJoinsKeepNamesWhole)
{
    const std::string archive = Host("\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B.x/we\\ird.big");
    const size_t cut = archive.find_last_of("\\/");
    EXPECT_EQ(os::HostPath(archive.substr(0, cut + 1) + "made.txt"),
              root_ + "/\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B.x/made.txt");
    const size_t dot = archive.find_last_of('.');
    EXPECT_EQ(os::HostPath(archive.substr(0, dot) + ".bh"), root_ + "/\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B.x/we\\ird.bh");
    EXPECT_EQ(os::HostPath(archive + ".bptmpabc"), root_ + "/\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B.x/we\\ird.big.bptmpabc");

    // Written, listed and flushed through such paths.
    os::CreateFolders(Host("we\\ird/\xE6\x97\xA5") + "\\sub\\deeper");
    EXPECT_TRUE(fs::is_directory(root_ + "/we\\ird/\xE6\x97\xA5/sub/deeper"));
    os::WriteWholeFile("abc", 3, Host("we\\ird/\xE6\x97\xA5") + "\\sub\\n\xE9.txt");
    EXPECT_TRUE(fs::is_regular_file(root_ + "/we\\ird/\xE6\x97\xA5/sub/n\xC3\xA9.txt"));
    std::vector<std::string> listed = os::ListFilesUnder(Host("we\\ird/\xE6\x97\xA5") + "\\");
    EXPECT_EQ(listed, std::vector<std::string>{"sub\\n\xE9.txt"});  // names below it in the code page
    EXPECT_FALSE(fs::exists(root_ + "/we"));
}

// Marks in what a pack names (a target, an entry) decode to nothing that
// leaves the folder: a name of host text that is a step is refused, and a
// separator hidden behind an escape is no separator.
TEST_F(HostPartTest, MarksInAPacksNamesOpenNoWayOut)
{
    Put("game/x", "in");
    Put("secret", "out");
    const std::string game = Host("game") + "\\";
    for (const std::string& hostile : {std::string("\x01..\x02\\secret"), std::string("\x01.\x02\\x"),
                                       std::string("\x01\x03/..\x02\\secret")}) {
        SCOPED_TRACE(hostile);
        EXPECT_FALSE(os::FileExists(game + hostile));
        try {
            os::ReadWholeFile(game + hostile);
            ADD_FAILURE() << "read through " << hostile;
        } catch (const FileError& e) {
            EXPECT_EQ(e.Path(), game + hostile);  // the path as the caller gave it
        }
    }
    // An escaped backslash is a letter of a name on POSIX, inside the folder.
    os::WriteWholeFile("n", 1, game + "\x01..\x03" "b\x02");
    EXPECT_TRUE(fs::is_regular_file(root_ + "/game/..\\"));
}

// What a failure names and what the fault injector sees is the path as the
// caller spelled it; shown to the user, its host part reads as typed.
TEST_F(HostPartTest, FailuresNameThePathAsGiven)
{
    const std::string missing = Host("\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B") + "\\data\\fifa.fat";
    try {
        os::ReadWholeFile(missing);
        ADD_FAILURE() << "read a missing file";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Path(), missing);
        EXPECT_EQ(e.Kind(), FileErrorKind::NotFound);
        EXPECT_EQ(os::ShownText(e.Describe()),
                  root_ + "/\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B\\data\\fifa.fat: cannot open: No such file or directory");
    }
    std::vector<std::string> seen;
    os::SetFaultInjector([&](os::FileOp, const std::string& path) { seen.push_back(path); });
    const std::string target = Host("Caf\xC3\xA9") + "\\out.txt";
    fs::create_directories(root_ + "/Caf\xC3\xA9");
    os::WriteWholeFile("x", 1, target);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().rfind(target + ".bptmp", 0), 0u) << seen.front();
    EXPECT_EQ(seen.back(), target.substr(0, target.size() - 7));  // the folder flushed, spelled as given
}

// Text for the user: host text as it is, the rest through the code page,
// kept byte for byte where the code page has no character.
TEST(ShownText, HostTextAsItIsTheRestThroughTheCodePage)
{
    ASSERT_TRUE(os::SetAnsiCodePage(1251));
    const struct {
        std::string text, shown;
    } cases[] = {
        {"\xC8\xE3\xF0\xFB", "\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B"},  // Игры in 1251
        {os::HostText("Caf\xC3\xA9") + "\\\xC8.txt", "Caf\xC3\xA9\\\xD0\x98.txt"},
        {"A file error occurred with " + os::PathFromHost("/g/we\\ird") + "\\x:\ncause",
         "A file error occurred with /g/we\\ird\\x:\ncause"},
        {"\x98", "\x98"},  // no character in 1251
        {os::HostText(""), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::ShownText(c.text), c.shown) << c.text;
}

}  // namespace
