// Finding the game in the Wine prefixes of Steam, Lutris, Bottles and
// PlayOnLinux under a made-up home, and reading the little of Steam's and
// Lutris's files that names them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "install/GameFolder.h"
#include "os/CodePage.h"
#include "os/File.h"
#include "os/PathText.h"
#include "os/Registry.h"
#include "os/WinePrefixes.h"

namespace fs = std::filesystem;

namespace {

using Role = os::WinePrefixPlace::Role;
using namespace std::string_literals;

// --- libraryfolders.vdf and a Lutris game's .yml ---------------------------------

TEST(SteamLibraryPaths, ReadsBothFormsAndPassesOverWhatDoesNotParse)
{
    struct Case {
        const char* what;
        std::string vdf;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"today's form",
         "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"\n\t\t\"label\"\t\t\"\"\n"
         "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games/Steam Library\"\n\t}\n}\n",
         {"/home/p/.local/share/Steam", "/mnt/games/Steam Library"}},
        {"the older form", "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n\t\"1\"\t\t\"/mnt/old\"\n}\n",
         {"/mnt/old"}},
        {"escapes and a comment", "// made by hand\n\"libraryfolders\" { \"0\" { \"PATH\" \"/mnt/a \\\"b\\\"\\\\c\" } }",
         {"/mnt/a \"b\"\\c"}},
        {"an app id deep inside is no library", "\"libraryfolders\" { \"0\" { \"apps\" { \"1\" \"/x\" } } }", {}},
        {"an empty path", "\"libraryfolders\" { \"0\" { \"path\" \"\" } }", {}},
        {"a quote that never closes", "\"libraryfolders\" { \"0\" { \"path\" \"/mnt/a", {}},
        {"more closing braces than opening", "} } } \"path\" \"/mnt/b\" }", {"/mnt/b"}},
        {"no text at all", "", {}},
        {"bytes of no format", "\0\xff{{{\"\x01"s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(os::SteamLibraryPaths(c.vdf), c.paths);
    }
    // A file listing endless libraries is not Steam's: the list stops.
    std::string many = "\"libraryfolders\" {";
    for (int i = 0; i < 10000; ++i)
        many += " \"" + std::to_string(i) + "\" { \"path\" \"/mnt/" + std::to_string(i) + "\" }";
    const std::vector<std::string> paths = os::SteamLibraryPaths(many + " }");
    ASSERT_FALSE(paths.empty());
    EXPECT_LE(paths.size(), 64u);
    EXPECT_EQ(paths[0], "/mnt/0");
}

TEST(LutrisGamePrefix, ReadsThePrefixOfTheGameSection)
{
    struct Case {
        const char* what;
        std::string yml;
        std::optional<std::string> prefix;
    };
    const Case cases[] = {
        {"plain", "game:\n  exe: /h/Games/fifa/drive_c/fifa.exe\n  prefix: /h/Games/fifa\nname: FIFA 2005\nrunner: wine\n",
         "/h/Games/fifa"},
        {"single quotes", "game:\n  prefix: '/h/Games/it''s fifa'\n", "/h/Games/it's fifa"},
        {"double quotes", "game:\n    prefix: \"/h/Games/fifa \\\"2005\\\"\"\n", "/h/Games/fifa \"2005\""},
        {"a comment after it", "game:\n  prefix: /h/Games/fifa # the prefix\n", "/h/Games/fifa"},
        {"under the home", "game:\n  prefix: ~/Games/fifa\n", "/home/player/Games/fifa"},
        {"CR LF line ends", "game:\r\n  prefix: /h/Games/fifa\r\n", "/h/Games/fifa"},
        {"another section's prefix", "wine:\n  prefix: /h/other\ngame:\n  exe: x\n", std::nullopt},
        {"a prefix at the top", "prefix: /h/top\n", std::nullopt},
        {"an empty prefix", "game:\n  prefix:\n", std::nullopt},
        {"null", "game:\n  prefix: null\n", std::nullopt},
        {"a quote that never closes", "game:\n  prefix: '/h/Games\n", std::nullopt},
        {"no game section", "name: FIFA 2005\n", std::nullopt},
        {"bytes of no format", "\0\xff:\n  prefix\n\x01"s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(os::LutrisGamePrefix(c.yml, "/home/player"), c.prefix);
    }
}

// A prefix's registry is searched for the key's name before it is read line
// by line: the name in any letter case, at any place, must still be found.
TEST(WineRegistryText, FindsTheKeyInAnyLetterCaseAndNothingWithoutIt)
{
    const std::string head = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
    const std::string value = "\"Install Dir\"=\"C:\\\\G\"\n";
    struct Case {
        std::string keyLine;
        bool found;
    };
    const Case cases[] = {
        {"[Software\\\\EA SPORTS\\\\FIFA 2005] 1", true},
        {"[software\\\\ea sports\\\\fifa 2005] 1", true},
        {"[SOFTWARE\\\\EA SPORTS\\\\FiFa 2005]", true},
        {"[Software\\\\EA SPORTS\\\\FIFA 2004] 1", false},
        {"[Software\\\\EA SPORTS\\\\FIFA 200] 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyLine);
        // At the very start of the text, and after a long run of other keys.
        for (const std::string& before : {std::string(), head + std::string(70000, '#') + "\n"}) {
            const std::optional<std::string> got =
                os::QueryWineRegistryText(before + c.keyLine + "\n" + value, "SOFTWARE\\EA SPORTS\\FIFA 2005",
                                          "Install Dir", 255);
            EXPECT_EQ(got.has_value(), c.found);
        }
    }
    // The name as the last bytes of the text, cut short of a whole key.
    EXPECT_EQ(os::QueryWineRegistryText("FIFA 2005", "SOFTWARE\\EA SPORTS\\FIFA 2005", "Install Dir", 255),
              std::nullopt);
}

// --- The search under a made-up home --------------------------------------------

const char kGameLine[] = "\"Install Dir\"=\"C:\\\\Games\\\\FIFA 2005\"";

class PrefixSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(os::SetAnsiCodePage(1252));
        char pattern[] = "/tmp/bigpatch-prefixes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        for (const char* name : {"HOME", "WINEPREFIX"})
            if (const char* old = std::getenv(name))
                saved_.emplace_back(name, old);
        setenv("HOME", home_.c_str(), 1);
        unsetenv("WINEPREFIX");
    }
    void TearDown() override
    {
        unsetenv("WINEPREFIX");
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
        fs::permissions(home_, fs::perms::owner_all);
        fs::remove_all(home_);
    }

    // A prefix at `relative` under the home, whose registry holds `line`
    // under the game's key, with its drive C: and the game's folder (which
    // holds the game's index, without which it would be no game's folder).
    std::string Prefix(const std::string& relative, const std::string& line = kGameLine)
    {
        const fs::path prefix = fs::path(home_) / relative;
        fs::create_directories(prefix / "drive_c/Games/FIFA 2005/data");
        std::ofstream(prefix / "drive_c/Games/FIFA 2005/data/fifa.fat") << "fat";
        fs::create_directories(prefix / "dosdevices");
        if (!fs::is_symlink(prefix / "dosdevices/c:"))
            fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
        std::ofstream(prefix / "system.reg") << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n"
                                             << "[Software\\\\EA SPORTS\\\\FIFA 2005] 1700000000\n" << line << "\n";
        return prefix.string();
    }
    std::string NoGamePrefix(const std::string& relative) { return Prefix(relative, "\"Other\"=\"x\""); }

    void Put(const std::string& relative, const std::string& text)
    {
        fs::create_directories((fs::path(home_) / relative).parent_path());
        std::ofstream(fs::path(home_) / relative, std::ios::binary) << text;
    }

    // The prefixes listed, as paths under the home.
    std::vector<std::string> PrefixesListed() const
    {
        std::vector<std::string> listed;
        for (const os::WinePrefixPlace& place : os::SearchedWinePrefixes())
            if (place.role == Role::Prefix && place.exists)
                listed.push_back(place.path.substr(home_.size() + 1));
        return listed;
    }

    std::string GameIn(const std::string& prefix) const { return prefix + "/drive_c/Games/FIFA 2005/"; }

    std::string home_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(PrefixSearchTest, FindsTheGameInEachKindOfPlace)
{
    struct Case {
        const char* kind;
        std::string prefix;  // under the home
        std::vector<std::pair<std::string, std::string>> files;  // what names it, if anything must
    };
    const Case cases[] = {
        {"Wine", ".wine", {}},
        {"Steam", ".steam/steam/steamapps/compatdata/7/pfx", {}},
        {"Steam", ".local/share/Steam/steamapps/compatdata/7/pfx", {}},
        {"Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata/7/pfx", {}},
        {"Steam", ".var/app/com.valvesoftware.Steam/.steam/steam/steamapps/compatdata/7/pfx", {}},
        {"Steam", "disk/Library/steamapps/compatdata/7/pfx",
         {{".local/share/Steam/steamapps/libraryfolders.vdf",
           "\"libraryfolders\" { \"0\" { \"path\" \"HOME/.local/share/Steam\" } \"1\" { \"path\" \"HOME/disk/Library\" } }"}}},
        {"Steam", "old/Library/steamapps/compatdata/7/pfx",
         {{".steam/steam/config/libraryfolders.vdf", "\"LibraryFolders\" { \"1\" \"HOME/old/Library\" }"}}},
        {"Lutris", "Games/fifa-2005", {}},
        {"Lutris", "prefixes/fifa", {{".config/lutris/games/fifa-2005-1.yml", "game:\n  prefix: HOME/prefixes/fifa\n"}}},
        {"Lutris", "prefixes/fifa", {{".local/share/lutris/games/fifa-2005-1.yml", "game:\n  prefix: ~/prefixes/fifa\n"}}},
        {"Bottles", ".local/share/bottles/bottles/FIFA", {}},
        {"Bottles", ".var/app/com.usebottles.bottles/data/bottles/bottles/FIFA", {}},
        {"PlayOnLinux", ".PlayOnLinux/wineprefix/FIFA2005", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        fs::remove_all(home_);
        fs::create_directories(home_);
        if (std::string(c.kind) == "Steam")
            fs::create_directories(fs::path(home_) / ".local/share/Steam/steamapps");
        for (auto [file, text] : c.files) {
            for (size_t at; (at = text.find("HOME")) != std::string::npos;)
                text.replace(at, 4, home_);
            Put(file, text);
        }
        const std::string prefix = Prefix(c.prefix);
        const GameFolderLookup lookup = LookUpGameFolder();
        ASSERT_EQ(lookup.found.size(), 1u) << lookup.detail;
        EXPECT_EQ(lookup.found[0].winePrefix, prefix);
        EXPECT_EQ(os::HostPath(lookup.folder), GameIn(prefix));
        EXPECT_EQ(ReadGameFolder(), lookup.folder);
        bool named = false;
        for (const GameSearchPlace& place : SearchGameInWinePrefixes())
            if (place.place.path == prefix) {
                EXPECT_EQ(place.place.kind, c.kind);
                EXPECT_FALSE(place.lookup.folder.empty());
                named = true;
            }
        EXPECT_TRUE(named);
    }
}

TEST_F(PrefixSearchTest, LooksInTheOrderGivenAndListsEachPrefixOnce)
{
    NoGamePrefix(".PlayOnLinux/wineprefix/a");
    NoGamePrefix(".local/share/bottles/bottles/b");
    NoGamePrefix("Games/c");
    NoGamePrefix("Games/b");
    NoGamePrefix(".local/share/Steam/steamapps/compatdata/9/pfx");
    NoGamePrefix(".local/share/Steam/steamapps/compatdata/10/pfx");
    NoGamePrefix(".wine");
    // The same library by a link, and a prefix a game file names twice.
    fs::create_directories(fs::path(home_) / ".steam");
    fs::create_directory_symlink(fs::path(home_) / ".local/share/Steam", fs::path(home_) / ".steam/steam");
    Put(".config/lutris/games/c.yml", "game:\n  prefix: " + home_ + "/Games/c\n");
    // A folder of ~/Games that is no prefix (a native game) is not one.
    fs::create_directories(fs::path(home_) / "Games/native-game");
    const std::vector<std::string> want = {
        ".wine",
        ".steam/steam/steamapps/compatdata/10/pfx",
        ".steam/steam/steamapps/compatdata/9/pfx",
        "Games/b",
        "Games/c",
        ".local/share/bottles/bottles/b",
        ".PlayOnLinux/wineprefix/a",
    };
    EXPECT_EQ(PrefixesListed(), want);
    // The holders come before their prefixes, each once.
    std::vector<std::string> holders;
    for (const os::WinePrefixPlace& place : os::SearchedWinePrefixes())
        if (place.role == Role::Holder)
            holders.push_back(place.kind + " " + place.path.substr(home_.size() + 1));
    const std::vector<std::string> wantHolders = {
        "Steam .steam/steam/steamapps/compatdata",
        "Steam .var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/compatdata",
        "Steam .var/app/com.valvesoftware.Steam/.steam/steam/steamapps/compatdata",
        "Lutris Games",
        "Lutris .config/lutris/games",
        "Lutris .local/share/lutris/games",
        "Bottles .local/share/bottles/bottles",
        "Bottles .var/app/com.usebottles.bottles/data/bottles/bottles",
        "PlayOnLinux .PlayOnLinux/wineprefix",
    };
    EXPECT_EQ(holders, wantHolders);
}

TEST_F(PrefixSearchTest, SeveralPrefixesWithTheGameAreNamedAndNoneIsChosen)
{
    const std::string wine = Prefix(".wine");
    NoGamePrefix("Games/other");
    const std::string steam = Prefix(".local/share/Steam/steamapps/compatdata/7/pfx");
    const std::string bottle = Prefix(".local/share/bottles/bottles/FIFA");
    const GameFolderLookup lookup = LookUpGameFolder();
    EXPECT_EQ(lookup.folder, "");
    ASSERT_EQ(lookup.found.size(), 3u);
    EXPECT_EQ(lookup.found[0].winePrefix, wine);
    EXPECT_EQ(lookup.found[1].winePrefix, steam);
    EXPECT_EQ(lookup.found[2].winePrefix, bottle);
    EXPECT_EQ(os::HostPath(lookup.found[2].folder), GameIn(bottle));
    for (const std::string& named : {wine, steam, bottle, std::string("--game DIR"), std::string("WINEPREFIX")})
        EXPECT_NE(lookup.detail.find(named), std::string::npos) << named << " in " << lookup.detail;
    EXPECT_EQ(lookup.detail.find("Games/other"), std::string::npos) << lookup.detail;
    EXPECT_EQ(ReadGameFolder(), "");
}

TEST_F(PrefixSearchTest, NoneFoundSaysWhereItLookedAndWhatStoodInTheWay)
{
    NoGamePrefix(".local/share/Steam/steamapps/compatdata/7/pfx");
    // The value is there in one, on a drive the prefix does not map.
    const std::string unmapped = Prefix("Games/fifa", "\"Install Dir\"=\"E:\\\\Games\\\\FIFA 2005\"");
    // In another, a 64-bit one, the value is where 64-bit programs look only.
    const std::string only64 = Prefix(".PlayOnLinux/wineprefix/FIFA64");
    std::ofstream(only64 + "/system.reg") << "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
                                          << "[Software\\\\EA SPORTS\\\\FIFA 2005] 1700000000\n" << kGameLine << "\n";
    const GameFolderLookup lookup = LookUpGameFolder();
    EXPECT_EQ(lookup.folder, "");
    EXPECT_TRUE(lookup.found.empty());
    const std::string shown = os::ShownText(lookup.detail);
    for (const std::string& part : {
             std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\EA SPORTS\\FIFA 2005 has no value \"Install Dir\" that a "
                         "32-bit program can read in any Wine prefix searched: "),
             home_ + "/.local/share/Steam/steamapps/compatdata (1 prefix)",
             home_ + "/Games (1 prefix)",
             std::string("other places searched are not there (bigpatch where lists them)"),
             "E:\\Games\\FIFA 2005\\, on a drive the Wine prefix " + unmapped + " does not map",
             std::string("give --game DIR, or WINEPREFIX=PREFIX"),
             " in " + only64 + "/system.reg (the value is in the 64-bit view only",
         })
        EXPECT_NE(shown.find(part), std::string::npos) << part << "\nin " << shown;
    // A place that does not exist is counted, not named.
    EXPECT_EQ(shown.find(home_ + "/.wine"), std::string::npos) << shown;
}

TEST_F(PrefixSearchTest, WinePrefixSetIsTheOnlyPrefixRead)
{
    Prefix(".wine");
    Prefix(".local/share/Steam/steamapps/compatdata/7/pfx");
    const std::string chosen = NoGamePrefix("chosen");
    setenv("WINEPREFIX", chosen.c_str(), 1);
    EXPECT_TRUE(os::SearchedWinePrefixes().empty());
    EXPECT_TRUE(SearchGameInWinePrefixes().empty());
    GameFolderLookup lookup = LookUpGameFolder();
    EXPECT_EQ(lookup.folder, "");
    EXPECT_TRUE(lookup.found.empty());
    EXPECT_NE(os::ShownText(lookup.detail).find(" in " + chosen + "/system.reg"), std::string::npos) << lookup.detail;
    EXPECT_EQ(lookup.detail.find(".wine"), std::string::npos) << lookup.detail;

    Prefix("chosen");
    lookup = LookUpGameFolder();
    EXPECT_EQ(os::HostPath(lookup.folder), GameIn(chosen));
    EXPECT_TRUE(lookup.found.empty());  // named, not found by searching
}

TEST_F(PrefixSearchTest, HostileFilesAndFoldersArePassedOver)
{
    const std::string steamRoot = home_ + "/.local/share/Steam";
    // A library file too big to be Steam's, whose library would hold the game.
    Prefix("huge/steamapps/compatdata/1/pfx");
    Put(".local/share/Steam/steamapps/libraryfolders.vdf",
        "\"libraryfolders\" { \"1\" { \"path\" \"" + home_ + "/huge\" } }" + std::string(2 << 20, ' '));
    // A game file that is a pipe, one that is garbage, one that is a link to itself.
    fs::create_directories(fs::path(home_) / ".config/lutris/games");
    ASSERT_EQ(mkfifo((home_ + "/.config/lutris/games/pipe.yml").c_str(), 0600), 0);
    Put(".config/lutris/games/garbage.yml", "\xff\xfe\0game:\n  prefix: '"s);
    fs::create_symlink("loop.yml", fs::path(home_) / ".config/lutris/games/loop.yml");
    // A holder whose entries are links in a loop, and a prefix whose
    // registry is a pipe.
    fs::create_directories(fs::path(home_) / ".local/share/bottles/bottles");
    fs::create_directory_symlink(".", fs::path(home_) / ".local/share/bottles/bottles/self");
    const std::string piped = home_ + "/.PlayOnLinux/wineprefix/piped";
    fs::create_directories(piped);
    ASSERT_EQ(mkfifo((piped + "/system.reg").c_str(), 0600), 0);
    // A registry file full of nothing a registry holds.
    Put("Games/noise/system.reg", std::string(100000, '['));

    const std::string found = Prefix("Games/the-one");
    const GameFolderLookup lookup = LookUpGameFolder();
    ASSERT_EQ(lookup.found.size(), 1u) << lookup.detail;
    EXPECT_EQ(lookup.found[0].winePrefix, found);
    for (const os::WinePrefixPlace& place : os::SearchedWinePrefixes())
        EXPECT_EQ(place.path.find("/huge/"), std::string::npos) << place.path;
}

TEST_F(PrefixSearchTest, AFolderThatCannotBeListedIsPassedOver)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";
    NoGamePrefix("Games/x");
    fs::permissions(fs::path(home_) / "Games", fs::perms::none);
    const std::string found = Prefix(".PlayOnLinux/wineprefix/FIFA");
    const GameFolderLookup lookup = LookUpGameFolder();
    fs::permissions(fs::path(home_) / "Games", fs::perms::owner_all);
    ASSERT_EQ(lookup.found.size(), 1u) << lookup.detail;
    EXPECT_EQ(lookup.found[0].winePrefix, found);
}

}  // namespace
