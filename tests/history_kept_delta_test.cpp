// What installs keep of the archives they rewrite: a delta each, never the
// whole archive; restore and restore N give the game back byte for byte from
// them, stacked, and from journals made before deltas with whole kept
// archives; a delta that cannot give its archive back refuses the restore
// before anything changes, naming the install and the archive, and a forced
// restore puts back everything else.
#include <gtest/gtest.h>

#include "StackedPacks.h"
#include "archive/ByteOrder.h"
#include "history/ArchiveDelta.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/InstallRestore.h"
#include "history/KeptCopy.h"
#include "history/RestoreAnyInstall.h"
#include "gameindex/FileIndex.h"
#include "os/File.h"

#include <set>

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

class KeptDeltaTest : public StackedPacksTest {
protected:
    std::string Game() const { return (root / "game").string() + "/"; }

    fs::path Kept(const Journal& j, const JournalFile& f) const
    {
        return os::HostPath(InstallFolder(Game(), j) + f.backup);
    }

    // Every journal made as installs made them before deltas: each archive
    // kept whole, rebuilt from the newest install down, as each install's
    // delta is kept over what the next writer of that archive kept.
    void MakeJournalsTheOldWay(int upTo)
    {
        std::map<std::string, std::string> now;  // each archive as the install being undone wrote it
        std::vector<Journal> journals = ListJournals(Game());
        for (auto j = journals.rbegin(); j != journals.rend(); ++j) {
            const std::string folder = InstallFolder(Game(), *j);
            for (JournalFile& f : j->files) {
                if (!now.count(f.relative))
                    now[f.relative] = Game() + f.relative;
                if (!f.existed)
                    continue;
                if (KeptAsDelta(f)) {
                    const std::string whole = WholeKeptName(f);
                    RebuildArchive(now[f.relative], folder + f.backup, folder + whole);
                    if (j->number <= upTo) {
                        os::RemoveFile(folder + f.backup);
                        f.backup = whole;
                    } else {
                        // Kept as a delta still; what it rebuilt goes.
                        now[f.relative] = folder + "old\\rebuilt-" + whole.substr(4);
                        os::RenameFile(folder + whole, now[f.relative]);
                        continue;
                    }
                }
                now[f.relative] = folder + f.backup;
            }
            if (j->number <= upTo)
                WriteJournal(Game(), *j);
        }
        for (const Journal& j : ListJournals(Game()))
            for (const JournalFile& f : j.files)
                if (f.existed)
                    EXPECT_EQ(KeptAsDelta(f), KeptAsDeltaKind(f.kind) && j.number > upTo) << f.relative;
    }
    void RemoveRebuiltLeftovers()
    {
        for (const auto& entry : fs::recursive_directory_iterator(root / "game" / "bigpatch-backup"))
            if (entry.path().filename().string().rfind("rebuilt-", 0) == 0)
                fs::remove(entry.path());
    }

    static bool RestoreAll(const std::string& game)
    {
        for (;;) {
            const RestoreResult result = RestoreLastInstall(game, false);
            if (result.status == RestoreResult::Status::NothingToUndo)
                return true;
            if (result.status != RestoreResult::Status::Restored)
                return false;
        }
    }
};

// Each install keeps every archive it rewrote as a delta and nothing else of
// it; loose files, header files and the index whole.
TEST_F(KeptDeltaTest, InstallsKeepArchivesAsDeltasAndLooseFilesWhole)
{
    const std::string game = Installed(Packs());
    size_t deltas = 0;
    for (const Journal& j : ListJournals(game)) {
        const std::string folder = InstallFolder(game, j);
        std::set<std::string> named = {"journal", "pack"};
        for (const JournalFile& f : j.files) {
            if (!f.existed)
                continue;
            named.insert(f.backup);
            EXPECT_EQ(KeptAsDelta(f), KeptAsDeltaKind(f.kind)) << f.relative;
            EXPECT_EQ(KeptCopyFault(folder, f, os::ListFilesUnder(folder)), "") << f.relative;
            if (KeptAsDelta(f)) {
                ++deltas;
                // Of the archive's bytes after its directory, only some.
                const ArchiveDelta delta = ReadArchiveDelta(folder + f.backup);
                EXPECT_LT(delta.keptLength, f.oldSize - delta.headerLength) << f.relative;
            } else {
                EXPECT_EQ(fs::file_size(Kept(j, f)), f.oldSize) << f.relative;
            }
        }
        // Nothing else is left in the folder: no whole copy beside a delta.
        for (const std::string& file : os::ListFilesUnder(folder)) {
            std::string name = file;
            std::replace(name.begin(), name.end(), '/', '\\');
            EXPECT_TRUE(named.count(name)) << folder << name;
        }
    }
    EXPECT_GE(deltas, 5u);
}

// Restores over journals made before deltas (every archive kept whole), and
// over a history of both: the same game, byte for byte.
TEST_F(KeptDeltaTest, JournalsWithWholeKeptArchivesKeepWorking)
{
    const std::vector<std::string> packs = Packs();
    for (int oldWayUpTo : {3, 1}) {
        SCOPED_TRACE("installs 1 to " + std::to_string(oldWayUpTo) + " made the old way");
        for (int taken : {1, 2}) {
            SCOPED_TRACE("restore " + std::to_string(taken));
            const std::string game = Installed(packs);
            MakeJournalsTheOldWay(oldWayUpTo);
            RemoveRebuiltLeftovers();
            const RestoreResult result = RestoreInstall(game, taken);
            ASSERT_EQ(result.status, RestoreResult::Status::Restored)
                << result.blockedWhy << (result.unrestorable.empty() ? "" : result.unrestorable[0].why);
            std::vector<std::string> others = packs;
            others.erase(others.begin() + (taken - 1));
            InstalledBeside("reference", others);
            EXPECT_EQ(DifferingFiles(GameFiles(root / "game"), GameFiles(root / "reference")), kSameFiles);
            ASSERT_TRUE(RestoreAll(game));
            EXPECT_EQ(Snapshot(root / "game"), Snapshot(root / "template"));
        }
    }
}

// A delta cut short, and one whose archive is no longer what it was kept
// over: restore and restore N refuse before any change, naming the install
// and the archive; a forced restore puts back everything else.
TEST_F(KeptDeltaTest, ADeltaThatCannotGiveItsArchiveBackRefusesBeforeAnyChange)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& delta)> damage;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"cut short", [](const fs::path& d) { fs::resize_file(d, fs::file_size(d) - 30); }, "cut short"},
        {"a kept byte changed",
         [](const fs::path& d) {
             Bytes bytes = ReadFile(d);
             const uint8_t* footer = &bytes[bytes.size() - kArchiveDeltaFooterSize];
             const uint32_t header = LoadLE32(footer + 96), kept = LoadLE32(footer + 104);
             ASSERT_GT(kept, 0u);
             bytes[8 + header + kept - 1] ^= 0x40;  // the last kept byte
             WriteFile(d, bytes);
         },
         "not the one that was kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = Installed(Packs());
        const Journal last = ListJournals(game).back();
        const JournalFile* archive = nullptr;
        for (const JournalFile& f : last.files)
            if (f.relative == "data\\zdata_02.big")
                archive = &f;
        ASSERT_TRUE(archive && KeptAsDelta(*archive));
        c.damage(Kept(last, *archive));
        const Files before = Snapshot(root / "game");

        // Restore N under it (install 1 taken out, 3 made again) and the last.
        for (int taken : {1, 3}) {
            SCOPED_TRACE("restore " + std::to_string(taken));
            const RestoreResult refused = RestoreInstall(game, taken);
            EXPECT_EQ(refused.status, RestoreResult::Status::Refused);
            ASSERT_EQ(refused.unrestorable.size(), 1u);
            EXPECT_EQ(refused.unrestorable[0].relative, "data\\zdata_02.big");
            EXPECT_NE(refused.unrestorable[0].kept.find("bigpatch-backup\\0003\\"), std::string::npos)
                << refused.unrestorable[0].kept;
            EXPECT_NE(refused.unrestorable[0].why.find(c.says), std::string::npos) << refused.unrestorable[0].why;
            EXPECT_EQ(Snapshot(root / "game"), before);
        }

        // Forced: every other file back, the archive as install 3 wrote it,
        // and its header file and the index made again to describe it.
        const RestoreResult forced = RestoreLastInstall(game, true);
        EXPECT_EQ(forced.status, RestoreResult::Status::PartlyRestored);
        ASSERT_EQ(forced.unrestorable.size(), 1u);
        EXPECT_EQ(forced.unrestorable[0].relative, "data\\zdata_02.big");
        InstalledBeside("reference", {packPath, kitB});
        Files expected = GameFiles(root / "reference");
        expected["data/zdata_02.big"] = before.at("data/zdata_02.big");
        const Files now = GameFiles(root / "game");
        EXPECT_EQ(DifferingFiles(now, expected),
                  (std::vector<std::string>{"data/fifa.fat", "data/zdata_02.bh"}));
        EXPECT_EQ(now.at("data/zdata_02.bh"), before.at("data/zdata_02.bh"));
        fs::remove_all(root / "check");
        fs::create_directories(root / "check");
        RebuildFileIndex((root / "check" / "fifa.fat").string(), (root / "game" / "data").string() + "/");
        EXPECT_EQ(now.at("data/fifa.fat"), ReadFile(root / "check" / "fifa.fat"));
        EXPECT_EQ(ListJournals(game).size(), 2u);
    }
}

}  // namespace
