// The install run into a game archive of any bytes: the fixed game of
// FuzzGame.h with data\zdata_01.big replaced by the input, and a fixed pack
// that replaces kit.fsh in it, adds an entry and copies a loose file. The
// run passes the checks there; when it fails, the game is exactly as it was.
#include "FuzzGame.h"

using namespace fuzz;

namespace {

struct Rec {
    const char* name;
    const char* target;
    uint8_t intoArchive, operation;
};

Bytes Script(std::initializer_list<Rec> recs)
{
    Bytes bytes;
    for (const Rec& r : recs) {
        InstallRecord record{};
        SetRecordText(record.name, r.name);
        SetRecordText(record.target, r.target);
        record.intoArchive = r.intoArchive;
        record.operation = r.operation;
        const auto* p = reinterpret_cast<const uint8_t*>(&record);
        bytes.insert(bytes.end(), p, p + sizeof record);
    }
    return bytes;
}

std::map<std::string, Bytes> Files(const fs::path& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path root = ScratchFolder() + "archive-run";
    const fs::path game = root / "game";
    const fs::path packFolder = root / "pack";
    fs::remove_all(root);
    MakeGame(game);
    fs::create_directories(packFolder);
    os::WriteWholeFile(data, size, (game / "data" / "zdata_01.big").string());

    const std::string packPath = (packFolder / "files.data").string();
    WriteArchive(packPath, {{"install.exec", Script({{"readme.txt", "sub\\", 0, 0},
                                                     {"kit.fsh", "data\\zdata_01.big", 1, 1},
                                                     {"new.fsh", "data\\zdata_01.big", 1, 0}})},
                            {"readme.txt", Text("read me")},
                            {"kit.fsh", Text("new kit")},
                            {"new.fsh", RefPackCompress(Bytes(300, 0x44))}});

    const std::map<std::string, Bytes> before = Files(game);
    InstallRecordList records;
    const CheckingUi ui = CheckedInstall(root, game, packFolder, packPath, records);
    FUZZ_CHECK(ui.created && records.size() == 3);
    if (!ui.complete)
        FUZZ_CHECK(Files(game) == before);
    return 0;
}
