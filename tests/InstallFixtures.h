#pragma once
// Small game folders and packs for the install run's tests, and a user
// interface that records every call the run makes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive/BigArchive.h"
#include "packfile/InstallScript.h"
#include "install/SilentInstallUi.h"
#include "os/FaultInjection.h"
#include "os/PathText.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;
using NamedBytes = std::vector<std::pair<std::string, Bytes>>;

inline Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline void WriteBig(const std::string& path, const NamedBytes& entries)
{
    BigArchive archive(path);
    for (const auto& [name, bytes] : entries) {
        BigEntry e;
        e.name = name;
        e.data = bytes;
        e.size = static_cast<uint32_t>(bytes.size());
        archive.AddEntry(std::move(e));
    }
    ASSERT_TRUE(archive.Write()) << archive.LastError()->Describe();
}

inline NamedBytes ReadBig(const std::string& path)
{
    NamedBytes out;
    const BigArchive archive = BigArchive::Open(path);
    for (int32_t i = 0; i < archive.EntryCount(); ++i)
        out.emplace_back(archive.GetEntry(i).name, archive.GetEntry(i).data);
    return out;
}

struct Rec {
    std::string name;
    std::string target;
    uint8_t intoArchive;
    uint8_t operation;
};

inline Bytes Script(const std::vector<Rec>& recs)
{
    Bytes bytes;
    for (const Rec& r : recs) {
        InstallRecord record;
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.name, r.name.data(), std::min<size_t>(r.name.size(), 199));
        std::memcpy(record.target, r.target.data(), std::min<size_t>(r.target.size(), 199));
        record.intoArchive = r.intoArchive;
        record.operation = r.operation;
        const auto* p = reinterpret_cast<const uint8_t*>(&record);
        bytes.insert(bytes.end(), p, p + sizeof record);
    }
    return bytes;
}

inline Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every file under `root` with its bytes, by relative path.
inline std::map<std::string, Bytes> Snapshot(const std::filesystem::path& root)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] = ReadFile(entry.path());
    return files;
}

// A fresh folder for one test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("bigpatch-" + std::string(info ? info->name() : "test") + "-" +
                 std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

// A box as shown: exactly `text`, an empty line, then one line of cause
// that holds every one of `causeSays` (the file it names, what is wrong),
// host text in it as the user reads it.
inline void ExpectBox(const std::string& shown, const std::string& text, const std::vector<std::string>& causeSays)
{
    ASSERT_EQ(shown.substr(0, text.size() + 2), text + "\n\n") << shown;
    const std::string cause = os::ShownText(shown.substr(text.size() + 2));
    EXPECT_FALSE(cause.empty()) << shown;
    EXPECT_EQ(cause.find('\n'), std::string::npos) << cause;
    for (const std::string& words : causeSays)
        EXPECT_NE(cause.find(words), std::string::npos) << "the cause lacks \"" << words << "\": " << cause;
}

// Shows nothing; keeps the last box's text (or "path: cause"), for a
// failure message.
class SilentUi : public SilentInstallUi {
public:
    void ShowBox(const std::string& text, const std::optional<std::string>&, BoxIcon) override { last = text; }
    void ReportFileError(const std::string& path, const std::string& cause) override { last = path + ": " + cause; }
    std::string last;
};

// Records the run's calls as text lines, and in the same sequence what its
// renames put in place (through the file layer's seam): "stage" for a new
// file written beside the game, "journal" for the install's journal, and
// "replace NAME" for a file of the game itself.
class RecordingUi : public InstallUi {
public:
    RecordingUi()
    {
        os::SetFaultInjector([this](os::FileOp op, const std::string& path) {
            if (op != os::FileOp::Rename)
                return;
            const std::string name = path.substr(path.find_last_of("\\/") + 1);
            if (path.find("bigpatch-backup") == std::string::npos)
                events.push_back("replace " + name);
            else if (name == "journal")
                events.push_back("journal");
            else if (path.find("\\new\\") != std::string::npos)
                events.push_back("stage");
        });
    }
    ~RecordingUi() override { os::SetFaultInjector(nullptr); }

    void CreateProgress(const std::string& text) override { events.push_back("progress " + text); }
    void SetProgressRange(int maximum) override { events.push_back("range " + std::to_string(maximum)); }
    void StepProgress() override { events.push_back("step"); }
    void SetProgressPos(int position) override { events.push_back("pos " + std::to_string(position)); }
    void DestroyProgress() override { events.push_back("destroy"); }
    void BeginWaiting(const std::string& text) override { events.push_back("waiting " + text); }
    void EndWaiting() override { events.push_back("end waiting"); }
    void NoteProgramFiles(const std::vector<std::string>& files) override
    {
        std::string list;
        for (const std::string& file : files)
            list += (list.empty() ? "" : ", ") + file;
        events.push_back("program files " + list);
    }
    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override
    {
        boxText = text;
        boxCaption = caption;
        boxIcon = icon;
        events.push_back("box");
    }
    void ReportFileError(const std::string& path, const std::string& cause) override
    {
        fileErrorPath = path;
        fileErrorCause = cause;
        events.push_back("file error");
    }

    std::vector<std::string> events;
    std::string boxText;
    std::optional<std::string> boxCaption;
    BoxIcon boxIcon = BoxIcon::None;
    std::string fileErrorPath, fileErrorCause;
};

}  // namespace fixtures
