// What the file layer meets in a game folder that anyone may have filled:
// pipes and devices where files should be, symbolic links out of the folder
// and round in loops, links planted where a temporary will be made. A read
// that could block, and a listing that could go on forever, run in a child
// process that is ended after 5 s, so that a fault fails the test instead
// of hanging it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "os/CodePage.h"
#include "os/File.h"
#include "os/FileSystem.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

class Scratch {
public:
    Scratch()
    {
        std::string pattern = "/tmp/bigpatch-hostile-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = fs::canonical(pattern);
    }
    ~Scratch() { fs::remove_all(path_); }  // removes links, never what they lead to

    // `relative` as callers spell paths: the scratch folder, a backslash, the rest.
    std::string operator/(const std::string& relative) const { return path_.string() + "\\" + relative; }
    fs::path Host(const std::string& relative) const { return path_ / relative; }

    void Put(const std::string& relative, const std::string& text) const
    {
        fs::create_directories(Host(relative).parent_path());
        std::ofstream(Host(relative), std::ios::binary) << text;
    }
    std::string Get(const std::string& relative) const
    {
        std::ifstream in(Host(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Link(const std::string& relative, const fs::path& to) const
    {
        fs::create_directories(Host(relative).parent_path());
        fs::create_symlink(to, Host(relative));
    }

private:
    fs::path path_;
};

// What `run` returned or threw, worked out in a child process; nullopt when
// the child had not finished within 5 s (it is then killed).
std::optional<std::string> WithinFiveSeconds(const std::function<std::string()>& run)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::string result;
        try {
            result = run();
        } catch (const FileError& e) {
            result = "FileError " + e.Describe();
        } catch (const std::exception& e) {
            result = std::string("exception ") + e.what();
        }
        const char* at = result.data();
        size_t left = result.size();
        while (left > 0) {
            const ssize_t n = write(fds[1], at, left);
            if (n <= 0)
                break;
            at += n;
            left -= static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    pollfd ready = {fds[0], POLLIN, 0};
    if (poll(&ready, 1, 5000) <= 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(fds[0]);
        return std::nullopt;
    }
    // The child writes its result only once it has one, then ends.
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return result;
}

Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

std::string Joined(const Names& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + "|";
    return text;
}

class HostileEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(os::SetAnsiCodePage(1252)); }
    Scratch dir_;
};

// --- Pipes and devices where a file should be -------------------------------------

void MakeSocketFile(const fs::path& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    close(fd);  // the socket's name stays on the disk
}

TEST_F(HostileEntriesTest, EveryReadRefusesAnythingButARegularFileAtOnceNamingIt)
{
    fs::create_directories(dir_.Host("data"));
    ASSERT_EQ(mkfifo(dir_.Host("data/zdata_01.big").c_str(), 0644), 0);
    MakeSocketFile(dir_.Host("data/zdata_02.big"));
    dir_.Link("data/zdata_03.big", "/dev/null");  // a device reached through a link

    struct Operation {
        const char* name;
        std::function<void(const std::string&)> run;
    };
    const Operation operations[] = {
        {"InputFile", [](const std::string& path) { os::InputFile file(path); }},
        {"ReadWholeFile", [](const std::string& path) { os::ReadWholeFile(path); }},
        {"FileSize", [](const std::string& path) { os::FileSize(path); }},
    };
    const std::string paths[] = {dir_ / "data\\zdata_01.big", dir_ / "data\\zdata_02.big",
                                 dir_ / "data\\zdata_03.big", "/dev/null"};
    for (const std::string& path : paths) {
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(operation.name) + " of " + path);
            const std::optional<std::string> result = WithinFiveSeconds([&] {
                operation.run(path);
                return std::string("no error");
            });
            ASSERT_TRUE(result.has_value()) << "still waiting after 5 s";
            EXPECT_EQ(*result, "FileError " + path + ": cannot open: not a regular file");
        }
        // There is something of that name; it is only no file to read.
        EXPECT_TRUE(os::FileExists(path));
        EXPECT_FALSE(os::FolderExists(path));
    }

    // A listing leaves them out, as before.
    dir_.Put("data/zdata_04.big", "BIGF");
    EXPECT_EQ(Sorted(os::ListFilesUnder(dir_ / "data")), (Names{"zdata_03.big", "zdata_04.big"}));

    // Writing a file in a pipe's place replaces the pipe and never opens it.
    const std::string pipe = dir_ / "data\\zdata_01.big";
    ASSERT_EQ(WithinFiveSeconds([&] {
                  os::WriteWholeFile("new", 3, pipe);
                  return std::string("written");
              }),
              "written");
    EXPECT_EQ(os::ReadWholeFile(pipe), (std::vector<uint8_t>{'n', 'e', 'w'}));
}

// Players keep archives on another disk and reach their game folder through
// a link (Wine's drive letters are links): reads follow links as before.
TEST_F(HostileEntriesTest, ReadsFollowLinksToFilesAndThroughLinkedFolders)
{
    dir_.Put("elsewhere/zdata_01.big", "archive bytes");
    dir_.Put("real game/data/fifa.fat", "index");
    dir_.Link("real game/data/zdata_01.big", dir_.Host("elsewhere/zdata_01.big"));
    dir_.Link("game", "real game");
    const std::string archive = dir_ / "game\\data\\zdata_01.big";
    EXPECT_TRUE(os::FileExists(archive));
    EXPECT_EQ(os::FileSize(archive), 13u);
    EXPECT_EQ(os::ReadWholeFile(archive).size(), 13u);
    os::InputFile file(archive);
    EXPECT_EQ(file.Size(), 13u);
    EXPECT_EQ(os::ReadWholeFile(dir_ / "GAME\\DATA\\FIFA.FAT").size(), 5u);
    EXPECT_TRUE(os::IsSymbolicLink(archive));
    EXPECT_FALSE(os::IsSymbolicLink(dir_ / "game\\data\\fifa.fat"));
}

// --- Links in a folder that is listed and removed ------------------------------------

TEST_F(HostileEntriesTest, AListingNamesLinksAndNeverLooksThroughThem)
{
    dir_.Put("outside/secret.txt", "mine");
    dir_.Put("outside/deep/kept.txt", "also mine");
    dir_.Put("install/journal.txt", "j");
    dir_.Put("install/old/data/zdata_01.big", "backup");
    dir_.Link("install/new", dir_.Host("outside"));                               // a folder outside
    dir_.Link("install/old/data/zdata_02.big", dir_.Host("outside/secret.txt"));  // a file outside
    dir_.Link("install/old/gone", dir_.Host("nothing here"));                     // nothing at all
    const std::string install = dir_ / "install";

    EXPECT_EQ(Sorted(os::ListFilesUnder(install)),
              (Names{"journal.txt", "new", "old\\data\\zdata_01.big", "old\\data\\zdata_02.big", "old\\gone"}));
    EXPECT_EQ(Sorted(os::ListFolder(install)), (Names{"journal.txt", "new", "old"}));

    struct Case {
        const char* relative;
        bool link;
    };
    const Case cases[] = {
        {"new", true},
        {"new\\", true},  // the link, not the folder it leads to
        {"NEW", true},    // letter case as Windows matches it
        {"old\\data\\zdata_02.big", true},
        {"old\\gone", true},
        {"old", false},
        {"old\\data\\zdata_01.big", false},
        {"journal.txt", false},
        {"missing", false},
        {"new\\secret.txt", false},  // inside what a link leads to, but no link itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::IsSymbolicLink(install + "\\" + c.relative), c.link) << c.relative;
    EXPECT_FALSE(os::IsSymbolicLink(install));
    EXPECT_FALSE(os::IsSymbolicLink(install + "\\"));

    // A second name of a link is the link's (as a backup of a game file
    // kept elsewhere through a link is), not the file's it leads to.
    ASSERT_TRUE(os::TryLinkFile(install + "\\old\\data\\zdata_02.big", install + "\\old\\data\\second.big"));
    EXPECT_TRUE(os::IsSymbolicLink(install + "\\old\\data\\second.big"));
    EXPECT_EQ(fs::hard_link_count(dir_.Host("outside/secret.txt")), 1u);

    // A link is no folder to remove, and removing it as one touches nothing.
    EXPECT_THROW(os::RemoveFolder(install + "\\new"), FileError);
    EXPECT_THROW(os::RemoveFolder(install + "\\new\\"), FileError);

    // Removing everything listed, then the folders, as an install's folder
    // is removed: the links go, what they lead to stays.
    const Names listed = os::ListFilesUnder(install);
    for (const std::string& name : listed)
        os::RemoveFile(install + "\\" + name);
    for (const std::string& folder : {install + "\\old\\data", install + "\\old", install})
        os::RemoveFolder(folder);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.Host("install"))));
    EXPECT_EQ(dir_.Get("outside/secret.txt"), "mine");
    EXPECT_EQ(dir_.Get("outside/deep/kept.txt"), "also mine");
}

TEST_F(HostileEntriesTest, LoopsOfLinksEndTheListing)
{
    // Each folder leads back to itself twice: followed, the names would
    // double at every level.
    dir_.Put("backup/0001/journal.txt", "j");
    dir_.Link("backup/0001/again", ".");
    dir_.Link("backup/0001/up", "..");
    dir_.Link("backup/0001/new/back", "../..");
    dir_.Link("backup/0001/new/self", ".");
    dir_.Link("backup/0002", "0001");
    const std::string backup = dir_ / "backup";
    const std::optional<std::string> listed =
        WithinFiveSeconds([&] { return Joined(Sorted(os::ListFilesUnder(backup))); });
    ASSERT_TRUE(listed.has_value()) << "still listing after 5 s";
    EXPECT_EQ(*listed, Joined({"0001\\again", "0001\\journal.txt", "0001\\new\\back", "0001\\new\\self", "0001\\up",
                               "0002"}));
}

// --- Temporaries ----------------------------------------------------------------------

// Whatever holds a name is never opened by the call that makes temporaries.
TEST_F(HostileEntriesTest, MakingANewFileNeverOpensWhatHoldsTheName)
{
    dir_.Put("outside/victim.txt", "precious");
    dir_.Put("data/taken.tmp", "taken");
    dir_.Link("data/to_file.tmp", dir_.Host("outside/victim.txt"));
    dir_.Link("data/to_nothing.tmp", dir_.Host("outside/created.txt"));
    for (const char* name : {"taken.tmp", "to_file.tmp", "to_nothing.tmp"}) {
        SCOPED_TRACE(name);
        intptr_t handle = os::sys::kNoHandle;
        const os::sys::ErrorCode error = os::sys::CreateNewToWrite(dir_.Host("data").string() + "/" + name, handle);
        EXPECT_TRUE(os::sys::NameTaken(error)) << error;
        if (error == 0)
            os::sys::Close(handle);
    }
    EXPECT_EQ(dir_.Get("outside/victim.txt"), "precious");
    EXPECT_EQ(dir_.Get("data/taken.tmp"), "taken");
    EXPECT_FALSE(fs::exists(dir_.Host("outside/created.txt")));
}

TEST_F(HostileEntriesTest, AReplacementsTemporaryCannotBeForeseenNorPlanted)
{
    dir_.Put("outside/victim.txt", "precious");
    dir_.Put("data/fifa.fat", "old index");
    const std::string index = dir_ / "data\\fifa.fat";

    // Links at every name a temporary made of the process id and a count
    // would have.
    Names planted;
    for (int k = 1; k <= 2000; ++k) {
        planted.push_back("fifa.fat.bptmp" + std::to_string(getpid()) + "-" + std::to_string(k));
        fs::create_symlink(dir_.Host("outside/victim.txt"), dir_.Host("data/" + planted.back()));
    }
    os::WriteWholeFile("new index", 9, index);
    EXPECT_EQ(dir_.Get("data/fifa.fat"), "new index");
    EXPECT_EQ(dir_.Get("outside/victim.txt"), "precious");

    // Two replacements of one file at once have two temporaries beside it,
    // and neither is left behind.
    {
        os::ReplacementFile first(index);
        os::ReplacementFile second(index);
        EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
        for (const os::ReplacementFile* file : {&first, &second}) {
            EXPECT_EQ(file->TemporaryPath().rfind(index + ".bptmp", 0), 0u) << file->TemporaryPath();
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(os::HostPath(file->TemporaryPath()))));
        }
    }
    Names left = planted;
    left.push_back("fifa.fat");
    Names found;
    for (const auto& entry : fs::directory_iterator(dir_.Host("data")))
        found.push_back(entry.path().filename().string());
    EXPECT_EQ(Sorted(found), Sorted(left));
}

}  // namespace
