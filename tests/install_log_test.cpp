// The install's log: what it says of a run that completes, of one that
// stops at a record, and of one that cannot start; and that everything
// still reaches the user interface it decorates.
#include <gtest/gtest.h>

#include "InstallFixtures.h"
#include "packfile/PackHash.h"
#include "packfile/PackIdentity.h"
#include "setup/InstallLog.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

class InstallLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(game.Path() / "data");
        request.gameFolder = game.Str();
        request.packPath = (packFolder.Path() / "files.data").string();
    }

    InstallOutcome Run(RecordingUi& shown, LoggedBoxes boxes = LoggedBoxes::Shown)
    {
        return RunLoggedInstall(request, "the pack", records, shown,
                                [this](const std::string& line) { lines.push_back(line); }, boxes);
    }

    std::string Data(const std::string& name) const { return (game.Path() / "data" / name).string(); }

    // The first `count` lines from the one that says a box is shown (or
    // passed, unseen, to a silent run's interface).
    Lines BoxLines(size_t count) const
    {
        auto from = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("box shown:", 0) == 0 || line.rfind("box (silent):", 0) == 0;
        });
        const size_t left = static_cast<size_t>(lines.end() - from);
        return Lines(from, from + static_cast<std::ptrdiff_t>(std::min(count, left)));
    }

    TempFolder game, packFolder;
    InstallRequest request;
    InstallRecordList records;
    Lines lines;
};

TEST_F(InstallLogTest, CompleteRunNamesEachRecordAndTheResult)
{
    WriteBig(Data("a.big"), {{"old.txt", B("old")}});
    WriteBig(request.packPath, {{"install.exec", Script({{"one.txt", "data\\a.big", 1, 0},
                                                         {"OLD.TXT", "data\\a.big", 1, 1},
                                                         {"readme.txt", "", 0, 0},
                                                         {"two.txt", "data\\a.big", 1, 7}})},
                                {"one.txt", B("1")},
                                {"old.txt", B("new")},
                                {"readme.txt", B("r")},
                                {kPackIdentityEntryName, PackIdentityBytes({"Kit A", "1.0", "A"})}});
    const std::string sha256 = PackHash(request.packPath);
    RecordingUi shown;
    EXPECT_EQ(Run(shown), InstallOutcome::Complete);
    EXPECT_EQ(lines, (Lines{"game: " + game.Str(), "pack: the pack", "records: 4",
                            "record 1/4 done: add one.txt to data\\a.big",
                            "record 2/4 done: replace OLD.TXT in data\\a.big",
                            "record 3/4 done: copy readme.txt to the game folder",
                            "record 4/4 done: none two.txt at data\\a.big",
                            "box shown: caption \"ok\", icon information", "box: Setup complete",
                            "installed as: 0001", "pack sha256: " + sha256, "pack name: Kit A 1.0 by A",
                            "result: complete"}));
    // The decorated interface saw the whole run as it would without the log.
    ASSERT_FALSE(shown.events.empty());
    EXPECT_EQ(shown.events.front(), "progress Wait, installing...");
    EXPECT_EQ(std::count(shown.events.begin(), shown.events.end(), "step"), 4);
    EXPECT_EQ(shown.events.back(), "box");
    EXPECT_EQ(shown.boxText, "Setup complete");
}

TEST_F(InstallLogTest, APackInstalledAlreadyNamesItsInstallAndChangesNothing)
{
    WriteBig(Data("a.big"), {{"old.txt", B("old")}});
    WriteBig(request.packPath, {{"install.exec", Script({{"one.txt", "data\\a.big", 1, 0}})},
                                {"one.txt", B("1")},
                                {kPackIdentityEntryName, PackIdentityBytes({"Kit A", "1.0", "A"})}});
    RecordingUi first;
    ASSERT_EQ(Run(first), InstallOutcome::Complete);
    const auto archive = ReadFile(Data("a.big"));
    lines.clear();
    request.installAgain = false;
    RecordingUi shown;
    EXPECT_EQ(Run(shown, LoggedBoxes::Silent), InstallOutcome::AlreadyInstalled);
    EXPECT_EQ(lines, (Lines{"game: " + game.Str(), "pack: the pack",
                            "installed already: install 0001 (Kit A 1.0) is this pack, byte for byte",
                            "pack sha256: " + PackHash(request.packPath), "pack name: Kit A 1.0 by A",
                            "result: not installed (installed already)"}));
    EXPECT_TRUE(shown.events.empty());
    EXPECT_EQ(ReadFile(Data("a.big")), archive);
}

TEST_F(InstallLogTest, StoppedRunsGiveEveryLineOfTheirBoxAndNoRecordAsDone)
{
    struct Case {
        const char* what;
        bool gameFound;
        Rec record;
        Lines box;
    };
    const Case cases[] = {
        {"game not found", false, {"in.txt", "data\\a.big", 1, 0},
         {"box shown: caption (the program's name), icon none", "box: error! fifa not found!!"}},
        {"archive cannot open", true, {"in.txt", "data\\none.big", 1, 0},
         {"box shown: caption (the program's name), icon none", "box: error opening big!!!"}},
        {"replace not in pack", true, {"missing.txt", "data\\a.big", 1, 1},
         {"box shown: caption (the program's name), icon none", "box: " + game.Str() + "data\\a.big",
          "box: Operation: replace", "box: \t\t\t\t\t\t\tfile not exists in files.data", "box: missing.txt"}},
    };
    WriteBig(Data("a.big"), {{"other.txt", B("o")}});
    WriteBig(request.packPath, {{"install.exec", Script({})}, {"in.txt", B("in")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBig(request.packPath, {{"install.exec", Script({c.record})}, {"in.txt", B("in")}});
        request.gameFolder = c.gameFound ? game.Str() : std::string();
        lines.clear();
        RecordingUi shown;
        EXPECT_EQ(Run(shown), InstallOutcome::Failed);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "game: " + (c.gameFound ? game.Str() : std::string("(not found)")));
        EXPECT_EQ(lines[1], "pack: the pack");
        EXPECT_EQ(lines.back(), "result: failed");
        EXPECT_EQ(BoxLines(c.box.size()), c.box);
        for (const std::string& line : lines)
            EXPECT_EQ(line.find(" done: "), std::string::npos) << line;
        EXPECT_EQ(shown.events.back(), "box");
    }
}

TEST_F(InstallLogTest, FileErrorIsWrittenInTheWordsOfItsBox)
{
    WriteBig(request.packPath, {{"install.exec", Script({{"in.txt", "missing\\", 0, 0}})}, {"in.txt", B("in")}});
    // The same box, seen in the window or passed unseen to a silent run.
    for (const LoggedBoxes boxes : {LoggedBoxes::Shown, LoggedBoxes::Silent}) {
        lines.clear();
        RecordingUi shown;
        EXPECT_EQ(Run(shown, boxes), InstallOutcome::Failed);
        ASSERT_EQ(shown.events.back(), "file error");
        const std::string text = FileErrorBoxText(shown.fileErrorPath, shown.fileErrorCause);
        const size_t feed = text.find('\n');
        EXPECT_EQ(BoxLines(3), (Lines{boxes == LoggedBoxes::Silent ? "box (silent): file error, icon stop"
                                                                   : "box shown: file error, icon stop",
                                      "box: " + text.substr(0, feed), "box: " + text.substr(feed + 1)}));
        EXPECT_EQ(lines.back(), "result: failed");
        for (const std::string& line : lines)
            EXPECT_EQ(line.rfind("installed as:", 0), std::string::npos) << line;
    }
}

}  // namespace
