#include "gameindex/IndexVerification.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/BigArchive.h"
#include "archive/BigHeaderFile.h"
#include "gameindex/GameFilesCheck.h"
#include "os/File.h"

namespace {

std::string Describe(const IndexRecord& r)
{
    char text[128];
    std::snprintf(text, sizeof text, "archive %u entry %u: hash 0x%08X key 0x%02X size %u%s", r.archiveNumber,
                  r.entryIndex, r.key.nameHash, r.key.keyByte, r.size, r.compressed ? " compressed" : "");
    return text;
}

size_t RecordsOf(const std::vector<uint8_t>& index) { return (index.size() - kIndexEmptySize) / kIndexRecordSize; }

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

}  // namespace

std::string HexText(const uint8_t* bytes, size_t count)
{
    std::string text;
    char hex[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

bool IsStandardSlotTable(const ParsedFileIndex& index)
{
    for (size_t slot = 0; slot < index.slotNames.size(); ++slot)
        if (index.slotNames[slot] != IndexedArchiveName(static_cast<int>(slot)))
            return false;
    return true;
}

std::vector<std::string> IndexDifferences(const std::vector<uint8_t>& onDisk, const std::vector<uint8_t>& rebuilt,
                                          const std::string& indexPath)
{
    std::vector<std::string> lines;
    if (onDisk == rebuilt)
        return lines;
    const ParsedFileIndex found = ParseFileIndex(onDisk, indexPath);
    const ParsedFileIndex expected = ParseFileIndex(rebuilt, indexPath);
    if (std::memcmp(found.fixedBytes, expected.fixedBytes, 4) != 0)
        lines.push_back("header: bytes 4..7 are " + HexText(found.fixedBytes, 4) + ", the game's are " +
                        HexText(expected.fixedBytes, 4));
    if (!IsStandardSlotTable(found))
        lines.push_back("header: the archive table does not hold the game's 99 names");
    if (found.declaredCount != expected.declaredCount)
        lines.push_back("count: the index holds " + std::to_string(found.declaredCount) +
                        " records, the archives give " + std::to_string(expected.declaredCount));
    size_t shown = 0;
    const auto record = [](size_t k) { return "record " + std::to_string(k) + ": "; };
    const size_t common = std::min(found.records.size(), expected.records.size());
    for (size_t k = 0; k < common && shown < kShownIndexDifferences; ++k) {
        if (found.records[k] == expected.records[k])
            continue;
        lines.push_back(record(k) + "the index has " + Describe(found.records[k]));
        lines.push_back(record(k) + "the archives give " + Describe(expected.records[k]));
        ++shown;
    }
    for (size_t k = common; k < expected.records.size() && shown < kShownIndexDifferences; ++k, ++shown)
        lines.push_back(record(k) + "missing from the index: " + Describe(expected.records[k]));
    for (size_t k = common; k < found.records.size() && shown < kShownIndexDifferences; ++k, ++shown)
        lines.push_back(record(k) + "not in the archives: " + Describe(found.records[k]));
    if (shown == 0 && found.declaredCount == expected.declaredCount)
        lines.push_back("records: equal, but the index's padding bytes are not all zero");
    return lines;
}

GameIndexFindings VerifyGameIndex(const std::string& gameFolder)
{
    GameIndexFindings findings;
    findings.indexPath = IndexPathOf(gameFolder);
    findings.indexPresent = os::FileExists(findings.indexPath);
    if (findings.indexPresent) {
        try {
            const std::vector<uint8_t> onDisk = os::ReadWholeFile(findings.indexPath);
            const std::vector<uint8_t> rebuilt = BuildFileIndex(DataFolderOf(gameFolder));
            findings.records = RecordsOf(rebuilt);
            findings.indexDifferences = IndexDifferences(onDisk, rebuilt, findings.indexPath);
        } catch (const FileError& e) {
            findings.indexFailure = e;
        }
    }
    for (const std::string& archivePath : NumberedArchives(gameFolder)) {
        const std::string headerPath = HeaderFilePath(archivePath);
        if (!os::FileExists(headerPath))
            continue;
        HeaderFileFindings& header = findings.headerFiles.emplace_back();
        header.path = headerPath;
        header.archive = archivePath;
        try {
            header.differences = HeaderFileDifferences(archivePath, kShownIndexDifferences);
        } catch (const FileError& e) {
            header.failure = e;
        }
    }
    findings.missingHeaderFiles = MissingHeaderFiles(gameFolder);
    return findings;
}

std::vector<IndexProblem> GameIndexFindings::Problems() const
{
    std::vector<IndexProblem> problems;
    const auto add = [&](const std::string& file, const std::string& cause) {
        const IndexProblem found{file, cause};
        if (std::find(problems.begin(), problems.end(), found) == problems.end())
            problems.push_back(found);
    };
    if (!indexPresent)
        add(indexPath, "there is no index");
    for (const std::string& line : indexDifferences)
        add(indexPath, line);
    if (indexFailure)
        add(indexFailure->Path(), indexFailure->Cause());
    for (const HeaderFileFindings& header : headerFiles) {
        for (const std::string& line : header.differences)
            add(header.path, line);
        if (header.failure)
            add(header.failure->Path(), header.failure->Cause());
    }
    return problems;
}
