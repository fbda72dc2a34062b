// Too little room on the disk is found before anything changes, and told as
// the disk-full error the first write would have met.
#include <gtest/gtest.h>

#include "InstallFixtures.h"
#include "install/InstallPlan.h"
#include "install/InstallRun.h"
#include "os/FaultInjection.h"
#include "os/File.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class FreeSpaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(game.Path() / "data");
        WriteBig((game.Path() / "data" / "zdata_01.big").string(), {{"a.fsh", Bytes(5000, 'a')}});
        request.gameFolder = game.Str();
        request.packPath = (packFolder.Path() / "files.data").string();
        WriteBig(request.packPath, {{"install.exec", Script({{"big.bin", "", 0, 0},
                                                              {"b.fsh", "data\\zdata_01.big", 1, 0}})},
                                    {"big.bin", Bytes(200000, 'x')},
                                    {"b.fsh", Bytes(3000, 'b')}});
    }
    void TearDown() override { os::SetFreeSpaceOverride(std::nullopt); }

    TempFolder game, packFolder;
    InstallRequest request;
};

TEST_F(FreeSpaceTest, TooLittleRoomIsTheFirstWritesDiskFullAndChangesNothing)
{
    const auto before = Snapshot(game.Path());
    os::SetFreeSpaceOverride(1000);

    const InstallPlan plan = PlanInstall(request);
    ASSERT_TRUE(plan.Failure());
    const auto* failure = std::get_if<FileFailure>(&plan.Failure()->failure);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, game.Str() + "big.bin");

    InstallRecordList records;
    RecordingUi ui;
    EXPECT_EQ(RunInstall(request, records, ui), InstallOutcome::Failed);
    EXPECT_EQ(ui.events.back(), "file error");
    EXPECT_EQ(ui.fileErrorPath, game.Str() + "big.bin");
    EXPECT_EQ(ui.fileErrorCause, os::WriteErrorFor(game.Str() + "big.bin", FileErrorKind::DiskFull).Cause());
    EXPECT_EQ(Snapshot(game.Path()), before);
}

TEST_F(FreeSpaceTest, EnoughRoomInstalls)
{
    os::SetFreeSpaceOverride(uint64_t(1) << 32);
    EXPECT_TRUE(PlanInstall(request).Holds());
    InstallRecordList records;
    RecordingUi ui;
    EXPECT_EQ(RunInstall(request, records, ui), InstallOutcome::Complete);
    EXPECT_EQ(ReadFile(game.Path() / "big.bin").size(), 200000u);
}

}  // namespace

namespace {

// The check compares the most the run holds staged at once (every new file
// beside the game, until the swap) with the room, not any one file: room for
// the largest file but not for all of them together still stops the install.
TEST_F(FreeSpaceTest, RoomForTheLargestFileButNotForAllStagedStops)
{
    // Four loose files of 100 KB: no one of them is near the whole.
    WriteBig(request.packPath, {{"install.exec", Script({{"1.bin", "", 0, 0}, {"2.bin", "", 0, 0},
                                                          {"3.bin", "", 0, 0}, {"4.bin", "", 0, 0}})},
                                {"1.bin", Bytes(100000, '1')}, {"2.bin", Bytes(100000, '2')},
                                {"3.bin", Bytes(100000, '3')}, {"4.bin", Bytes(100000, '4')}});
    os::SetFreeSpaceOverride(uint64_t(1) << 32);
    const InstallPlan plan = PlanInstall(request);
    ASSERT_TRUE(plan.Holds());
    uint64_t largest = 0, total = 0;
    for (const PlannedFile& f : plan.files) {
        largest = std::max(largest, f.newSize);
        total += f.newSize;
    }
    EXPECT_EQ(plan.bytesToWrite, total);  // nothing of this install is staged twice
    ASSERT_LT(largest + 64 * 1024, plan.bytesToWrite);

    struct Case {
        uint64_t free;
        bool holds;
    };
    const uint64_t allowance = 64 * 1024;  // the journal's room
    const Case cases[] = {
        {largest + allowance, false},
        {(largest + plan.bytesToWrite) / 2 + allowance, false},
        {plan.bytesToWrite + allowance - 1, false},
        {plan.bytesToWrite + allowance, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        os::SetFreeSpaceOverride(c.free);
        EXPECT_EQ(PlanInstall(request).Holds(), c.holds);
    }
}

}  // namespace
