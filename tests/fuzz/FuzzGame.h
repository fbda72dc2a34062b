#pragma once
// A small fixed game folder for the targets that run installs, and the
// checks every install run must pass: it ends in "Setup complete" or in
// exactly one box, after its progress display is gone, and nothing it does
// to the disk lands outside the game folder.
//
// The game folder holds data\zdata_01.big (kit.fsh, ball.fsh),
// data\zdata_02.big (player.fsh, a RefPack stream), data\fifa.fat and an
// empty folder sub\.

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "archive/BigArchive.h"
#include "gameindex/RefPack.h"
#include "install/InstallRun.h"
#include "os/FaultInjection.h"
#include "os/File.h"
#include "os/PathText.h"

namespace fuzz {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries)
{
    BigArchive archive(path);
    for (const auto& [name, bytes] : entries) {
        BigEntry entry;
        entry.name = name;
        entry.size = static_cast<uint32_t>(bytes.size());
        entry.data = bytes;
        archive.AddEntry(std::move(entry));
    }
    FUZZ_CHECK(archive.Write());
    FUZZ_CHECK(archive.WriteHeaderFile());
}

inline Bytes ReadBytes(const fs::path& path) { return os::ReadWholeFile(path.string()); }

// Where a path leads, symbolic links followed as far as the path exists.
inline fs::path Resolved(const fs::path& path)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    // A name the system refuses (too long, say) is taken as written.
    return (error ? fs::absolute(path) : resolved).lexically_normal();
}

inline bool Inside(const fs::path& path, const fs::path& folder)
{
    const fs::path p = Resolved(path);
    const fs::path f = Resolved(folder);
    auto mismatch = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return mismatch.first == f.end() || (std::next(mismatch.first) == f.end() && mismatch.first->empty());
}

// Records every change to the disk outside `folder`, while it lives.
class OutsideWatch {
public:
    explicit OutsideWatch(fs::path folder) : folder_(std::move(folder))
    {
        os::SetFaultInjector([this](os::FileOp, const std::string& path) {
            if (!Inside(os::HostPath(path), folder_))
                changed.push_back(path);
        });
    }
    ~OutsideWatch() { os::SetFaultInjector(nullptr); }
    OutsideWatch(const OutsideWatch&) = delete;
    OutsideWatch& operator=(const OutsideWatch&) = delete;

    void Check() const
    {
        for (const std::string& path : changed)
            std::fprintf(stderr, "changed outside the game folder: %s\n", path.c_str());
        FUZZ_CHECK(changed.empty());
    }

    std::vector<std::string> changed;

private:
    fs::path folder_;
};

// The game folder's files as first made, by relative path.
inline const std::map<std::string, Bytes>& GameTemplate()
{
    static const std::map<std::string, Bytes> files = [] {
        const fs::path root = ScratchFolder() + "template";
        fs::remove_all(root);
        fs::create_directories(root / "data");
        const Bytes model(600, 0x5A);
        WriteArchive((root / "data" / "zdata_01.big").string(),
                     {{"kit.fsh", Text("old kit")}, {"ball.fsh", Text("ball")}});
        WriteArchive((root / "data" / "zdata_02.big").string(), {{"player.fsh", RefPackCompress(model)}});
        const Bytes oldIndex = Text("old index");
        os::WriteWholeFile(oldIndex.data(), oldIndex.size(), (root / "data" / "fifa.fat").string());
        std::map<std::string, Bytes> out;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                out[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
        fs::remove_all(root);
        return out;
    }();
    return files;
}

// A fresh copy of the game at `game`.
inline void MakeGame(const fs::path& game)
{
    fs::create_directories(game / "sub");
    for (const auto& [relative, bytes] : GameTemplate()) {
        fs::create_directories((game / relative).parent_path());
        os::WriteWholeFile(bytes.data(), bytes.size(), (game / relative).string());
    }
}

class CheckingUi : public InstallUi {
public:
    void CreateProgress(const std::string&) override
    {
        FUZZ_CHECK(!created && !ended);
        created = true;
        open = true;
    }
    void SetProgressRange(int maximum) override
    {
        FUZZ_CHECK(open);
        range = maximum;
    }
    void StepProgress() override
    {
        FUZZ_CHECK(open);
        ++steps;
    }
    // Only past the records, forward, up to the end of the range.
    void SetProgressPos(int position) override
    {
        FUZZ_CHECK(open && position > steps && position > lastPosition && position <= range);
        lastPosition = position;
    }
    void DestroyProgress() override
    {
        FUZZ_CHECK(open);
        open = false;
    }
    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override
    {
        End();
        complete = text == "Setup complete" && caption == std::string("ok") && icon == BoxIcon::Information;
        FUZZ_CHECK(!complete || lastPosition == range);  // a complete run's bar ends full
    }
    void ReportFileError(const std::string&, const std::string&) override { End(); }

    void End()
    {
        // One box, the last thing the run shows, with no progress left up.
        FUZZ_CHECK(!ended && !open);
        ended = true;
    }

    bool created = false, open = false, ended = false, complete = false;
    int range = 0, steps = 0, lastPosition = 0;
};

// Installs the pack at `packPath` (in `packFolder`) into `game`, both
// directly under `root`, and checks the run. Returns the run's UI.
inline CheckingUi CheckedInstall(const fs::path& root, const fs::path& game, const fs::path& packFolder,
                                 const std::string& packPath, InstallRecordList& records)
{
    std::map<std::string, Bytes> packFiles;
    for (const auto& entry : fs::directory_iterator(packFolder))
        packFiles[entry.path().filename().string()] = ReadBytes(entry.path());

    InstallRequest request;
    // The game folder as the command line gives it: host text.
    request.gameFolder = os::PathFromHost(game.string()) + "\\";
    request.packPath = packPath;
    CheckingUi ui;
    InstallOutcome outcome;
    {
        const OutsideWatch watch(game);
        outcome = RunInstall(request, records, ui);
        watch.Check();
    }
    FUZZ_CHECK(ui.ended);
    FUZZ_CHECK(ui.complete == (outcome == InstallOutcome::Complete));
    FUZZ_CHECK(ui.steps >= 0 && static_cast<size_t>(ui.steps) <= records.size());
    if (outcome == InstallOutcome::Complete)
        FUZZ_CHECK(ui.created && static_cast<size_t>(ui.steps) == records.size());

    // Beside the game folder, everything is as it was.
    size_t inRoot = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        FUZZ_CHECK(entry.path() == game || entry.path() == packFolder);
        ++inRoot;
    }
    FUZZ_CHECK(inRoot == 2);
    std::map<std::string, Bytes> packFilesAfter;
    for (const auto& entry : fs::directory_iterator(packFolder))
        packFilesAfter[entry.path().filename().string()] = ReadBytes(entry.path());
    FUZZ_CHECK(packFilesAfter == packFiles);
    return ui;
}

}  // namespace fuzz
