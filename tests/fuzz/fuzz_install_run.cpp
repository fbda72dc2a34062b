// The install run over any install script, against a small fixed pack and
// game. Every run ends in "Setup complete" or in exactly one of its boxes,
// after the progress display is gone, and nothing it does to the disk lands
// outside the game folder.
//
// The input is the pack's "install.exec". The pack also holds:
//   readme.txt   a loose file
//   kit.fsh      plain bytes, also in zdata_01.big
//   player.fsh   a RefPack stream, also in zdata_02.big
//   zdata_01.big not an archive: a loose file of that name spoils the game's
//   ..\out.txt   a name that climbs out of any folder it is put in
// The game folder holds data\zdata_01.big, data\zdata_02.big, data\fifa.fat
// and an empty folder sub\.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "FuzzSupport.h"
#include "archive/BigArchive.h"
#include "gameindex/RefPack.h"
#include "install/InstallRun.h"
#include "os/FaultInjection.h"
#include "os/File.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& entries)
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

Bytes ReadBytes(const fs::path& path) { return os::ReadWholeFile(path.string()); }

// The game folder's files as first made, by relative path.
const std::map<std::string, Bytes>& GameTemplate()
{
    static const std::map<std::string, Bytes> files = [] {
        const fs::path root = fuzz::ScratchFolder() + "template";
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
    void SetProgressPos(int position) override
    {
        FUZZ_CHECK(open && position == range);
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
    }
    void ReportFileError(const std::string&, const std::string&) override { End(); }

    void End()
    {
        // One box, the last thing the run shows, with no progress left up.
        FUZZ_CHECK(!ended && !open);
        ended = true;
    }

    bool created = false, open = false, ended = false, complete = false;
    int range = 0, steps = 0;
};

// Where a path leads, symbolic links followed as far as the path exists.
fs::path Resolved(const fs::path& path)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    // A name the system refuses (too long, say) is taken as written.
    return (error ? fs::absolute(path) : resolved).lexically_normal();
}

bool Inside(const fs::path& path, const fs::path& folder)
{
    const fs::path p = Resolved(path);
    const fs::path f = Resolved(folder);
    auto mismatch = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return mismatch.first == f.end() || (std::next(mismatch.first) == f.end() && mismatch.first->empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path root = fuzz::ScratchFolder() + "run";
    const fs::path game = root / "game";
    const fs::path packFolder = root / "pack";
    fs::remove_all(root);
    fs::create_directories(game / "sub");
    fs::create_directories(packFolder);
    for (const auto& [relative, bytes] : GameTemplate()) {
        fs::create_directories((game / relative).parent_path());
        os::WriteWholeFile(bytes.data(), bytes.size(), (game / relative).string());
    }

    const std::string packPath = (packFolder / "files.data").string();
    WriteArchive(packPath, {{"install.exec", Bytes(data, data + size)},
                            {"readme.txt", Text("read me")},
                            {"kit.fsh", Text("new kit")},
                            {"player.fsh", RefPackCompress(Bytes(700, 0x33))},
                            {"zdata_01.big", Text("not an archive")},
                            {"..\\out.txt", Text("out")}});
    const Bytes packBytes = ReadBytes(packPath);

    std::vector<std::string> outside;
    os::SetFaultInjector([&](os::FileOp, const std::string& path) {
        if (!Inside(os::HostPath(path), game))
            outside.push_back(path);
    });
    InstallRequest request;
    request.gameFolder = game.string() + "\\";
    request.packPath = packPath;
    InstallRecordList records;
    CheckingUi ui;
    const InstallOutcome outcome = RunInstall(request, records, ui);
    os::SetFaultInjector(nullptr);

    for (const std::string& path : outside)
        std::fprintf(stderr, "changed outside the game folder: %s\n", path.c_str());
    FUZZ_CHECK(outside.empty());
    FUZZ_CHECK(ui.ended && ui.created);
    FUZZ_CHECK(ui.complete == (outcome == InstallOutcome::Complete));
    FUZZ_CHECK(records.size() == size / kInstallRecordSize);
    FUZZ_CHECK(ui.steps >= 0 && static_cast<size_t>(ui.steps) <= records.size());
    if (outcome == InstallOutcome::Complete)
        FUZZ_CHECK(static_cast<size_t>(ui.steps) == records.size());

    // Beside the game folder, everything is as it was.
    size_t inRoot = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        FUZZ_CHECK(entry.path() == game || entry.path() == packFolder);
        ++inRoot;
    }
    FUZZ_CHECK(inRoot == 2);
    size_t inPack = 0;
    for (const auto& entry : fs::directory_iterator(packFolder)) {
        FUZZ_CHECK(entry.path().filename() == "files.data" || entry.path().filename() == "files.bh");
        ++inPack;
    }
    FUZZ_CHECK(inPack == 2 && ReadBytes(packPath) == packBytes);
    return 0;
}
