// What a check of the game's index and header files finds, case by case:
// each damage is one finding, named by its file, and a file that cannot be
// read is a finding too, never a thrown error.
#include <gtest/gtest.h>

#include "ThreeArchiveGame.h"
#include "archive/StreamedBigArchive.h"
#include "gameindex/IndexVerification.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class IndexVerificationTest : public ThreeArchiveGameTest {};

// A game's header files, one per archive, as the writers make them.
void WriteHeaderFiles(const std::string& game)
{
    for (const char* name : {"zdata_01.big", "zdata_02.big", "zdata_03.big"}) {
        StreamedBigArchive archive = StreamedBigArchive::Open(game + "data/" + name);
        ASSERT_TRUE(archive.WriteHeaderFile()) << name;
    }
}

TEST_F(IndexVerificationTest, EachDamageIsOneFindingNamingItsFile)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& game)> damage;
        // Each problem: the file's name (the end of its path) and the start
        // of its cause.
        std::vector<std::pair<std::string, std::string>> problems;
        std::optional<size_t> records;  // what the archives give; nullopt: unread
        std::vector<std::string> missing;  // header files named as missing
    };
    const std::string fat = "fifa.fat";
    const std::vector<Case> cases = {
        {"as the game is", [](const std::string&) {}, {}, 5, {}},
        {"with its header files", WriteHeaderFiles, {}, 5, {}},
        {"no index", [](const std::string& game) { fs::remove(game + "data/fifa.fat"); },
         {{fat, "there is no index"}}, std::nullopt, {}},
        {"a record changed",
         [](const std::string& game) {
             Bytes index = ReadFile(game + "data/fifa.fat");
             index[kIndexHeaderSize + 12] ^= 1;  // record 0's size
             WriteFile(game + "data/fifa.fat", index);
         },
         {{fat, "record 0: the index has archive 1 entry 0"}, {fat, "record 0: the archives give archive 1 entry 0"}},
         5, {}},
        {"an archive the index does not know",
         [](const std::string& game) {
             fs::rename(game + "data/zdata_03.big", game + "zdata_03.big");
             RebuildFileIndex(game + "data/fifa.fat", game + "data/");
             fs::rename(game + "zdata_03.big", game + "data/zdata_03.big");
         },
         {{fat, "count: the index holds 4 records, the archives give 5"},
          {fat, "record 4: missing from the index: archive 3 entry 0"}},
         5, {}},
        {"no index at all in the file", [](const std::string& game) { WriteFile(game + "data/fifa.fat", B("BFAT")); },
         {{fat, ""}}, 5, {}},
        {"an archive that is no archive", [](const std::string& game) { WriteFile(game + "data/zdata_02.big", B("junk")); },
         {{"zdata_02.big", ""}}, std::nullopt, {}},
        {"a header file changed, another missing",
         [](const std::string& game) {
             WriteHeaderFiles(game);
             Bytes header = ReadFile(game + "data/zdata_01.bh");
             header.back() ^= 0x20;
             WriteFile(game + "data/zdata_01.bh", header);
             fs::remove(game + "data/zdata_03.bh");
         },
         {{"zdata_01.bh", ""}}, 5, {"zdata_03.bh"}},
        // Its index check and its header file's meet the same failure: one
        // problem.
        {"a header file beside an archive that is no archive",
         [](const std::string& game) {
             WriteHeaderFiles(game);
             WriteFile(game + "data/zdata_02.big", B("junk"));
         },
         {{"zdata_02.big", ""}}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = FreshGame();
        c.damage(game);
        const Files damaged = GameFiles(root / "game");
        const GameIndexFindings findings = VerifyGameIndex(game);
        const std::vector<IndexProblem> problems = findings.Problems();
        ASSERT_EQ(problems.size(), c.problems.size());
        for (size_t i = 0; i < problems.size(); ++i) {
            const std::string& file = problems[i].file;
            EXPECT_TRUE(file.size() >= c.problems[i].first.size() &&
                        file.compare(file.size() - c.problems[i].first.size(), std::string::npos,
                                     c.problems[i].first) == 0)
                << file;
            EXPECT_EQ(problems[i].cause.rfind(c.problems[i].second, 0), 0u) << problems[i].cause;
            EXPECT_FALSE(problems[i].cause.empty());
        }
        EXPECT_EQ(findings.records, c.records);
        // The index itself matches where every problem is a header file's.
        const bool indexProblem = std::any_of(c.problems.begin(), c.problems.end(),
                                              [](const auto& p) { return p.first.find(".bh") == std::string::npos; });
        EXPECT_EQ(findings.IndexMatches(), !indexProblem);
        ASSERT_EQ(findings.missingHeaderFiles.size(), c.missing.size());
        for (size_t i = 0; i < c.missing.size(); ++i)
            EXPECT_NE(findings.missingHeaderFiles[i].find(c.missing[i]), std::string::npos);
        EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), damaged), kSameFiles) << "the check changed the game";
    }
}

}  // namespace
