// Where setup.exe finds files.data: the current folder first, as it always
// did, then beside the program; and what the box says when neither has it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "InstallFixtures.h"
#include "setup/SetupPack.h"
#include "os/PathText.h"
#include "os/ProgramFolders.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class SetupPackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(current.Path());
        fs::create_directories(program.Path());
        before = fs::current_path();
        fs::current_path(current.Path());
    }
    void TearDown() override { fs::current_path(before); }

    std::string ProgramFolder() const { return os::PathFromHost(program.Str()); }

    TempFolder current, program;
    fs::path before;
};

TEST_F(SetupPackTest, TakesTheCurrentFolderFirstThenTheProgramsFolder)
{
    struct Case {
        const char* what;
        bool inCurrent, beside;
        bool takesBeside;
    };
    const Case cases[] = {
        {"only in the current folder", true, false, false},
        {"in both", true, true, false},
        {"only beside the program", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(current.Path() / "files.data");
        fs::remove(program.Path() / "files.data");
        if (c.inCurrent)
            WriteFile(current.Path() / "files.data", B("current"));
        if (c.beside)
            WriteFile(program.Path() / "files.data", B("beside"));
        const SetupPack pack = FindSetupPack(ProgramFolder(), false);
        EXPECT_EQ(pack.path, c.takesBeside ? ProgramFolder() + "files.data" : std::string("files.data"));
        EXPECT_EQ(pack.notFound, "");
    }
}

TEST_F(SetupPackTest, WhatStandsUnderThePacksNameInTheCurrentFolderIsThePack)
{
    // A folder of that name is no pack, and the box says so; the copy
    // beside the program does not stand in for it.
    fs::create_directory(current.Path() / "files.data");
    WriteFile(program.Path() / "files.data", B("beside"));
    EXPECT_EQ(FindSetupPack(ProgramFolder(), false).path, "files.data");
}

TEST_F(SetupPackTest, NeitherFolderHoldingItNamesBoth)
{
    const SetupPack pack = FindSetupPack(ProgramFolder(), false);
    EXPECT_EQ(pack.path, "files.data");
    EXPECT_EQ(os::ShownText(pack.notFound),
              "files.data: not found in " + current.Str() + " (the current folder) nor in " + program.Str() +
                  " (beside setup.exe)");
    // Started from its own folder, that folder is named once.
    EXPECT_EQ(os::ShownText(FindSetupPack(os::PathFromHost(current.Str()), false).notFound),
              "files.data: not found in " + current.Str() + " (the current folder)");
}

TEST_F(SetupPackTest, AProgramInTheTemporaryFolderWasOpenedInsideACompressedFolder)
{
    const SetupPack pack = FindSetupPack(ProgramFolder(), true);
    EXPECT_EQ(pack.path, "files.data");
    EXPECT_EQ(pack.notFound, "files.data is not beside setup.exe: extract the whole folder first");
    // With the pack beside it after all, it is used.
    WriteFile(program.Path() / "files.data", B("beside"));
    EXPECT_EQ(FindSetupPack(ProgramFolder(), true).path, ProgramFolder() + "files.data");
}

TEST(ProgramFolders, TheTemporaryFolderIsToldFromOthers)
{
    ::setenv("TMPDIR", "/var/tmp-of-this-test", 1);
    EXPECT_TRUE(os::IsInTemporaryFolder(os::PathFromHost("/var/tmp-of-this-test/setup/")));
    EXPECT_TRUE(os::IsInTemporaryFolder(os::PathFromHost("/var/tmp-of-this-test/")));
    EXPECT_FALSE(os::IsInTemporaryFolder(os::PathFromHost("/var/tmp-of-this-test-not/")));
    EXPECT_FALSE(os::IsInTemporaryFolder(os::PathFromHost("/home/player/Downloads/")));
    ::unsetenv("TMPDIR");
    EXPECT_TRUE(os::IsInTemporaryFolder(os::PathFromHost("/tmp/x/")));
    // The test program itself lies in the build folder.
    const std::string self = os::ShownText(os::ProgramFolder());
    EXPECT_EQ(self, fs::canonical("/proc/self/exe").parent_path().string() + "/");
}

TEST(ProgramFolders, FolderLookedInIsAbsolute)
{
    const std::string here = fs::current_path().string() + "/";
    EXPECT_EQ(os::ShownText(os::FolderLookedIn("files.data")), here);
    EXPECT_EQ(os::ShownText(os::FolderLookedIn(os::PathFromHost("sub/files.data"))), here + "sub/");
    EXPECT_EQ(os::ShownText(os::FolderLookedIn(os::PathFromHost("/etc/passwd"))), "/etc/");
}

}  // namespace
