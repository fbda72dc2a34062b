// The install run over any install script, against a small fixed pack and
// the fixed game of FuzzGame.h; every run passes the checks there.
//
// The input is the pack's "install.exec". The pack also holds:
//   readme.txt   a loose file
//   kit.fsh      plain bytes, also in zdata_01.big
//   player.fsh   a RefPack stream, also in zdata_02.big
//   zdata_01.big not an archive: a loose file of that name spoils the game's
//   ..\out.txt   a name that climbs out of any folder it is put in
#include "FuzzGame.h"

using namespace fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path root = ScratchFolder() + "run";
    const fs::path game = root / "game";
    const fs::path packFolder = root / "pack";
    fs::remove_all(root);
    MakeGame(game);
    fs::create_directories(packFolder);

    const std::string packPath = (packFolder / "files.data").string();
    WriteArchive(packPath, {{"install.exec", Bytes(data, data + size)},
                            {"readme.txt", Text("read me")},
                            {"kit.fsh", Text("new kit")},
                            {"player.fsh", RefPackCompress(Bytes(700, 0x33))},
                            {"zdata_01.big", Text("not an archive")},
                            {"..\\out.txt", Text("out")}});

    InstallRecordList records;
    const CheckingUi ui = CheckedInstall(root, game, packFolder, packPath, records);
    // The pack is sound, so the run always reaches its script.
    FUZZ_CHECK(ui.created);
    FUZZ_CHECK(records.size() == size / kInstallRecordSize);
    return 0;
}
