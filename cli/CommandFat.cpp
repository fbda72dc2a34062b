// bigpatch fat rebuild | dump | verify: the game's file index data\fifa.fat.
#include <cstdio>
#include <cstring>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "gameindex/FileIndex.h"
#include "os/File.h"

namespace cli {
namespace {

// A path as the user's file system spells it, for messages.
std::string Shown(const std::string& path) { return os::HostPath(path); }

// The game folder of --game or the registry, or empty after saying why not:
// the index lies in, and covers, its data folder.
std::string GameWithDataOrError(const std::string& option)
{
    const std::string game = GameOrError(option);
    if (game.empty())
        return {};
    if (!os::FolderExists(DataFolderOf(game))) {
        Error(Shown(game) + ": no data folder in the game folder");
        return {};
    }
    return game;
}

std::string Hex(const uint8_t* bytes, size_t count)
{
    std::string text;
    char hex[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

std::string Describe(const IndexRecord& r)
{
    char text[128];
    std::snprintf(text, sizeof text, "archive %u entry %u: hash 0x%08X key 0x%02X size %u%s", r.archiveNumber,
                  r.entryIndex, r.key.nameHash, r.key.keyByte, r.size, r.compressed ? " compressed" : "");
    return text;
}

int Rebuild(const std::string& gameOption, const std::string& output)
{
    const std::string game = GameWithDataOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    const std::string indexPath = output.empty() ? IndexPathOf(game) : FromHost(output);
    RebuildFileIndex(indexPath, DataFolderOf(game));
    std::fflush(stdout);
    const uint64_t size = os::FileSize(indexPath);
    Print("%s: %llu records\n", Shown(indexPath).c_str(),
          static_cast<unsigned long long>((size - kIndexEmptySize) / kIndexRecordSize));
    return kExitOk;
}

bool IsStandardSlotTable(const ParsedFileIndex& index)
{
    for (size_t slot = 0; slot < index.slotNames.size(); ++slot)
        if (index.slotNames[slot] != IndexedArchiveName(static_cast<int>(slot)))
            return false;
    return true;
}

int Dump(const std::string& indexOption, bool json)
{
    const std::string path = FromHost(indexOption);
    const ParsedFileIndex index = ParseFileIndex(os::ReadWholeFile(path), path);
    if (json) {
        nlohmann::json records = nlohmann::json::array();
        for (size_t k = 0; k < index.records.size(); ++k) {
            const IndexRecord& r = index.records[k];
            records.push_back({{"record", k},
                               {"nameHash", r.key.nameHash},
                               {"keyByte", r.key.keyByte},
                               {"entryIndex", r.entryIndex},
                               {"size", r.size},
                               {"archive", r.archiveNumber},
                               {"compressed", r.compressed}});
        }
        nlohmann::json slots = nlohmann::json::array();
        for (const std::string& name : index.slotNames)
            slots.push_back(JsonName(name));
        nlohmann::json out = {{"index", JsonName(path)},
                              {"fixedBytes", Hex(index.fixedBytes, 4)},
                              {"slotCount", index.slotCount},
                              {"slotsStandard", IsStandardSlotTable(index)},
                              {"slots", slots},
                              {"recordSize", index.recordSize},
                              {"count", index.declaredCount},
                              {"records", records}};
        PrintJsonDocument(out);
        return kExitOk;
    }
    std::printf("magic        BFAT\n");
    std::printf("fixed bytes  %s\n", Hex(index.fixedBytes, 4).c_str());
    std::printf("slots        %u (%s)\n", index.slotCount,
                IsStandardSlotTable(index) ? "zdata_00.big .. zdata_98.big" : "not the game's names");
    std::printf("record size  %u\n", index.recordSize);
    std::printf("records      %u\n", index.declaredCount);
    std::printf("%7s %10s %4s %7s %10s %7s %10s\n", "record", "name hash", "key", "entry", "size", "archive",
                "compressed");
    for (size_t k = 0; k < index.records.size(); ++k) {
        const IndexRecord& r = index.records[k];
        std::printf("%7zu 0x%08X 0x%02X %7u %10u %7u %10u\n", k, r.key.nameHash, r.key.keyByte, r.entryIndex,
                    r.size, r.archiveNumber, r.compressed ? 1u : 0u);
    }
    return kExitOk;
}

int Verify(const std::string& gameOption)
{
    constexpr size_t kShownDifferences = 5;
    const std::string game = GameWithDataOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    const std::string indexPath = IndexPathOf(game);
    if (!os::FileExists(indexPath)) {
        Error(Shown(indexPath) + ": there is no index");
        return kExitFailed;
    }
    const std::vector<uint8_t> onDisk = os::ReadWholeFile(indexPath);
    // A failure to read an archive propagates and is reported naming it.
    const std::vector<uint8_t> rebuilt = BuildFileIndex(DataFolderOf(game));
    std::fflush(stdout);
    if (onDisk == rebuilt) {
        Print("%s: matches the archives (%zu records)\n", Shown(indexPath).c_str(),
              (rebuilt.size() - kIndexEmptySize) / kIndexRecordSize);
        return kExitOk;
    }

    ParsedFileIndex found;
    try {
        found = ParseFileIndex(onDisk, indexPath);
    } catch (const FileError& e) {
        Error(ToHost(e.Describe()));
        return kExitFailed;
    }
    const ParsedFileIndex expected = ParseFileIndex(rebuilt, indexPath);
    if (std::memcmp(found.fixedBytes, expected.fixedBytes, 4) != 0)
        std::printf("header: bytes 4..7 are %s, the game's are %s\n", Hex(found.fixedBytes, 4).c_str(),
                    Hex(expected.fixedBytes, 4).c_str());
    if (!IsStandardSlotTable(found))
        std::printf("header: the archive table does not hold the game's 99 names\n");
    if (found.declaredCount != expected.declaredCount)
        std::printf("count: the index holds %u records, the archives give %u\n", found.declaredCount,
                    expected.declaredCount);
    size_t shown = 0;
    const size_t common = std::min(found.records.size(), expected.records.size());
    for (size_t k = 0; k < common && shown < kShownDifferences; ++k) {
        if (found.records[k] == expected.records[k])
            continue;
        std::printf("record %zu: the index has %s\n", k, Describe(found.records[k]).c_str());
        std::printf("record %zu: the archives give %s\n", k, Describe(expected.records[k]).c_str());
        ++shown;
    }
    for (size_t k = common; k < expected.records.size() && shown < kShownDifferences; ++k, ++shown)
        std::printf("record %zu: missing from the index: %s\n", k, Describe(expected.records[k]).c_str());
    for (size_t k = common; k < found.records.size() && shown < kShownDifferences; ++k, ++shown)
        std::printf("record %zu: not in the archives: %s\n", k, Describe(found.records[k]).c_str());
    if (shown == 0 && found.declaredCount == expected.declaredCount)
        std::printf("records: equal, but the index's padding bytes are not all zero\n");
    Error(Shown(indexPath) + ": does not match the game's archives");
    return kExitFailed;
}

}  // namespace

void AddFatCommand(CLI::App& app)
{
    CLI::App* fat = app.add_subcommand("fat", "Work with the game's file index data\\fifa.fat");
    fat->require_subcommand(1);

    CLI::App* rebuild = fat->add_subcommand(
        "rebuild", "Rebuild data\\fifa.fat from data\\zdata_01.big .. zdata_18.big, as the install's last step does");
    static std::string rebuildGame, rebuildOut;
    AddGameOption(rebuild, rebuildGame);
    rebuild->add_option("-o", rebuildOut, "write the index to FILE instead of the game's data\\fifa.fat");
    SetAction(rebuild, [] { return Rebuild(rebuildGame, rebuildOut); });

    CLI::App* dump = fat->add_subcommand("dump", "Show an index file's header and every record");
    static std::string dumpIndex;
    static bool dumpJson = false;
    dump->add_option("INDEX", dumpIndex, "the index file")->required();
    dump->add_flag("--json", dumpJson, "print JSON");
    SetAction(dump, [] { return Dump(dumpIndex, dumpJson); });

    CLI::App* verify = fat->add_subcommand(
        "verify", "Rebuild the index in memory and compare it with data\\fifa.fat: exit 0 when identical");
    static std::string verifyGame;
    AddGameOption(verify, verifyGame);
    SetAction(verify, [] { return Verify(verifyGame); });
}

}  // namespace cli
