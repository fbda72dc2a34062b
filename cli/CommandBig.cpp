// bigpatch big list | extract | create: the BIG archive tools.
#include <algorithm>
#include <cstdio>
#include <set>

#include "archive/BigArchive.h"
#include "archive/BigReader.h"
#include "archive/BigDirectory.h"
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "install/PathSafety.h"
#include "os/File.h"
#include "os/NameCompare.h"

namespace cli {
namespace {

int List(const std::string& archivePath, bool json)
{
    const std::string path = FromHost(archivePath);
    const BigDirectory directory = ReadBigDirectory(path);
    if (json) {
        nlohmann::json entries = nlohmann::json::array();
        for (size_t i = 0; i < directory.entries.size(); ++i) {
            const BigDirectoryEntry& e = directory.entries[i];
            entries.push_back({{"index", i}, {"offset", e.offset}, {"size", e.size},
                               {"name", JsonName(e.name)}});
        }
        nlohmann::json out = {{"archive", JsonName(path)},
                              {"headerLength", directory.headerLength},
                              {"entries", entries}};
        PrintJsonDocument(out);
        return kExitOk;
    }
    std::printf("%7s %10s %10s  %s\n", "index", "offset", "size", "name");
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        const BigDirectoryEntry& e = directory.entries[i];
        Print("%7zu %10d %10u  %s\n", i, e.offset, e.size, ToHost(e.name).c_str());
    }
    return kExitOk;
}

// An entry name as a path under the output folder, or a reason to refuse it.
// Nothing from an archive may land outside the folder it is extracted to (the
// rule the install keeps to in the game folder), and each name must be one
// file's: a leading separator would make it absolute here, an empty folder
// or a trailing separator names no file.
std::string UnsafeReason(const std::string& name)
{
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (name.empty())
        return "the name is empty";
    if (separator(name[0]))
        return "the name is an absolute path";
    if (const std::string refusal = PathRefusal(name); !refusal.empty())
        return "the name " + refusal;
    for (size_t i = 1; i < name.size(); ++i)
        if (separator(name[i - 1]) && separator(name[i]))
            return "the name holds an empty folder";
    if (separator(name.back()))
        return "the name ends in a separator";
    return {};
}

int Extract(const std::string& archivePath, const std::vector<std::string>& names,
            const std::string& folder)
{
    // One entry in memory at a time: an archive may list one region many times.
    const BigReader archive = BigReader::Open(FromHost(archivePath));

    std::vector<int32_t> chosen;
    if (names.empty()) {
        // Of two entries with one name the first wins, as a lookup would.
        for (int32_t i = 0; i < archive.EntryCount(); ++i)
            if (archive.FindEntry(archive.Entry(i).name) == i)
                chosen.push_back(i);
    } else {
        for (const std::string& name : names) {
            const int32_t index = archive.FindEntry(NameFromHost(name));
            if (index < 0) {
                Error(archivePath + ": no entry named \"" + name + "\"");
                return kExitFailed;
            }
            chosen.push_back(index);
        }
    }
    for (int32_t index : chosen) {
        const std::string reason = UnsafeReason(archive.Entry(index).name);
        if (!reason.empty()) {
            Error(archivePath + ": entry \"" + ToHost(archive.Entry(index).name) +
                  "\" refused: " + reason);
            return kExitFailed;
        }
    }

    std::string base = FromHost(folder);
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '\\';
    for (int32_t index : chosen) {
        const BigDirectoryEntry& entry = archive.Entry(index);
        const std::string target = base + entry.name;
        const size_t cut = target.find_last_of("\\/");
        if (cut != std::string::npos && cut > 0)
            os::CreateFolders(target.substr(0, cut));
        const std::vector<uint8_t> bytes = archive.Read(index);
        os::WriteWholeFile(bytes.data(), bytes.size(), target);
    }
    return kExitOk;
}

int Create(const std::string& outPath, const std::string& from, const std::vector<std::string>& files)
{
    BigArchive archive(FromHost(outPath));
    if (!from.empty()) {
        std::string base = FromHost(from);
        if (base.back() != '\\' && base.back() != '/')
            base += '\\';
        std::vector<std::string> names = os::ListFilesUnder(base);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            BigEntry entry;
            entry.name = name;
            entry.data = os::ReadWholeFile(base + name);
            entry.size = static_cast<uint32_t>(entry.data.size());
            archive.AddEntry(std::move(entry));
        }
    } else {
        for (const std::string& file : files) {
            const size_t cut = file.find_last_of("\\/");
            BigEntry entry;
            entry.name = NameFromHost(cut == std::string::npos ? file : file.substr(cut + 1));
            entry.data = os::ReadWholeFile(FromHost(file));
            entry.size = static_cast<uint32_t>(entry.data.size());
            archive.AddEntry(std::move(entry));
        }
    }
    if (!archive.Write()) {
        Error(ToHost(archive.LastError()->Describe()));
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

void AddBigCommand(CLI::App& app)
{
    CLI::App* big = app.add_subcommand("big", "Work with BIG archives");
    big->require_subcommand(1);

    CLI::App* list = big->add_subcommand("list", "List every entry: index, offset, size and name, in directory order");
    static std::string listArchive;
    static bool listJson = false;
    list->add_option("ARCHIVE", listArchive, "the archive")->required();
    list->add_flag("--json", listJson, "print JSON");
    SetAction(list, [] { return List(listArchive, listJson); });

    CLI::App* extract = big->add_subcommand(
        "extract", "Write entries to files; names are looked up ignoring case, backslashes become folders");
    static std::string extractArchive;
    static std::vector<std::string> extractNames;
    static std::string extractFolder = ".";
    extract->add_option("ARCHIVE", extractArchive, "the archive")->required();
    extract->add_option("NAME", extractNames, "entries to extract (default: every entry)");
    extract->add_option("-C", extractFolder, "the folder to write into (default: the current folder)");
    SetAction(extract, [] { return Extract(extractArchive, extractNames, extractFolder); });

    CLI::App* create = big->add_subcommand("create", "Make a new archive from files");
    static std::string createOut, createFrom;
    static std::vector<std::string> createFiles;
    create->add_option("OUT", createOut, "the archive to write")->required();
    CLI::Option* fromOption = create->add_option(
        "--from", createFrom, "every file under DIR, named by its path relative to DIR with backslashes, in byte order");
    CLI::Option* filesOption = create->add_option("FILE", createFiles, "files, each named by its base name, in the order given");
    fromOption->excludes(filesOption);
    SetAction(create, [] {
        if (createFrom.empty() && createFiles.empty()) {
            Error("big create: give --from DIR or at least one FILE");
            return static_cast<int>(kExitUsage);
        }
        return Create(createOut, createFrom, createFiles);
    });
}

}  // namespace cli
