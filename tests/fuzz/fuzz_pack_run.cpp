// A whole pack of any bytes: the pack checks (`bigpatch pack check`) and the
// install run both take it, against the fixed game of FuzzGame.h. The checks
// never throw; the run passes the checks there, and a pack that cannot be
// opened ends it in "error #0" before anything else.
#include "FuzzGame.h"
#include "install/InstallPlan.h"
#include "pack/PackCheck.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path root = ScratchFolder() + "pack-run";
    const fs::path game = root / "game";
    const fs::path packFolder = root / "pack";
    fs::remove_all(root);
    MakeGame(game);
    fs::create_directories(packFolder);
    const std::string packPath = WriteScratchFile("pack-run/pack/files.data", data, size);
    const std::string gameFolder = game.string() + "\\";

    bool opened = false;
    {
        const OutsideWatch watch(game);
        try {
            const BigReader pack = BigReader::Open(packPath);
            opened = true;
            InstallRecordList records;
            const std::vector<PackIssue> issues = CheckPackConsistency(pack, records);
            CheckRecordOrder(records, ScriptOrigin::BuiltPack());
            CheckInstallIntoGame(pack, records, gameFolder, true, ScriptOrigin::BuiltPack());
            for (const PackIssue& issue : issues)
                DescribeIssue(issue);
            // The author's every-stop plan and the run's own agree on where
            // the install stops first.
            const InstallPlan first = PlanRecords(gameFolder, pack, records, PlanMode::FirstStop);
            const InstallPlan every = PlanRecords(gameFolder, pack, records, PlanMode::EveryStop);
            FUZZ_CHECK(first.Holds() == every.Holds());
            if (!first.Holds()) {
                FUZZ_CHECK(first.stops.size() == 1);
                FUZZ_CHECK(first.stops[0].record == every.stops[0].record);
                FUZZ_CHECK(FailureText(first.stops[0].failure) == FailureText(every.stops[0].failure));
            }
        } catch (const FileError& e) {
            // Only a pack that cannot be opened is a FileError; the checks
            // report what they find as issues.
            if (opened)
                std::fprintf(stderr, "the checks threw: %s\n", e.Describe().c_str());
            FUZZ_CHECK(!opened);
        }
        watch.Check();
    }
    // The checks write nothing.
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(game))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), game).string()] = ReadBytes(entry.path());
    FUZZ_CHECK(files == GameTemplate());

    InstallRecordList records;
    const CheckingUi ui = CheckedInstall(root, game, packFolder, packPath, records);
    if (!opened)
        FUZZ_CHECK(!ui.created && !ui.complete);
    return 0;
}
