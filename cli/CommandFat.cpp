// bigpatch fat rebuild | dump | verify: the game's file index data\fifa.fat.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "archive/BigDirectory.h"
#include "archive/BigHeaderFile.h"
#include "archive/BigWriteSupport.h"
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "gameindex/FileIndex.h"
#include "gameindex/GameFilesCheck.h"
#include "os/File.h"
#include "os/StdoutAside.h"

namespace cli {
namespace {

// A path as the user's file system spells it, for messages.
std::string Shown(const std::string& path) { return ShownPath(path); }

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

// Writes the header file of every numbered archive whose header file is
// missing or no longer describes it, through the writers' own header-file
// writer (each replaced in one step). False after naming a failure.
bool RewriteHeaderFiles(const std::string& game)
{
    for (const std::string& archivePath : NumberedArchives(game)) {
        const std::string headerPath = HeaderFilePath(archivePath);
        const BigDirectory directory = ReadBigDirectory(archivePath);
        const bool present = os::FileExists(headerPath);
        if (present && BigHeaderFileDifferences(os::ReadWholeFile(headerPath), directory, 0).empty())
            continue;
        std::optional<FileError> failure;
        if (!bigwrite::WriteHeaderFile(archivePath, directory.entries, failure)) {
            Error(ToHost(failure->Describe()));
            return false;
        }
        Print("%s: %s (%zu entries)\n", Shown(headerPath).c_str(), present ? "rewritten" : "written",
                    directory.entries.size());
    }
    return true;
}

int Rebuild(const std::string& gameOption, const std::string& output, bool headerFiles)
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
    if (headerFiles && !RewriteHeaderFiles(game))
        return kExitFailed;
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
    Print("magic        BFAT\n");
    Print("fixed bytes  %s\n", Hex(index.fixedBytes, 4).c_str());
    Print("slots        %u (%s)\n", index.slotCount,
                IsStandardSlotTable(index) ? "zdata_00.big .. zdata_98.big" : "not the game's names");
    Print("record size  %u\n", index.recordSize);
    Print("records      %u\n", index.declaredCount);
    Print("%7s %10s %4s %7s %10s %7s %10s\n", "record", "name hash", "key", "entry", "size", "archive",
                "compressed");
    for (size_t k = 0; k < index.records.size(); ++k) {
        const IndexRecord& r = index.records[k];
        Print("%7zu 0x%08X 0x%02X %7u %10u %7u %10u\n", k, r.key.nameHash, r.key.keyByte, r.entryIndex,
                    r.size, r.archiveNumber, r.compressed ? 1u : 0u);
    }
    return kExitOk;
}

constexpr size_t kShownDifferences = 5;

// What verify finds of one file, the index or a header file: the lines that
// say how it differs (ANSI text), none when it matches.
struct FileFindings {
    std::string path;
    std::string archive;  // a header file's archive
    std::vector<std::string> differences;
};

// The header file beside `archivePath` against its archive; nullopt when
// there is none. A failure to read the archive propagates, naming it.
std::optional<FileFindings> CompareHeaderFile(const std::string& archivePath)
{
    const std::string headerPath = HeaderFilePath(archivePath);
    if (!os::FileExists(headerPath))
        return std::nullopt;
    return FileFindings{headerPath, archivePath, HeaderFileDifferences(archivePath, kShownDifferences)};
}

// The numbered archives without a header file where another has one: the
// game reads the header files of all or of none, so one missing among them
// is most likely lost. Only named: a game that had none gets one beside
// each archive an install rewrites, and is no worse for the others.
std::vector<std::string> MissingHeaderFiles(const std::string& game)
{
    std::vector<std::string> missing;
    bool anyThere = false;
    for (const std::string& archivePath : NumberedArchives(game)) {
        if (os::FileExists(HeaderFilePath(archivePath)))
            anyThere = true;
        else
            missing.push_back(HeaderFilePath(archivePath));
    }
    return anyThere ? missing : std::vector<std::string>();
}

// Every numbered archive's header file, where there is one, against its
// archive: each that differs is named with what differs. True when all match.
bool VerifyHeaderFiles(const std::string& game)
{
    for (const std::string& headerPath : MissingHeaderFiles(game))
        Warn(Shown(headerPath) + ": missing, where the other archives have theirs (fat rebuild --bh writes it)");
    size_t checked = 0;
    bool allMatch = true;
    for (const std::string& archivePath : NumberedArchives(game)) {
        const std::optional<FileFindings> header = CompareHeaderFile(archivePath);
        if (!header)
            continue;
        ++checked;
        for (const std::string& line : header->differences)
            Print("%s: %s\n", Shown(header->path).c_str(), ToHost(line).c_str());
        if (!header->differences.empty()) {
            std::fflush(stdout);
            Error(Shown(header->path) + ": does not describe its archive " + Shown(header->archive) +
                  " (fat rebuild --bh rewrites it)");
            allMatch = false;
        }
    }
    if (allMatch && checked > 0)
        Print("header files: %zu match their archives\n", checked);
    return allMatch;
}

size_t RecordsOf(const std::vector<uint8_t>& index) { return (index.size() - kIndexEmptySize) / kIndexRecordSize; }

// How the index `onDisk` at `indexPath` differs from the one the archives
// give, `rebuilt`, header first, then record by record. An index that cannot
// be read as one throws, naming it.
std::vector<std::string> IndexDifferences(const std::vector<uint8_t>& onDisk, const std::vector<uint8_t>& rebuilt,
                                          const std::string& indexPath)
{
    std::vector<std::string> lines;
    if (onDisk == rebuilt)
        return lines;
    const ParsedFileIndex found = ParseFileIndex(onDisk, indexPath);
    const ParsedFileIndex expected = ParseFileIndex(rebuilt, indexPath);
    if (std::memcmp(found.fixedBytes, expected.fixedBytes, 4) != 0)
        lines.push_back("header: bytes 4..7 are " + Hex(found.fixedBytes, 4) + ", the game's are " +
                        Hex(expected.fixedBytes, 4));
    if (!IsStandardSlotTable(found))
        lines.push_back("header: the archive table does not hold the game's 99 names");
    if (found.declaredCount != expected.declaredCount)
        lines.push_back("count: the index holds " + std::to_string(found.declaredCount) +
                        " records, the archives give " + std::to_string(expected.declaredCount));
    size_t shown = 0;
    const auto record = [](size_t k) { return "record " + std::to_string(k) + ": "; };
    const size_t common = std::min(found.records.size(), expected.records.size());
    for (size_t k = 0; k < common && shown < kShownDifferences; ++k) {
        if (found.records[k] == expected.records[k])
            continue;
        lines.push_back(record(k) + "the index has " + Describe(found.records[k]));
        lines.push_back(record(k) + "the archives give " + Describe(expected.records[k]));
        ++shown;
    }
    for (size_t k = common; k < expected.records.size() && shown < kShownDifferences; ++k, ++shown)
        lines.push_back(record(k) + "missing from the index: " + Describe(expected.records[k]));
    for (size_t k = common; k < found.records.size() && shown < kShownDifferences; ++k, ++shown)
        lines.push_back(record(k) + "not in the archives: " + Describe(found.records[k]));
    if (shown == 0 && found.declaredCount == expected.declaredCount)
        lines.push_back("records: equal, but the index's padding bytes are not all zero");
    return lines;
}

// The index against the one the archives give; true when identical.
bool VerifyIndex(const std::string& game)
{
    const std::string indexPath = IndexPathOf(game);
    const std::vector<uint8_t> onDisk = os::ReadWholeFile(indexPath);
    // A failure to read an archive propagates and is reported naming it.
    const std::vector<uint8_t> rebuilt = BuildFileIndex(DataFolderOf(game));
    std::fflush(stdout);
    if (onDisk == rebuilt) {
        Print("%s: matches the archives (%zu records)\n", Shown(indexPath).c_str(), RecordsOf(rebuilt));
        return true;
    }
    std::vector<std::string> differences;
    try {
        differences = IndexDifferences(onDisk, rebuilt, indexPath);
    } catch (const FileError& e) {
        Error(ToHost(e.Describe()));
        return false;
    }
    for (const std::string& line : differences)
        Print("%s\n", line.c_str());
    std::fflush(stdout);
    Error(Shown(indexPath) + ": does not match the game's archives");
    return false;
}

// fat verify --json: every problem with its file and cause, a failure to
// read a file among them, and the result.
int VerifyJson(const std::string& game)
{
    const std::string indexPath = IndexPathOf(game);
    nlohmann::json problems = nlohmann::json::array();
    // An archive that cannot be read stops both the index and its header
    // file's check: it is one problem.
    const auto problem = [&](const std::string& file, const std::string& cause) {
        const nlohmann::json found = {{"file", JsonPath(file)}, {"cause", JsonName(cause)}};
        if (std::find(problems.begin(), problems.end(), found) == problems.end())
            problems.push_back(found);
    };
    nlohmann::json records;  // null until the archives have given them
    bool indexMatches = false;
    if (!os::FileExists(indexPath)) {
        problem(indexPath, "there is no index");
    } else {
        try {
            const std::vector<uint8_t> onDisk = os::ReadWholeFile(indexPath);
            std::vector<uint8_t> rebuilt;
            {
                // The decoder's length warnings must not come before the document.
                const os::StdoutAside aside;
                rebuilt = BuildFileIndex(DataFolderOf(game));
            }
            records = RecordsOf(rebuilt);
            const std::vector<std::string> differences = IndexDifferences(onDisk, rebuilt, indexPath);
            indexMatches = differences.empty();
            for (const std::string& line : differences)
                problem(indexPath, line);
        } catch (const FileError& e) {
            problem(e.Path(), e.Cause());
        }
    }
    size_t headerFilesChecked = 0, headerFilesMatching = 0;
    for (const std::string& archivePath : NumberedArchives(game)) {
        try {
            const std::optional<FileFindings> header = CompareHeaderFile(archivePath);
            if (!header)
                continue;
            ++headerFilesChecked;
            headerFilesMatching += header->differences.empty() ? 1 : 0;
            for (const std::string& line : header->differences)
                problem(header->path, line);
        } catch (const FileError& e) {
            ++headerFilesChecked;
            problem(e.Path(), e.Cause());
        }
    }
    const bool ok = problems.empty();
    nlohmann::json missingHeaderFiles = nlohmann::json::array();
    for (const std::string& headerPath : MissingHeaderFiles(game))
        missingHeaderFiles.push_back(JsonPath(headerPath));
    PrintJsonDocument({{"index", {{"file", JsonPath(indexPath)}, {"matches", indexMatches}, {"records", records}}},
                       {"headerFiles", {{"checked", headerFilesChecked},
                                        {"matching", headerFilesMatching},
                                        {"missing", missingHeaderFiles}}},
                       {"problems", problems},
                       {"ok", ok}});
    return ok ? kExitOk : kExitFailed;
}

int Verify(const std::string& gameOption, bool json)
{
    const std::string game = GameWithDataOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    if (json)
        return VerifyJson(game);
    if (!os::FileExists(IndexPathOf(game))) {
        Error(Shown(IndexPathOf(game)) + ": there is no index");
        return kExitFailed;
    }
    const bool indexMatches = VerifyIndex(game);
    const bool headerFilesMatch = VerifyHeaderFiles(game);
    return indexMatches && headerFilesMatch ? kExitOk : kExitFailed;
}

}  // namespace

void AddFatCommand(CLI::App& app)
{
    CLI::App* fat = app.add_subcommand("fat", "Work with the game's file index data\\fifa.fat");
    fat->require_subcommand(1);

    CLI::App* rebuild = fat->add_subcommand(
        "rebuild", "Rebuild data\\fifa.fat from data\\zdata_01.big .. zdata_18.big, as the install's last step does");
    static std::string rebuildGame, rebuildOut;
    static bool rebuildHeaderFiles = false;
    AddGameOption(rebuild, rebuildGame);
    rebuild->add_option("-o", rebuildOut, "write the index to FILE instead of the game's data\\fifa.fat");
    rebuild->add_flag("--bh", rebuildHeaderFiles,
                      "also write each numbered archive's .bh header file that is missing or no longer matches it");
    SetAction(rebuild, [] { return Rebuild(rebuildGame, rebuildOut, rebuildHeaderFiles); });

    CLI::App* dump = fat->add_subcommand("dump", "Show an index file's header and every record");
    static std::string dumpIndex;
    static bool dumpJson = false;
    dump->add_option("INDEX", dumpIndex, "the index file")->required();
    dump->add_flag("--json", dumpJson, "print JSON");
    SetAction(dump, [] { return Dump(dumpIndex, dumpJson); });

    CLI::App* verify = fat->add_subcommand(
        "verify",
        "Rebuild the index in memory and compare it with data\\fifa.fat, and each numbered archive's .bh header "
        "file with its archive: exit 0 when all match");
    static std::string verifyGame;
    static bool verifyJson = false;
    AddGameOption(verify, verifyGame);
    verify->add_flag("--json", verifyJson, "as JSON: every problem with its file and cause, and the result");
    SetAction(verify, [] { return Verify(verifyGame, verifyJson); });
}

}  // namespace cli
