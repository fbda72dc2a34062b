// Program files: which names Windows runs or loads as code, the plan's mark
// on each record that puts one into the game folder, and that the run names
// them (to its user interface and its log) before anything changes.
#include <gtest/gtest.h>

#include "InstallFixtures.h"
#include "setup/InstallLog.h"
#include "install/InstallPlan.h"
#include "install/ProgramFiles.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

struct NameCase {
    const char* relative;
    bool program;
};

const NameCase kNameCases[] = {
    // Every extension of the list, in any letter case.
    {"setup.exe", true}, {"dinput8.dll", true}, {"loader.asi", true}, {"run.bat", true},
    {"run.cmd", true}, {"old.com", true}, {"saver.scr", true}, {"x.ps1", true},
    {"x.vbs", true}, {"x.js", true}, {"x.msi", true}, {"keys.reg", true},
    {"game.lnk", true}, {"panel.cpl", true}, {"driver.sys", true},
    {"DINPUT8.DLL", true}, {"Loader.Asi", true}, {"X.Ps1", true},
    // Inside a target folder, with either separator.
    {"scripts\\loader.asi", true}, {"plugins/d3d9.dll", true}, {"a\\b\\c\\x.EXE", true},
    // As Windows reads the name: trailing dots and blanks dropped.
    {"dinput8.dll.", true}, {"dinput8.dll ", true}, {"x.exe. .", true},
    // Not programs: other extensions, the extension of a folder, a name
    // that only starts or holds one, no extension at all.
    {"readme.txt", false}, {"data\\zdata_02.big", false}, {"kit.fsh", false},
    {"x.dll.txt", false}, {"x.exe_", false}, {"x.jsx", false}, {"x.dl", false},
    {"exe", false}, {"dll", false}, {"scripts.asi\\readme.txt", false}, {"x.", false},
    {"", false}, {"docs\\", false}, {".exe\\notes", false},
};

TEST(ProgramFiles, EachNameIsAProgramFileOrNot)
{
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(IsProgramFile(c.relative), c.program);
    }
}

class ProgramFilesPlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(game.Path() / "data");
        fs::create_directories(game.Path() / "scripts");
        WriteBig((game.Path() / "data" / "a.big").string(), {{"old.txt", B("old")}});
        request.gameFolder = game.Str();
        request.packPath = (packFolder.Path() / "files.data").string();
        // Two program files among loose files, one of them written twice,
        // and a .dll that goes into an archive, where nothing runs it.
        WriteBig(request.packPath, {{"install.exec", Script({{"DINPUT8.DLL", "", 0, 0},
                                                             {"readme.txt", "", 0, 0},
                                                             {"loader.asi", "scripts\\", 0, 0},
                                                             {"inside.dll", "data\\a.big", 1, 0},
                                                             {"dinput8.dll", "", 0, 0}})},
                                    {"DINPUT8.DLL", B("MZ")},
                                    {"readme.txt", B("r")},
                                    {"loader.asi", B("MZ")},
                                    {"inside.dll", B("MZ")}});
    }

    TempFolder game, packFolder;
    InstallRequest request;
};

TEST_F(ProgramFilesPlanTest, ThePlanMarksEveryRecordThatPutsAProgramFileIntoTheGameFolder)
{
    const InstallPlan plan = PlanInstall(request);
    ASSERT_TRUE(plan.Holds());
    std::vector<bool> marks;
    for (const PlannedRecord& r : plan.records)
        marks.push_back(r.program);
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false, true}));
    // Each file once, though two records write it.
    EXPECT_EQ(ProgramFilesOf(plan), (std::vector<std::string>{"DINPUT8.DLL", "scripts\\loader.asi"}));
}

TEST_F(ProgramFilesPlanTest, TheRunNamesThemBeforeAnythingChangesAndTheLogKeepsThem)
{
    RecordingUi shown;
    InstallRecordList records;
    std::vector<std::string> lines;
    ASSERT_EQ(RunLoggedInstall(request, "the pack", records, shown,
                               [&](const std::string& line) { lines.push_back(line); }),
              InstallOutcome::Complete);
    // Told first, before the progress display and before any file is staged.
    ASSERT_FALSE(shown.events.empty());
    EXPECT_EQ(shown.events.front(), "program files DINPUT8.DLL, scripts\\loader.asi");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "program file: DINPUT8.DLL (Windows runs or loads it as code)"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "program file: scripts\\loader.asi (Windows runs or loads it as code)"), lines.end());
}

TEST_F(ProgramFilesPlanTest, AnInstallThatStopsNamesNoProgramFile)
{
    fs::remove_all(game.Path() / "scripts");  // the installer makes no folders
    RecordingUi shown;
    InstallRecordList records;
    ASSERT_EQ(RunInstall(request, records, shown), InstallOutcome::Failed);
    for (const std::string& event : shown.events)
        EXPECT_EQ(event.rfind("program files", 0), std::string::npos) << event;
}

}  // namespace
