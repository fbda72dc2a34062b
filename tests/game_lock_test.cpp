// One command at a time in a game folder: two installs at once, an install
// while another process holds the game or is half way through its own
// install, a holder that was killed; and the lock file itself: what it
// refuses to lock, and that removing it never lets two processes hold it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "InstallFixtures.h"
#include "gameindex/FileIndex.h"
#include "install/GameLock.h"
#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "install/InstallRun.h"
#include "install/SilentInstallUi.h"
#include "os/FileLock.h"

using namespace fixtures;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadText(const fs::path& path)
{
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The command-line tool started in a process of its own, its output into
// OUTPUTS.out and OUTPUTS.err; `lockWaitMs` is its BIGPATCH_LOCK_WAIT_MS
// (empty: none, the default wait).
struct Tool {
    pid_t pid = -1;
    fs::path out, err;

    Tool(const std::vector<std::string>& args, const fs::path& outputs, const std::string& lockWaitMs = "")
        : out(outputs.string() + ".out"), err(outputs.string() + ".err")
    {
        std::fflush(nullptr);
        pid = fork();
        if (pid != 0)
            return;
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (lockWaitMs.empty())
            unsetenv("BIGPATCH_LOCK_WAIT_MS");
        else
            setenv("BIGPATCH_LOCK_WAIT_MS", lockWaitMs.c_str(), 1);
        std::vector<std::string> line{BIGPATCH_CLI};
        line.insert(line.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : line)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(BIGPATCH_CLI, argv.data());
        _exit(127);
    }

    struct Result {
        int status;
        std::string out, err;
    };
    Result Finish() const
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
    }
};

// A pipe between a test and a child it forked: one byte says "now". After
// the fork each side keeps only its own end, so that a side that ends
// without a word ends the other's wait too.
struct Signal {
    int fds[2] = {-1, -1};
    Signal() { EXPECT_EQ(pipe(fds), 0); }
    ~Signal()
    {
        CloseEnd(0);
        CloseEnd(1);
    }
    void CloseEnd(int end)
    {
        if (fds[end] >= 0)
            close(fds[end]);
        fds[end] = -1;
    }
    void Send()
    {
        CloseEnd(0);
        EXPECT_EQ(write(fds[1], "!", 1), 1);
    }
    bool Receive()
    {
        CloseEnd(1);
        char c;
        return read(fds[0], &c, 1) == 1;
    }
};

// A child process that takes the game's lock, says so, and holds it until
// told to let go (or until it is killed, or the test is gone).
struct Holder {
    pid_t pid = -1;
    Signal held, letGo;

    explicit Holder(const std::string& game)
    {
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            letGo.CloseEnd(1);
            SilentInstallUi ui;
            int status = 0;
            try {
                GameLock lock(game, GameLock::Folder::Create, ui);
                held.Send();
                letGo.Receive();
            } catch (const FileError&) {
                status = 1;
            }
            _exit(status);
        }
        EXPECT_TRUE(held.Receive());
    }
    ~Holder() { Release(); }
    int Release()
    {
        if (pid < 0)
            return -1;
        letGo.CloseEnd(1);  // as good as a word
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The lock wait for this process, and so for the children it forks.
struct LockWait {
    explicit LockWait(std::chrono::milliseconds wait) { SetGameLockWaitForTesting(wait); }
    ~LockWait() { SetGameLockWaitForTesting(std::nullopt); }
};

class GameLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("bigpatch-lock-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "template" / "data");
        const std::string data = (root / "template" / "data").string() + "/";
        // Archives of some size, so that an install takes long enough for
        // a second one to start in the middle of it.
        WriteBig(data + "zdata_01.big", {{"a\\one.txt", B("one")}, {"a\\big.fsh", Bytes(3 << 20, 1)}});
        WriteBig(data + "zdata_02.big", {{"b\\two.txt", B("two")}, {"b\\big.fsh", Bytes(3 << 20, 2)}});
        WriteFile(root / "template" / "readme.txt", B("old readme"));
        RebuildFileIndex(data + "fifa.fat", data);
        // Two packs that change the same archives and the same loose file.
        packs = {(root / "first.data").string(), (root / "second.data").string()};
        WriteBig(packs[0], {{"install.exec", Script({{"readme.txt", "", 0, 0},
                                                     {"a\\one.txt", "data\\zdata_01.big", 1, 1},
                                                     {"first.txt", "data\\zdata_02.big", 1, 0}})},
                            {"readme.txt", B("first readme")},
                            {"a\\one.txt", B("first one")},
                            {"first.txt", B("first")}});
        WriteBig(packs[1], {{"install.exec", Script({{"b\\two.txt", "data\\zdata_02.big", 1, 1},
                                                     {"second.txt", "data\\zdata_01.big", 1, 0},
                                                     {"readme.txt", "", 0, 0}})},
                            {"b\\two.txt", B("second two")},
                            {"second.txt", B("second")},
                            {"readme.txt", B("second readme")}});
        before = Snapshot(root / "template");
    }
    void TearDown() override { fs::remove_all(root); }

    // A fresh copy of the game: its folder for the command line, and as the
    // install run takes it.
    std::string FreshGame()
    {
        fs::remove_all(root / "game");
        fs::copy(root / "template", root / "game", fs::copy_options::recursive);
        return Game();
    }
    std::string Game() const { return (root / "game").string() + "/"; }
    std::string GameArg() const { return (root / "game").string(); }
    // The lock's path as the command line names it in its box.
    // As the tool names it: a path the shell can open.
    std::string LockNamedByTool() const { return GameArg() + "/bigpatch-backup/lock"; }

    std::vector<std::string> Install(size_t pack) const
    {
        return {"install", "--game", GameArg(), "--pack", packs[pack]};
    }

    InstallOutcome InstallHere(InstallUi& ui, size_t pack = 0) const
    {
        InstallRequest request;
        request.gameFolder = Game();
        request.packPath = packs[pack];
        InstallRecordList records;
        return RunInstall(request, records, ui);
    }

    // The game as it was, but for the lock file a holder keeps.
    std::map<std::string, Bytes> GameWithoutTheLock() const
    {
        std::map<std::string, Bytes> files = Snapshot(root / "game");
        files.erase((fs::path("bigpatch-backup") / "lock").string());
        return files;
    }

    fs::path root;
    std::vector<std::string> packs;
    std::map<std::string, Bytes> before;
};

TEST_F(GameLockTest, TwoInstallsAtOnceEachLandWholeAndAllUndoWhole)
{
    // Long enough that the second always gets its turn: each trial is about
    // what the two do to the game, not about the wait.
    const std::string wait = "60000";
    std::mt19937 random(20050101);
    std::uniform_int_distribution<int> delayUs(0, 25000);
    int bothComplete = 0, waited = 0;
    const int kTrials = 20;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        FreshGame();
        // Either pack may go first, the other after a random delay.
        const size_t first = trial % 2, second = 1 - first;
        const Tool a(Install(first), root / "a", wait);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        const Tool b(Install(second), root / "b", wait);
        const Tool::Result results[2] = {a.Finish(), b.Finish()};

        std::multiset<std::string> completed;
        for (size_t i = 0; i < 2; ++i) {
            const Tool::Result& r = results[i];
            const std::string& pack = packs[i == 0 ? first : second];
            if (r.status == 0 && Contains(r.out, "Setup complete"))
                completed.insert(pack);
            else
                // The only way to fail here is the wait's end, which names the lock.
                EXPECT_TRUE(r.status == 1 && Contains(r.err, LockNamedByTool()))
                    << "status " << r.status << "\n" << r.out << r.err;
            waited += Contains(r.err, kLockWaitingText) ? 1 : 0;
        }
        bothComplete += completed.size() == 2 ? 1 : 0;

        const Tool::Result verify = Tool({"fat", "verify", "--game", GameArg()}, root / "verify").Finish();
        EXPECT_EQ(verify.status, 0) << verify.out << verify.err;

        // Every install that said "Setup complete" is recorded as done, and nothing else is.
        const Tool::Result history = Tool({"history", "--game", GameArg()}, root / "history").Finish();
        EXPECT_EQ(history.status, 0) << history.err;
        std::multiset<std::string> recorded;
        std::istringstream lines(history.out);
        for (std::string line; std::getline(lines, line);) {
            for (const std::string& pack : packs)
                if (Contains(line, "  done  ") && Contains(line, pack))
                    recorded.insert(pack);
            EXPECT_FALSE(Contains(line, "staging") || Contains(line, "swapping") || Contains(line, "restoring"))
                << line;
        }
        EXPECT_EQ(recorded, completed) << history.out;

        const Tool::Result restore = Tool({"restore", "--all", "--game", GameArg()}, root / "restore").Finish();
        EXPECT_EQ(restore.status, completed.empty() ? 1 : 0) << restore.out << restore.err;
        EXPECT_EQ(Snapshot(root / "game"), before);
        EXPECT_FALSE(fs::exists(root / "game" / "bigpatch-backup"));
    }
    std::printf("two installs at once: %d trials, both complete in %d, %d installs waited for the other\n",
                kTrials, bothComplete, waited);
}

TEST_F(GameLockTest, AnInstallWhileAnotherProcessHoldsTheGameFailsNamingTheLockAndChangesNothing)
{
    const std::string game = FreshGame();
    Holder holder(game);

    const Tool::Result r = Tool(Install(0), root / "install", "300").Finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(Contains(r.out, "Setup complete")) << r.out;
    EXPECT_TRUE(Contains(r.err, std::string(kLockWaitingText) + "\n")) << r.err;
    EXPECT_TRUE(Contains(r.err, FileErrorBoxText(LockNamedByTool(), "another install or restore is working on "
                                                                     "this game, still after 0.3 seconds of waiting; "
                                                                     "try again when it has finished")))
        << r.err;
    EXPECT_EQ(GameWithoutTheLock(), before);

    // The same through the run itself: the notice is up while it waits and
    // down before the box; no progress display at all.
    {
        LockWait wait(200ms);
        RecordingUi ui;
        EXPECT_EQ(InstallHere(ui), InstallOutcome::Failed);
        EXPECT_EQ(ui.events,
                  (std::vector<std::string>{std::string("waiting ") + kLockWaitingText, "end waiting", "file error"}));
        EXPECT_EQ(ui.fileErrorPath, GameLockPath(game));
        EXPECT_EQ(GameWithoutTheLock(), before);
    }
    EXPECT_TRUE(ListJournals(game).empty());

    EXPECT_EQ(holder.Release(), 0);
    EXPECT_EQ(Snapshot(root / "game"), before);
    EXPECT_FALSE(fs::exists(root / "game" / "bigpatch-backup"));
}

// The notice's own call lets the holder go: the run then goes on as if it
// had never waited.
class ReleasingUi : public RecordingUi {
public:
    explicit ReleasingUi(Holder& holder) : holder_(holder) {}
    void BeginWaiting(const std::string& text) override
    {
        RecordingUi::BeginWaiting(text);
        holderStatus = holder_.Release();
    }
    int holderStatus = -1;

private:
    Holder& holder_;
};

TEST_F(GameLockTest, AnInstallWaitsForAHolderThatLetsGoAndThenRunsAsAlways)
{
    const std::string game = FreshGame();
    LockWait wait(60s);
    Holder holder(game);
    ReleasingUi ui(holder);
    EXPECT_EQ(InstallHere(ui), InstallOutcome::Complete) << ui.fileErrorPath << ui.fileErrorCause;
    EXPECT_EQ(ui.holderStatus, 0);
    ASSERT_GE(ui.events.size(), 4u);
    EXPECT_EQ(ui.events[0], std::string("waiting ") + kLockWaitingText);
    EXPECT_EQ(ui.events[1], "end waiting");
    EXPECT_EQ(ui.events[2], "progress Wait, installing...");
    EXPECT_EQ(ui.events.back(), "box");
    EXPECT_EQ(ui.boxText, "Setup complete");
    // The lock went with the run; the install's own folder stays.
    EXPECT_EQ(fs::exists(root / "game" / "bigpatch-backup" / "lock"), false);
    EXPECT_EQ(ListJournals(game).size(), 1u);
}

// A wait as long as a count of milliseconds can say, whether set or read
// from the environment, past what it can say, waits: none wraps into a
// deadline already gone, which gave up at once.
TEST_F(GameLockTest, TheLongestWaitsWaitForTheHolder)
{
    struct Case {
        const char* what;
        std::optional<std::chrono::milliseconds> set;
        const char* environment;
    };
    const Case cases[] = {
        {"the largest wait set", std::chrono::milliseconds::max(), nullptr},
        {"the largest wait in the environment", std::nullopt, "9223372036854775807"},
        {"a wait past the largest in the environment", std::nullopt, "99999999999999999999"},
        {"a wait whose nanoseconds the clock cannot count", std::nullopt, "9300000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = FreshGame();
        SetGameLockWaitForTesting(c.set);
        if (c.environment)
            setenv("BIGPATCH_LOCK_WAIT_MS", c.environment, 1);
        {
            Holder holder(game);
            ReleasingUi ui(holder);
            EXPECT_EQ(InstallHere(ui), InstallOutcome::Complete) << ui.fileErrorPath << ui.fileErrorCause;
            EXPECT_EQ(ui.holderStatus, 0);
        }
        unsetenv("BIGPATCH_LOCK_WAIT_MS");
        SetGameLockWaitForTesting(std::nullopt);
    }
}

// Ends the run's first progress step on a signal: the install has its
// journal and its staged files, and holds the game.
class PausingUi : public SilentInstallUi {
public:
    PausingUi(Signal& paused, Signal& goOn) : paused_(paused), goOn_(goOn) {}
    void StepProgress() override
    {
        if (steps_++ == 0) {
            paused_.Send();
            goOn_.Receive();
        }
    }
    void ShowBox(const std::string& text, const std::optional<std::string>&, BoxIcon) override { box = text; }
    std::string box;

private:
    Signal& paused_;
    Signal& goOn_;
    int steps_ = 0;
};

TEST_F(GameLockTest, AnInstallHalfWayIsNotRolledBackByASecondOne)
{
    const std::string game = FreshGame();
    Signal paused, goOn;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        goOn.CloseEnd(1);
        PausingUi ui(paused, goOn);
        _exit(InstallHere(ui, 0) == InstallOutcome::Complete && ui.box == "Setup complete" ? 0 : 1);
    }
    ASSERT_TRUE(paused.Receive());
    // Without the lock, this one's recovery took the first one's journal
    // for a crash's and rolled it back under it.
    const Tool::Result second = Tool(Install(1), root / "second", "300").Finish();
    EXPECT_EQ(second.status, 1) << second.out << second.err;
    EXPECT_TRUE(Contains(second.err, LockNamedByTool())) << second.err;
    const std::vector<Journal> during = ListJournals(game);
    EXPECT_EQ(during.size(), 1u);
    EXPECT_TRUE(!during.empty() && during[0].state == JournalState::Staging);

    goOn.CloseEnd(1);  // the word to go on
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<Journal> after = ListJournals(game);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].state, JournalState::Done);
    EXPECT_EQ(after[0].pack, packs[0]);
    EXPECT_EQ(Tool({"fat", "verify", "--game", GameArg()}, root / "verify").Finish().status, 0);
}

TEST_F(GameLockTest, AKilledHolderDoesNotBlockTheNextRun)
{
    FreshGame();
    Holder holder(Game());
    kill(holder.pid, SIGKILL);
    int status = 0;
    waitpid(holder.pid, &status, 0);
    holder.pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status));
    // Its file is left, but not its lock.
    ASSERT_TRUE(fs::exists(root / "game" / "bigpatch-backup" / "lock"));

    const Tool::Result r = Tool(Install(0), root / "install").Finish();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "Setup complete")) << r.out;
    EXPECT_FALSE(Contains(r.err, kLockWaitingText)) << r.err;
    EXPECT_FALSE(fs::exists(root / "game" / "bigpatch-backup" / "lock"));
    EXPECT_EQ(Tool({"fat", "verify", "--game", GameArg()}, root / "verify").Finish().status, 0);
}

TEST_F(GameLockTest, AFailedFirstInstallLeavesNoBackupFolder)
{
    struct Case {
        const char* what;
        bool script;
        os::FaultInjector injector;
    };
    const Case cases[] = {
        {"the plan fails before any progress", false, nullptr},
        {"a file fails to take its place, after the journal and the staged files",
         true,
         [](os::FileOp op, const std::string& path) {
             if (op == os::FileOp::Rename && path.size() >= 10 && path.substr(path.size() - 10) == "readme.txt" &&
                 !Contains(path, "bigpatch-backup"))
                 throw os::InjectedError(path, FileErrorKind::IoError);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshGame();
        const std::string pack = (root / "one.data").string();
        NamedBytes entries = {{"readme.txt", B("new readme")}};
        if (c.script)
            entries.insert(entries.begin(), {"install.exec", Script({{"readme.txt", "", 0, 0}})});
        WriteBig(pack, entries);
        InstallRequest request{Game(), pack};
        InstallRecordList records;
        SilentInstallUi ui;
        os::SetFaultInjector(c.injector);
        EXPECT_EQ(RunInstall(request, records, ui), InstallOutcome::Failed);
        os::SetFaultInjector(nullptr);
        EXPECT_EQ(Snapshot(root / "game"), before);
        EXPECT_FALSE(fs::exists(root / "game" / "bigpatch-backup"));
    }
}

TEST_F(GameLockTest, AFileWhereTheBackupFolderGoesIsNamedAsTheCause)
{
    FreshGame();
    WriteFile(root / "game" / "bigpatch-backup", B("not a folder"));
    before = Snapshot(root / "game");
    LockWait wait(2s);  // what it would wait before the lock's own error
    RecordingUi ui;
    EXPECT_EQ(InstallHere(ui), InstallOutcome::Failed);
    EXPECT_EQ(ui.events, std::vector<std::string>{"file error"});
    EXPECT_EQ(ui.fileErrorPath, Game() + "bigpatch-backup");
    EXPECT_EQ(ui.fileErrorCause, "cannot create folder: a file stands in its place");
    EXPECT_EQ(Snapshot(root / "game"), before);
}

class FileLockTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string Lock() const { return folder.Str() + "lock"; }
};

TEST_F(FileLockTest, OneHolderAtATimeAndTheFileGoesWithIt)
{
    {
        const std::unique_ptr<os::FileLock> first = os::FileLock::TryTake(Lock());
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(fs::is_regular_file(folder.Path() / "lock"));
        // Another open of it, in this process or another, finds it held.
        EXPECT_EQ(os::FileLock::TryTake(Lock()), nullptr);
    }
    EXPECT_FALSE(fs::exists(folder.Path() / "lock"));
    EXPECT_NE(os::FileLock::TryTake(Lock()), nullptr);
    // No folder is made for it.
    EXPECT_THROW(os::FileLock::TryTake(folder.Str() + "missing/lock"), FileError);
    EXPECT_FALSE(fs::exists(folder.Path() / "missing"));
}

TEST_F(FileLockTest, RefusesWhatIsNoPlainFileAndTouchesNothingThroughIt)
{
    const fs::path lock = folder.Path() / "lock", elsewhere = folder.Path() / "elsewhere";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* cause;
    };
    const Case cases[] = {
        {"a link to a file", [&] { WriteFile(elsewhere, B("keep")); fs::create_symlink(elsewhere, lock); },
         "a symbolic link"},
        {"a link to nothing", [&] { fs::create_symlink(elsewhere, lock); }, "a symbolic link"},
        {"a folder", [&] { fs::create_directory(lock); }, "a folder"},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }, "something other than a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(lock);
        fs::remove_all(elsewhere);
        c.make();
        const std::map<std::string, Bytes> files = Snapshot(folder.Path());
        try {
            os::FileLock::TryTake(lock.string());
            ADD_FAILURE() << "taken";
        } catch (const FileError& e) {
            EXPECT_EQ(e.Path(), lock.string());
            EXPECT_TRUE(Contains(e.Cause(), c.cause)) << e.Cause();
        }
        EXPECT_EQ(Snapshot(folder.Path()), files);
        EXPECT_TRUE(fs::is_symlink(lock) || fs::exists(lock));  // left as it was
    }
}

// Processes that take the lock as fast as they can, each holder removing
// the file as it lets go: a count kept beside it by read, pause, write
// loses no step only if no two ever held it at once. The same for the
// game's lock, which also makes and removes its folder each time.
TEST_F(FileLockTest, ProcessesTakingAndRemovingItNeverHoldItTogether)
{
    const fs::path counter = folder.Path() / "counter";
    const std::string game = folder.Str() + "game/";
    fs::create_directories(game);
    LockWait wait(60s);
    struct Kind {
        const char* what;
        std::function<std::shared_ptr<void>()> take;  // held while the result lives
        int rounds;                                   // per process
    };
    const Kind kinds[] = {
        {"the file lock, taken in a busy loop",
         [&] {
             for (;;)
                 if (std::unique_ptr<os::FileLock> lock = os::FileLock::TryTake(Lock()))
                     return std::shared_ptr<void>(std::move(lock));
         },
         100},
        {"the game's lock",
         [&] {
             SilentInstallUi ui;
             return std::shared_ptr<void>(std::make_shared<GameLock>(game, GameLock::Folder::Create, ui));
         },
         30},  // a waiter looks again only every so often
    };
    const int kProcesses = 4;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        WriteFile(counter, B("0"));
        std::vector<pid_t> children;
        std::fflush(nullptr);
        for (int p = 0; p < kProcesses; ++p) {
            const pid_t child = fork();
            if (child == 0) {
                try {
                    for (int round = 0; round < kind.rounds; ++round) {
                        const auto held = kind.take();
                        const int count = std::stoi(ReadText(counter));
                        std::this_thread::sleep_for(20us);
                        WriteFile(counter, B(std::to_string(count + 1)));
                    }
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    _exit(1);
                }
                _exit(0);
            }
            children.push_back(child);
        }
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(ReadText(counter), std::to_string(kProcesses * kind.rounds));
        EXPECT_FALSE(fs::exists(Lock()));
        EXPECT_FALSE(fs::exists(game + "bigpatch-backup"));
    }
}

}  // namespace
