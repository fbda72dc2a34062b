// Who holds a game's lock: the record its holder writes beside it, read by
// whoever waits as untrusted input (anything but a whole record is a holder
// unknown, and nothing there can make the reader block or look elsewhere),
// written by each holder over whatever a killed one left, gone with the lock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <functional>

#include "InstallFixtures.h"
#include "install/GameLock.h"
#include "install/LockHolder.h"
#include "install/SilentInstallUi.h"
#include "os/FileLock.h"

using namespace fixtures;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

const std::string kGood =
    "bigpatch lock holder 1\nprogram: bigpatch-manager\nprocess: 1234\nsince: 1767321660\naction: disable install 3\n";

TEST(LockHolderRecord, ReadsBackWhatItWritesAndMendsWhatItCannotHold)
{
    const std::optional<LockHolder> good = ParseLockHolder(Bytes(kGood));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->program, "bigpatch-manager");
    EXPECT_EQ(good->process, 1234u);
    EXPECT_EQ(good->since, 1767321660);
    EXPECT_EQ(good->action, "disable install 3");
    EXPECT_EQ(LockHolderRecord(*good), kGood);

    // An action of any bytes is written so that it reads back: control
    // characters and bytes that are no UTF-8 are left out, a long one is cut.
    struct Case {
        const char* what;
        std::string action, kept;
    };
    const Case cases[] = {
        {"plain UTF-8", "install --pack \xD0\x9C\xD0\xBE\xD0\xB4.data", "install --pack \xD0\x9C\xD0\xBE\xD0\xB4.data"},
        {"a newline that would end the record early", "a\nprogram: evil", "aprogram: evil"},
        {"control characters", std::string("a\0b\x1b[2Jc\x7f\xC2\x85", 11), "ab[2Jc"},
        {"bytes that are no UTF-8", "x\xff\xC0\x80y\xED\xA0\x80z\xE2\x82", "xyz"},
        {"empty", "", ""},
        {"too long", std::string(500, 'a'), std::string(200, 'a')},
        {"too long, cut at a character", std::string(198, 'a') + "\xE2\x82\xAC\xE2\x82\xAC",
         std::string(198, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LockHolder holder{"bigpatch", 77, 1000, c.action};
        const std::optional<LockHolder> back = ParseLockHolder(Bytes(LockHolderRecord(holder)));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->action, c.kept);
        EXPECT_EQ(back->process, 77u);
    }
}

TEST(LockHolderRecord, AnythingButAWholeRecordIsAHolderUnknown)
{
    const auto replaced = [](std::string from, std::string to) {
        std::string text = kGood;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"nothing", ""},
        {"another file's text", "[Setup]\nfolder=C:\\Games\n"},
        {"another magic line", replaced("holder 1", "holder 2")},
        {"no last newline", kGood.substr(0, kGood.size() - 1)},
        {"a line more", kGood + "extra: 1\n"},
        {"lines out of order", replaced("program: bigpatch-manager\nprocess: 1234\n",
                                        "process: 1234\nprogram: bigpatch-manager\n")},
        {"carriage returns", replaced("\nprogram", "\r\nprogram")},
        {"a key without its space", replaced("process: ", "process:")},
        {"an empty program", replaced("bigpatch-manager", "")},
        {"a program with a space", replaced("bigpatch-manager", "big patch")},
        {"a program with an escape", replaced("bigpatch-manager", "big\x1b[2Jpatch")},
        {"a program too long", replaced("bigpatch-manager", std::string(33, 'p'))},
        {"process 0", replaced("1234", "0")},
        {"a negative process", replaced("1234", "-1234")},
        {"a process past 32 bits", replaced("1234", "4294967296")},
        {"a process with a leading zero", replaced("1234", "01234")},
        {"a process with a plus", replaced("1234", "+1234")},
        {"a process in hex", replaced("1234", "0x4d2")},
        {"a time past any clock", replaced("1767321660", "99999999999999")},
        {"a time that is no number", replaced("1767321660", "yesterday")},
        {"a control character in the action", replaced("disable", "dis\x07" "able")},
        {"no UTF-8 in the action", replaced("disable", "dis\xff" "able")},
        {"an action too long", replaced("disable install 3", std::string(201, 'a'))},
        {"a NUL inside", replaced("process", std::string("pro\0cess", 8))},
        {"too long, though whole", replaced("disable install 3", "x") + std::string(kLockHolderMaxBytes, '\n')},
    };
    // Every record cut short, as one a stranger half wrote.
    for (size_t n = 1; n < kGood.size(); ++n) cases.push_back({"cut short", kGood.substr(0, n)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.bytes);
        EXPECT_FALSE(ParseLockHolder(Bytes(c.bytes)));
    }
    EXPECT_EQ(LockHolderText(std::nullopt, 0), "an unknown program");
}

TEST(LockHolderRecord, ItsTimeIsTheClockOnlyWhenItIsToday)
{
    const std::time_t now = std::time(nullptr);
    LockHolder holder{"setup", 42, now, "install"};
    std::tm local{};
    localtime_r(&now, &local);
    char when[32];
    std::strftime(when, sizeof when, "%H:%M", &local);
    EXPECT_EQ(LockHolderText(holder, now), std::string("setup (process 42, since ") + when + ": install)");
    // Two days ago: its date too.
    holder.since = now - 2 * 86400;
    holder.action.clear();
    const std::time_t then = holder.since;
    localtime_r(&then, &local);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    EXPECT_EQ(LockHolderText(holder, now), std::string("setup (process 42, since ") + when + ")");
}

class LockHolderFileTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder.Path() / "game" / "bigpatch-backup"); }
    std::string Game() const { return folder.Str() + "game/"; }
    fs::path Record() const { return folder.Path() / "game" / "bigpatch-backup" / "lock-holder"; }
    TempFolder folder;
};

// What a stranger may plant where the record goes: never followed, never
// waited on, never read past its limit; each is a holder unknown, and
// reading it changes nothing.
TEST_F(LockHolderFileTest, AReaderNeverBlocksOnNorLooksThroughWhatStandsThere)
{
    const fs::path outside = folder.Path() / "outside";
    WriteFile(outside, Bytes(kGood));
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a link to a whole record elsewhere", [&] { fs::create_symlink(outside, Record()); }},
        {"a link to nothing", [&] { fs::create_symlink(folder.Path() / "none", Record()); }},
        {"a pipe nobody writes to", [&] { ASSERT_EQ(mkfifo(Record().c_str(), 0644), 0); }},
        {"a folder", [&] { fs::create_directory(Record()); }},
        {"a whole record and more", [&] { WriteFile(Record(), Bytes(kGood + std::string(2000, 'x'))); }},
        {"a huge file", [&] { WriteFile(Record(), std::vector<uint8_t>(1 << 20, 'a')); }},
        {"bytes of every value", [&] {
             std::vector<uint8_t> all;
             for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
             WriteFile(Record(), all);
         }},
        {"a device", [&] { fs::create_symlink("/dev/zero", Record()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Record());
        c.plant();
        const std::map<std::string, fixtures::Bytes> files = Snapshot(folder.Path() / "game");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ReadLockHolder(Record().string()));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(Snapshot(folder.Path() / "game"), files);
    }
    // And a whole record there is read.
    fs::remove_all(Record());
    WriteFile(Record(), Bytes(kGood));
    ASSERT_TRUE(ReadLockHolder(Record().string()));
    EXPECT_EQ(ReadLockHolder(Record().string())->process, 1234u);
}

TEST_F(LockHolderFileTest, EachHolderWritesItsOwnOverAStaleOneAndTakesItAway)
{
    // A killed holder's record, and its lock file.
    WriteFile(Record(), Bytes(kGood));
    WriteFile(folder.Path() / "game" / "bigpatch-backup" / "lock", {});
    SetLockHolderProgram("setup");
    SetLockHolderAction("install");
    {
        SilentInstallUi ui;
        const GameLock lock(Game(), GameLock::Folder::IfThere, ui);
        ASSERT_TRUE(lock.Held());
        const std::optional<LockHolder> now = ReadLockHolder(LockHolderPath(Game()));
        ASSERT_TRUE(now);
        EXPECT_EQ(now->program, "setup");
        EXPECT_EQ(now->process, static_cast<uint32_t>(getpid()));
        EXPECT_EQ(now->action, "install");
        EXPECT_LE(std::abs(now->since - static_cast<int64_t>(std::time(nullptr))), 5);
        // Written whole under another name: no temporary is left beside it.
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(folder.Path() / "game" / "bigpatch-backup")) {
            ++entries;
            EXPECT_EQ(entry.path().string().find(".bptmp"), std::string::npos) << entry.path();
        }
        EXPECT_EQ(entries, 2u);
    }
    SetLockHolderProgram("bigpatch");
    SetLockHolderAction("");
    // Gone with the lock, and the empty folder with both.
    EXPECT_FALSE(fs::exists(folder.Path() / "game" / "bigpatch-backup"));
}

// A user interface whose player gives up waiting at once.
class GivingUpUi : public SilentInstallUi {
public:
    void BeginWaiting(const std::string& text) override { waiting.push_back(text); }
    bool WaitCancelled() override { return !waiting.empty(); }
    std::vector<std::string> waiting;
};

// Held by a process that wrote no record (a killed holder's record gone, a
// program of another kind): the waiter says so, and a cancel ends the wait
// long before its time, naming the lock, with nothing changed.
TEST_F(LockHolderFileTest, AHolderWithoutARecordIsUnknownAndACancelEndsTheWait)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        const auto lock = os::FileLock::TryTake(GameLockPath(Game()));
        // A pipe where the record goes, which a reader must not wait on.
        mkfifo(Record().c_str(), 0644);
        (void)!write(ready[1], "!", 1);
        sleep(30);
        _exit(0);
    }
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    SetGameLockWaitForTesting(60s);
    GivingUpUi ui;
    const auto start = std::chrono::steady_clock::now();
    try {
        const GameLock lock(Game(), GameLock::Folder::IfThere, ui);
        ADD_FAILURE() << "taken";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Path(), GameLockPath(Game()));
        EXPECT_EQ(e.Cause(), "another install or restore is working on this game, held by an unknown program; the "
                             "wait for it was cancelled");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    SetGameLockWaitForTesting(std::nullopt);
    EXPECT_EQ(ui.waiting, std::vector<std::string>{std::string(kLockWaitingText) + " held by an unknown program"});
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(fs::exists(Record()));  // a waiter removes nothing
}

}  // namespace
