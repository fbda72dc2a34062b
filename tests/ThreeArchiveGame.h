#pragma once
// A small game of three archives, a loose file and the index, and a pack
// whose records touch every kind of file there (a loose file replaced and one
// created, archives added to and replaced in, one archive in two groups):
// what the install safety, journal and restore tests run on.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "InstallFixtures.h"
#include "gameindex/FileIndex.h"
#include "history/BackupStore.h"
#include "history/Recovery.h"
#include "install/InstallRun.h"

namespace fixtures {

using Files = std::map<std::string, Bytes>;

// Every file of the game but the journal's own folder.
inline Files GameFiles(const std::filesystem::path& game)
{
    Files files = Snapshot(game);
    for (auto it = files.begin(); it != files.end();)
        it = it->first.rfind("bigpatch-backup", 0) == 0 ? files.erase(it) : std::next(it);
    return files;
}

// The files that differ between two states of the game (in either, or in
// both with other bytes): a short account of a difference.
inline std::vector<std::string> DifferingFiles(const Files& a, const Files& b)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        if (other == b.end() || other->second != bytes)
            names.push_back(name);
    }
    for (const auto& [name, bytes] : b)
        if (!a.count(name))
            names.push_back(name);
    return names;
}
inline const std::vector<std::string> kSameFiles;

// The next start's recovery; false when it cannot finish.
inline bool Recover(const std::string& game)
{
    try {
        RecoverUnfinishedInstalls(game);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

inline bool NoUnfinishedInstall(const std::string& game)
{
    for (const Journal& j : ListJournals(game))
        if (IsUnfinished(j))
            return false;
    return true;
}

// Runs far faster on a memory disk, where a flush costs nothing.
inline std::filesystem::path ScratchRoot()
{
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

class ThreeArchiveGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root = ScratchRoot() / ("bigpatch-safety-" + std::to_string(getpid()) + "-" + test->test_suite_name() + "-" +
                                test->name());
        fs::remove_all(root);
        fs::create_directories(root / "template" / "data");
        fs::create_directories(root / "template" / "docs");
        const std::string data = (root / "template" / "data").string() + "/";
        WriteBig(data + "zdata_01.big", {{"a\\one.txt", B("one")}, {"a\\two.fsh", Bytes(300, 2)}});
        WriteBig(data + "zdata_02.big", {{"b\\model.o", Bytes(500, 5)}, {"b\\name.txt", B("name")}});
        WriteBig(data + "zdata_03.big", {{"c\\x.dat", Bytes(64, 7)}});
        WriteFile(root / "template" / "readme.txt", B("old readme"));
        RebuildFileIndex(data + "fifa.fat", data);
        packPath = (root / "files.data").string();
        MakePack(packPath, {{"readme.txt", "", 0, 0},               // replaces a loose file
                            {"new.txt", "docs\\", 0, 0},            // creates one
                            {"added.txt", "data\\zdata_01.big", 1, 0},
                            {"A\\ONE.TXT", "data\\zdata_01.big", 1, 1},
                            {"b\\model.o", "data\\zdata_02.big", 1, 1},
                            {"more.txt", "data\\zdata_01.big", 1, 0},  // zdata_01 again: a/b/a
                            {"added.txt", "data\\zdata_03.big", 1, 0},
                            {"added.txt", "data\\zdata_03.big", 1, 1}},  // replaces what the add brought
                 {{"readme.txt", B("new readme")}, {"new.txt", B("brand new")}, {"added.txt", B("added!")},
                  {"a\\one.txt", B("ONE, much longer than before")}, {"b\\model.o", Bytes(900, 9)},
                  {"more.txt", B("more")}});
        before = GameFiles(root / "template");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    static void MakePack(const std::string& path, const std::vector<Rec>& recs, NamedBytes entries)
    {
        entries.insert(entries.begin(), {"install.exec", Script(recs)});
        WriteBig(path, entries);
    }

    // A fresh copy of the game for one run.
    std::string FreshGame()
    {
        namespace fs = std::filesystem;
        fs::remove_all(root / "game");
        fs::copy(root / "template", root / "game", fs::copy_options::recursive);
        return (root / "game").string() + "/";
    }

    InstallOutcome Install(const std::string& game, InstallUi& ui, const std::string& pack = "")
    {
        InstallRequest request;
        request.gameFolder = game;
        request.packPath = pack.empty() ? packPath : pack;
        InstallRecordList records;
        return RunInstall(request, records, ui);
    }

    // K, and the game as a whole install leaves it.
    long CountOperations(Files& after)
    {
        const std::string game = FreshGame();
        os::CountingFaults counter(os::FaultMode::CountOnly);
        os::SetFaultInjector(counter.Injector());
        SilentUi ui;
        const InstallOutcome outcome = Install(game, ui);
        os::SetFaultInjector(nullptr);
        EXPECT_EQ(outcome, InstallOutcome::Complete) << ui.last;
        after = GameFiles(root / "game");
        return counter.Count();
    }

    std::filesystem::path root;
    std::string packPath;
    Files before;
};

}  // namespace fixtures
