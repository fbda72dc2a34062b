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
#include "gameindex/IndexVerification.h"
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
    // GameOrError has already said what was wrong, so nothing is added here.
    if (game.empty())
        return {};
    if (!os::FolderExists(DataFolderOf(game))) {
        Error(Shown(game) + ": no data folder in the game folder");
        return {};
    }
    return game;
}

// Writes the header file of every numbered archive whose header file is
// missing or no longer describes it, through the writers' own header-file
// writer (each replaced in one step). False after naming a failure.
bool RewriteHeaderFiles(const std::string& game)
{
    // Stops at the first archive that fails. Header files written for earlier archives stay
    // written, and a second run skips those because they match by then.
    for (const std::string& archivePath : NumberedArchives(game)) {
        const std::string headerPath = HeaderFilePath(archivePath);
        const BigDirectory directory = ReadBigDirectory(archivePath);
        // Remembered from before the write, since it decides both whether there is a file to
        // compare and whether the line below says rewritten or written.
        const bool present = os::FileExists(headerPath);
        // The existence test must come first: it keeps a missing header file from being read. An
        // empty list of differences means that the file still describes its archive and is left
        // alone.
        if (present && BigHeaderFileDifferences(os::ReadWholeFile(headerPath), directory, 0).empty())
            continue;
        std::optional<FileError> failure;
        // Failure is dereferenced only when the writer returns false, and this relies on the
        // writer having filled it then.
        if (!bigwrite::WriteHeaderFile(archivePath, directory.entries, failure)) {
            Error(ToHost(failure->Describe()));
            return false;
        }
        Print("%s: %s (%zu entries)\n", Shown(headerPath).c_str(), present ? "rewritten" : "written",
                    directory.entries.size());
    }
    return true;
}

// Builds the index first and the header files afterwards, on request. With -o the index goes
// elsewhere, but --bh still writes beside the game's own archives.
int Rebuild(const std::string& gameOption, const std::string& output, bool headerFiles)
{
    const std::string game = GameWithDataOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    const std::string indexPath = output.empty() ? IndexPathOf(game) : FromHost(output);
    RebuildFileIndex(indexPath, DataFolderOf(game));
    // Text still waiting in stdout's buffer goes out before the result line.
    std::fflush(stdout);
    const uint64_t size = os::FileSize(indexPath);
    // The count is derived from the file size: what exceeds an empty index, divided by the size of
    // one record. A file of kIndexEmptySize plus three times kIndexRecordSize gives 3, and an
    // index without records gives 0.
    Print("%s: %llu records\n", Shown(indexPath).c_str(),
                static_cast<unsigned long long>((size - kIndexEmptySize) / kIndexRecordSize));
    // A failure here still leaves the new index in place, as it was finished above.
    if (headerFiles && !RewriteHeaderFiles(game))
        return kExitFailed;
    return kExitOk;
}

// Needs no game folder and compares nothing with the archives: it shows what the given file itself
// holds.
int Dump(const std::string& indexOption, bool json)
{
    const std::string path = FromHost(indexOption);
    const ParsedFileIndex index = ParseFileIndex(os::ReadWholeFile(path), path);
    if (json) {
        nlohmann::json records = nlohmann::json::array();
        for (size_t k = 0; k < index.records.size(); ++k) {
            const IndexRecord& r = index.records[k];
            // Hashes and key bytes are plain numbers in JSON, while the table below prints them in
            // hex: 0x000000FF there is 255 here. The record field is the position in the index,
            // counted from 0.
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
        // The count is the one the file declares, whereas the records array holds those that were
        // parsed, so the two are separate facts. All slot names are listed here, where the text
        // form only says whether they are the standard ones.
        nlohmann::json out = {{"index", JsonName(path)},
                              {"fixedBytes", HexText(index.fixedBytes, 4)},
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
    Print("fixed bytes  %s\n", HexText(index.fixedBytes, 4).c_str());
    Print("slots        %u (%s)\n", index.slotCount,
                IsStandardSlotTable(index) ? "zdata_00.big .. zdata_98.big" : "not the game's names");
    Print("record size  %u\n", index.recordSize);
    Print("records      %u\n", index.declaredCount);
    Print("%7s %10s %4s %7s %10s %7s %10s\n", "record", "name hash", "key", "entry", "size", "archive",
                "compressed");
    for (size_t k = 0; k < index.records.size(); ++k) {
        const IndexRecord& r = index.records[k];
        // The flag is printed as 1 or 0 to fit the numeric column.
        Print("%7zu 0x%08X 0x%02X %7u %10u %7u %10u\n", k, r.key.nameHash, r.key.keyByte, r.entryIndex,
                    r.size, r.archiveNumber, r.compressed ? 1u : 0u);
    }
    return kExitOk;
}

// The index against the one the archives give: true when identical. A
// failure to read the index or an archive is thrown, naming it; an index
// that cannot be read as one is named and checked no further.
bool PrintIndexFindings(const GameIndexFindings& findings)
{
    // A failure without a record count is thrown to the caller. One that comes with a count passes
    // on to the check further down, which reports it and returns false.
    if (findings.indexFailure && !findings.records)
        throw *findings.indexFailure;
    std::fflush(stdout);
    // The line below dereferences records, so it depends on IndexMatches being true only when
    // there is a count.
    if (findings.IndexMatches()) {
        Print("%s: matches the archives (%zu records)\n", Shown(findings.indexPath).c_str(), *findings.records);
        return true;
    }
    if (findings.indexFailure) {
        Error(ToHost(findings.indexFailure->Describe()));
        return false;
    }
    for (const std::string& line : findings.indexDifferences)
        Print("%s\n", line.c_str());
    // Pushes the differences out ahead of the error that sums them up, so that they stay in order
    // where output and errors share a console.
    std::fflush(stdout);
    Error(Shown(findings.indexPath) + ": does not match the game's archives");
    return false;
}

// Every header file, each that differs named with what differs. True when
// all match.
bool PrintHeaderFileFindings(const GameIndexFindings& findings)
{
    // A missing header file brings a warning only. It does not touch allMatch, so by itself it
    // does not make this function return false.
    for (const std::string& headerPath : findings.missingHeaderFiles)
        Warn(Shown(headerPath) + ": missing, where the other archives have theirs (fat rebuild --bh writes it)");
    bool allMatch = true;
    for (const HeaderFileFindings& header : findings.headerFiles) {
        // An unreadable header file ends the report at once, while one that merely differs lets
        // the loop go on to the rest.
        if (header.failure)
            throw *header.failure;
        for (const std::string& line : header.differences)
            Print("%s: %s\n", Shown(header.path).c_str(), ToHost(line).c_str());
        // The differences above are already printed at this point, and the flush keeps them ahead
        // of the error naming the file.
        if (!header.differences.empty()) {
            std::fflush(stdout);
            Error(Shown(header.path) + ": does not describe its archive " + Shown(header.archive) +
                  " (fat rebuild --bh rewrites it)");
            allMatch = false;
        }
    }
    // With no header files to check the result is still true, but no line claims that any matched.
    if (allMatch && !findings.headerFiles.empty())
        Print("header files: %zu match their archives\n", findings.headerFiles.size());
    return allMatch;
}

// fat verify --json: every problem with its file and cause, a failure to
// read a file among them, and the result.
int PrintFindingsJson(const GameIndexFindings& findings)
{
    // The result and the exit code both come from this list, so they cannot disagree: an empty
    // list gives ok true and kExitOk.
    nlohmann::json problems = nlohmann::json::array();
    for (const IndexProblem& p : findings.Problems())
        problems.push_back({{"file", JsonPath(p.file)}, {"cause", JsonName(p.cause)}});
    size_t headerFilesMatching = 0;
    // A file that failed has perhaps no differences listed, so both are tested. With 18 checked,
    // one differing and one failed, matching is 16.
    for (const HeaderFileFindings& header : findings.headerFiles)
        headerFilesMatching += header.differences.empty() && !header.failure ? 1 : 0;
    nlohmann::json missingHeaderFiles = nlohmann::json::array();
    for (const std::string& headerPath : findings.missingHeaderFiles)
        missingHeaderFiles.push_back(JsonPath(headerPath));
    // Null when no count was reached, which keeps that case apart from an index with 0 records.
    const nlohmann::json records = findings.records ? nlohmann::json(*findings.records) : nlohmann::json();
    const bool ok = problems.empty();
    PrintJsonDocument({{"index", {{"file", JsonPath(findings.indexPath)},
                                  {"matches", findings.IndexMatches()},
                                  {"records", records}}},
                       {"headerFiles", {{"checked", findings.headerFiles.size()},
                                        {"matching", headerFilesMatching},
                                        {"missing", missingHeaderFiles}}},
                       {"problems", problems},
                       {"ok", ok}});
    return ok ? kExitOk : kExitFailed;
}

// The JSON form puts failures held in the findings into its document, while the text form throws
// some of them from the two printing functions.
int Verify(const std::string& gameOption, bool json)
{
    const std::string game = GameWithDataOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    if (json) {
        // Declared outside the inner block because it must outlive the redirection. The document
        // is printed after that block closes, when stdout is back in its place.
        GameIndexFindings findings;
        {
            // The decoder's length warnings must not come before the document.
            const os::StdoutAside aside;
            findings = VerifyGameIndex(game);
        }
        return PrintFindingsJson(findings);
    }
    // The text form answers a missing index with its own short message before any archive is read.
    if (!os::FileExists(IndexPathOf(game))) {
        Error(Shown(IndexPathOf(game)) + ": there is no index");
        return kExitFailed;
    }
    const GameIndexFindings findings = VerifyGameIndex(game);
    // Both reports are run and stored before being combined. Calling them inside the && would skip
    // the header files whenever the index did not match.
    const bool indexMatches = PrintIndexFindings(findings);
    const bool headerFilesMatch = PrintHeaderFileFindings(findings);
    return indexMatches && headerFilesMatch ? kExitOk : kExitFailed;
}

}  // namespace

void AddFatCommand(CLI::App& app)
{
    CLI::App* fat = app.add_subcommand("fat", "Work with the game's file index data\\fifa.fat");
    // The fat command does nothing by itself, so exactly one of the subcommands below must follow
    // it.
    fat->require_subcommand(1);

    CLI::App* rebuild = fat->add_subcommand(
        "rebuild", "Rebuild data\\fifa.fat from data\\zdata_01.big .. zdata_18.big, as the install's last step does");
    // The option variables of the three subcommands are separate and static, because the parser
    // writes to them and the captureless actions read them after this function has returned.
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
    // Required, with no fallback to the game's own index, so dump works on a copy anywhere.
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
