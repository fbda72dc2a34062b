// bigpatch pack init | build | show | check: making packs from a manifest.
#include <algorithm>
#include <cstdio>

#include "archive/BigArchive.h"
#include "archive/BigReader.h"
#include "cli/Cli.h"
#include "cli/TextureFiles.h"
#include "cli/Commands.h"
#include "cli/InstallJson.h"
#include "cli/InstallNames.h"
#include "cli/JsonText.h"
#include "download/DownloadedPack.h"
#include "gameindex/RefPack.h"
#include "install/SizeText.h"
#include "packfile/PackIdentity.h"
#include "pack/PackBuilder.h"
#include "pack/PackCheck.h"
#include "pack/PackManifest.h"
#include "pack/PackPictures.h"
#include "os/CodePage.h"
#include "os/File.h"
#include "packfile/PackHash.h"

namespace cli {
namespace {

// What `pack init` writes: a manifest that explains itself and works as it
// stands, with the sources it names.
const char kExampleManifest[] =
    "# A bigpatch pack manifest. Each record line becomes one step of the install,\n"
    "# carried out in the order of the lines.\n"
    "#\n"
    "#   bigpatch pack build manifest.txt -o files.data        make the pack\n"
    "#   bigpatch pack show files.data                         see what is in it\n"
    "#   bigpatch pack check files.data --game GAME_FOLDER     try it against a game\n"
    "#   bigpatch install --game GAME_FOLDER --pack files.data install it\n"
    "#\n"
    "# A record line:  KIND  NAME  TARGET  SOURCE  [compress | raw]\n"
    "#\n"
    "#   copy      a loose file: written to the game folder + TARGET + NAME. TARGET is a\n"
    "#             folder ending in a backslash (docs\\), or \"\" for the game folder itself.\n"
    "#   add       a new entry NAME in the game archive TARGET (e.g. data\\zdata_02.big).\n"
    "#   replace   new bytes for the entry NAME of the game archive TARGET. The names an\n"
    "#             archive holds: bigpatch big list GAME_FOLDER/data/zdata_02.big\n"
    "#\n"
    "#   NAME and TARGET are written as the game writes them, with backslashes.\n"
    "#   SOURCE is the file with the bytes, relative to this manifest's folder.\n"
    "#   A field with blanks goes in double quotes; \"\" is an empty field.\n"
    "#   compress  RefPack-compresses that entry, as the game stores most of its own\n"
    "#             (add and replace only; a loose file is written exactly as it is).\n"
    "#   raw       keeps one entry uncompressed when the line \"compress all\" is there.\n"
    "#   # starts a comment.\n"
    "#\n"
    "# name, version and author tell your pack apart from the others a player has\n"
    "# installed (bigpatch history); the installer itself passes them by.\n"
    "\n"
    "name     \"My pack\"\n"
    "version  1.0\n"
    "author   me\n"
    "\n"
    "# compress all\n"
    "\n"
    "copy     mypack_readme.txt       \"\"                  files/mypack_readme.txt\n"
    "copy     mypack_notes.txt        docs\\               files/mypack_notes.txt\n"
    "add      data\\ini\\mypack.ini     data\\zdata_02.big   files/mypack.ini          compress\n"
    "\n"
    "# A replace names an entry the archive already holds; list them with\n"
    "# bigpatch big list GAME_FOLDER/data/zdata_02.big. In the demo game\n"
    "# (bigpatch demo DIR --no-pack) data\\zdata_02.big holds this one:\n"
    "# replace  data\\ini\\foul_00060.ini  data\\zdata_02.big  files/foul_00060.ini  compress\n";

const char kExampleReadme[] =
    "My pack\n"
    "=======\n"
    "\n"
    "Copied into the game folder by the pack's first record.\n";

const char kExampleNotes[] =
    "Notes of my pack, copied into the game's docs folder.\n";

const char kExampleIni[] =
    "; An entry this pack adds to data\\zdata_02.big, stored RefPack-compressed.\n"
    "[mypack]\n"
    "version = 1\n"
    "author = me\n"
    "\n"
    "[mypack.colours]\n"
    "home_shirt = 255 255 255\n"
    "home_shorts = 255 255 255\n"
    "home_socks = 255 255 255\n"
    "away_shirt = 0 0 128\n"
    "away_shorts = 0 0 128\n"
    "away_socks = 0 0 128\n"
    "third_shirt = 200 0 0\n"
    "third_shorts = 200 0 0\n"
    "third_socks = 200 0 0\n";

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '\\' || folder.back() == '/')
        return folder + name;
    return folder + "\\" + name;
}

std::string FolderOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool IsAbsolute(const std::string& path)
{
    return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
}

// A source as the manifest writes it, the host's text, as a path under
// `folder`: its names as they are, either separator a separator, as the
// manifest may have been written on either system.
std::string SourcePath(const std::string& folder, const std::string& source)
{
    std::string path;
    size_t start = 0;
    while (start <= source.size()) {
        const size_t end = std::min(source.find_first_of("\\/", start), source.size());
        path += FromHost(source.substr(start, end - start));
        if (end < source.size())
            path += source[end];
        start = end + 1;
    }
    return IsAbsolute(source) ? path : JoinPath(folder, path);
}

int Init(const std::string& folderOption)
{
    const std::string folder = FromHost(folderOption);
    const std::string manifest = JoinPath(folder, "manifest.txt");
    if (os::FileExists(manifest)) {
        Error(ToHost(manifest) + " already exists; pack init starts a new pack in a folder without one");
        return kExitFailed;
    }
    const std::string files = JoinPath(folder, "files");
    os::CreateFolders(files);
    const auto write = [](const std::string& path, const char* text) {
        if (!os::FileExists(path))
            os::WriteWholeFile(text, std::char_traits<char>::length(text), path);
    };
    write(JoinPath(files, "mypack_readme.txt"), kExampleReadme);
    write(JoinPath(files, "mypack_notes.txt"), kExampleNotes);
    write(JoinPath(files, "mypack.ini"), kExampleIni);
    // The manifest last: a folder holding it is a complete example.
    write(manifest, kExampleManifest);
    const std::string shown = folderOption.back() == '/' ? folderOption : folderOption + "/";
    Print("%smanifest.txt\n%sfiles/\n", shown.c_str(), shown.c_str());
    return kExitOk;
}

// Prints issues, errors first; true when none is an error.
bool Report(const std::string& prefix, const std::vector<PackIssue>& issues)
{
    bool ok = true;
    for (const PackIssue& issue : issues)
        if (issue.error) {
            Error(prefix + DescribeIssue(issue));
            ok = false;
        }
    for (const PackIssue& issue : issues)
        if (!issue.error)
            Warn(prefix + DescribeIssue(issue));
    return ok;
}

// The manifest's own issues in the order of its lines.
std::vector<PackIssue> InLineOrder(std::vector<PackIssue> issues)
{
    std::stable_sort(issues.begin(), issues.end(),
                     [](const PackIssue& a, const PackIssue& b) { return a.line < b.line; });
    return issues;
}

int Build(const std::string& manifestOption, const std::string& outOption, const std::string& gameOption,
          const std::string& level)
{
    const std::string manifestPath = FromHost(manifestOption);
    const std::vector<uint8_t> text = os::ReadWholeFile(manifestPath);
    PackManifest manifest =
        ParsePackManifest(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    const std::string folder = FolderOf(manifestPath);
    std::string game;
    if (!gameOption.empty()) {
        game = GameOrError(gameOption);
        if (game.empty())
            return kExitFailed;
    }
    // A texture's PNG sources become the texture here (pack/PackPictures.h),
    // the game's entry of its name serving as its model.
    std::vector<std::string> pictureNames;
    const std::vector<PackEntrySource> entries = GatherPackEntries(manifest, [&](const std::string& source) {
        const std::string path = SourcePath(folder, source);
        const auto record = std::find_if(manifest.records.begin(), manifest.records.end(),
                                         [&](const ManifestRecord& r) { return r.source == source; });
        if (record == manifest.records.end() || !IsPictureRecord(*record, os::FolderExists(path)))
            return os::ReadWholeFile(path);
        std::vector<uint8_t> bytes = TextureFromPictureSource(*record, path, game);
        pictureNames.push_back(os::AnsiToUtf8(record->name));
        return bytes;
    });
    for (const std::string& name : pictureNames)
        if (std::find(manifest.identity.pictures.begin(), manifest.identity.pictures.end(), name) ==
            manifest.identity.pictures.end())
            manifest.identity.pictures.push_back(name);
    const std::string prefix = manifestOption + ", ";
    if (manifest.HasErrors()) {
        Report(prefix, InLineOrder(manifest.diagnostics));
        Error("no pack written");
        return kExitFailed;
    }

    std::vector<PackIssue> notes = manifest.diagnostics;
    PackWriter writer = AssemblePack(FromHost(outOption), manifest, entries, RefPackLevelNamed(level), notes);
    const BigArchive& pack = writer.Assembled();
    std::vector<PackIssue> issues = InLineOrder(notes);
    // The checks see the pack exactly as it will be written.
    InstallRecordList records;
    LoadInstallScript(pack.GetEntry(0).data.data(), pack.GetEntry(0).data.size(), records);
    const ScriptOrigin origin = OriginOf(manifest);
    for (PackIssue& issue : CheckRecordOrder(records, origin))
        issues.push_back(std::move(issue));
    // A record the install into that game would stop at is an error here
    // as it is to pack check --game: one verdict, and no pack that fails.
    if (!game.empty())
        for (PackIssue& issue : CheckInstallIntoGame(BigReader::Over(pack), records, game, true, origin))
            issues.push_back(std::move(issue));
    Report(prefix, issues);
    for (const PackIssue& issue : issues)
        if (issue.error) {
            Error("no pack written: the install into " + gameOption + " would stop there");
            return kExitFailed;
        }

    writer.Write();
    size_t compressed = 0;
    uint64_t bytes = 0;
    for (int32_t i = 0; i < pack.EntryCount(); ++i) {
        const BigEntry& e = pack.GetEntry(i);
        compressed += i > 0 && LooksLikeRefPack(e.data.data(), e.data.size()) ? 1 : 0;
        bytes += e.size;
    }
    Print("%s: %s, %s beside %s (%zu compressed), %s of data\n", outOption.c_str(),
          CountText(manifest.records.size(), "record").c_str(), CountText(entries.size(), "entry", "entries").c_str(),
          kInstallScriptName, compressed, SizeText(bytes).c_str());
    return kExitOk;
}

// The pack's reader; a fault in a pack read out of a download names the
// download, not the memory it was read into.
BigReader OpenPack(const DownloadedPack& source)
{
    try {
        return BigReader::Open(source.File());
    } catch (const FileError& e) {
        if (e.Path() != source.File())
            throw;
        throw FileError(source.Shown(), e.Cause(), e.Kind());
    }
}

int Show(const std::string& packOption, bool json)
{
    const std::unique_ptr<DownloadedPack> source = PackFrom(packOption);
    // Before the pack is opened: Windows opens a file for one reader at a time.
    const std::string sha256 = PackHash(source->File());
    const BigReader pack = OpenPack(*source);
    const int32_t scriptIndex = pack.FindEntry(kInstallScriptName);
    InstallRecordList records;
    if (scriptIndex >= 0) {
        const std::vector<uint8_t> script = pack.Read(scriptIndex);
        LoadInstallScript(script.data(), script.size(), records);
    }
    std::vector<bool> used(pack.EntryCount(), false);
    if (scriptIndex >= 0)
        used[scriptIndex] = true;
    // The identity is shown as what it says, not among the other entries.
    const PackIdentity identity = ReadPackIdentity(pack);
    const int32_t identityIndex = identity.Empty() ? -1 : pack.FindEntry(kPackIdentityEntryName);
    if (identityIndex >= 0)
        used[identityIndex] = true;

    const auto compressed = [&](int32_t index) { return LooksLikePackedEntry(pack, index); };

    nlohmann::json jsonRecords = nlohmann::json::array();
    if (!json) {
        if (!identity.Empty()) {
            const auto field = [](const char* key, const std::string& value) {
                if (!value.empty())
                    std::printf("%s: %s\n", key, Utf8ToHost(value).c_str());
            };
            field("name", identity.name);
            field("version", identity.version);
            field("author", identity.author);
            for (const std::string& picture : identity.pictures)
                field("made from PNGs", picture);
        }
        Print("sha256: %s\n", sha256.c_str());
        if (scriptIndex < 0)
            Print("%s: no %s\n", packOption.c_str(), kInstallScriptName);
        else
            Print("%s: %s in %s (%s)\n", packOption.c_str(), CountText(records.size(), "record").c_str(),
                  kInstallScriptName, SizeText(pack.Entry(scriptIndex).size).c_str());
        if (!records.empty())
            Print("%4s  %-7s  %10s  %-10s  %-30s  %s\n", "#", "kind", "size", "compressed", "name", "target");
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const InstallRecord& r = *records[i];
        const int32_t index = pack.FindEntry(RecordName(r));
        if (index >= 0)
            used[index] = true;
        if (json) {
            nlohmann::json record = {{"index", i + 1},
                                     {"kind", RecordKindName(KindOfRecord(r))},
                                     {"intoArchive", r.intoArchive},
                                     {"operation", r.operation},
                                     {"name", JsonName(RecordName(r))},
                                     {"target", JsonName(RecordTarget(r))}};
            if (index >= 0)
                record["entry"] = {{"index", index},
                                   {"size", pack.Entry(index).size},
                                   {"compressed", compressed(index)}};
            else
                record["entry"] = nullptr;
            jsonRecords.push_back(record);
        } else {
            const std::string target = RecordTarget(r).empty() ? "\"\"" : ToHost(RecordTarget(r));
            if (index >= 0)
                Print("%4zu  %-7s  %10u  %-10s  %-30s  %s\n", i + 1, RecordKindName(KindOfRecord(r)), pack.Entry(index).size,
                      compressed(index) ? "yes" : "no", ToHost(RecordName(r)).c_str(),
                      target.c_str());
            else
                Print("%4zu  %-7s  %10s  %-10s  %-30s  %s\n", i + 1, RecordKindName(KindOfRecord(r)), "missing", "-",
                      ToHost(RecordName(r)).c_str(), target.c_str());
        }
    }

    nlohmann::json others = nlohmann::json::array();
    bool headed = false;
    for (int32_t i = 0; i < pack.EntryCount(); ++i) {
        if (used[i])
            continue;
        const BigDirectoryEntry& e = pack.Entry(i);
        if (json) {
            others.push_back({{"index", i}, {"name", JsonName(e.name)}, {"size", e.size}, {"compressed", compressed(i)}});
            continue;
        }
        if (!headed)
            Print("entries no record names:\n%6s  %10s  %-10s  %s\n", "index", "size", "compressed", "name");
        headed = true;
        Print("%6d  %10u  %-10s  %s\n", i, e.size, compressed(i) ? "yes" : "no", ToHost(e.name).c_str());
    }
    if (json) {
        nlohmann::json out = {{"pack", JsonName(FromHost(packOption))},
                              {"sha256", sha256},
                              {"identity", identity.Empty() ? nlohmann::json()
                                                            : nlohmann::json{{"name", TextOrNull(identity.name)},
                                                                             {"version", TextOrNull(identity.version)},
                                                                             {"author", TextOrNull(identity.author)}}},
                              {"madeFromPngs", identity.pictures},
                              {"script", scriptIndex >= 0 ? nlohmann::json{{"index", scriptIndex},
                                                                          {"size", pack.Entry(scriptIndex).size}}
                                                          : nlohmann::json(nullptr)},
                              {"records", jsonRecords},
                              {"otherEntries", others}};
        PrintJsonDocument(out);
    }
    return kExitOk;
}

// pack check --json: each issue with its record and severity, and the
// count the text's last line gives. The texts are UTF-8 already.
void PrintCheckJson(const std::string& packOption, const InstallRecordList& records,
                    const std::vector<PackIssue>& issues)
{
    nlohmann::json list = nlohmann::json::array();
    size_t errors = 0;
    for (const PackIssue& issue : issues) {
        errors += issue.error ? 1 : 0;
        list.push_back({{"record", issue.record > 0 ? nlohmann::json(issue.record) : nlohmann::json()},
                        {"severity", issue.error ? "error" : "warning"},
                        {"text", issue.text}});
    }
    PrintJsonDocument({{"pack", JsonName(FromHost(packOption))},
                       {"records", records.size()},
                       {"ok", errors == 0},
                       {"errors", errors},
                       {"warnings", issues.size() - errors},
                       {"issues", list}});
}

int Check(const std::string& packOption, const std::string& gameOption, bool json)
{
    const std::unique_ptr<DownloadedPack> source = PackFrom(packOption);
    const BigReader pack = OpenPack(*source);
    InstallRecordList records;
    std::vector<PackIssue> issues = CheckPackConsistency(pack, records);
    for (PackIssue& issue : CheckRecordOrder(records, ScriptOrigin::BuiltPack()))
        issues.push_back(std::move(issue));
    if (!gameOption.empty()) {
        const std::string game = GameOrError(gameOption);
        if (game.empty())
            return kExitFailed;
        for (PackIssue& issue : CheckInstallIntoGame(pack, records, game, true, ScriptOrigin::BuiltPack()))
            issues.push_back(std::move(issue));
    }
    if (json) {
        PrintCheckJson(packOption, records, issues);
        return std::any_of(issues.begin(), issues.end(), [](const PackIssue& i) { return i.error; }) ? kExitFailed
                                                                                                      : kExitOk;
    }
    const bool ok = Report(packOption + ", ", issues);
    const size_t warnings = std::count_if(issues.begin(), issues.end(), [](const PackIssue& i) { return !i.error; });
    Print("%s: %s, %s, %s\n", packOption.c_str(), CountText(records.size(), "record").c_str(),
          ok ? "no errors" : "ERRORS", CountText(warnings, "warning").c_str());
    return ok ? kExitOk : kExitFailed;
}

}  // namespace

void AddPackCommand(CLI::App& app)
{
    CLI::App* pack = app.add_subcommand("pack", "Make packs (files.data) from a manifest, look into them, check them");
    pack->require_subcommand(1);

    CLI::App* init = pack->add_subcommand(
        "init", "Start a pack: DIR/manifest.txt, a commented example, and its files; or, with --from, the "
                "manifest of what a folder of changed entries and loose files changes in the game");
    static std::string initFolder, initFrom, initHistory, initGame, initAddTo, initOut;
    static bool initDryRun = false, initForce = false;
    init->add_option("DIR", initFolder, "the pack's folder (created if missing)");
    CLI::Option* from = init->add_option(
        "--from", initFrom, "a folder of files laid out as big extract writes entries, or as loose files under "
                            "the game folder: write the manifest that puts them into the game");
    CLI::Option* history = init->add_option(
        "--from-history", initHistory, "N or N-M: a pack of what installs N to M (see history) wrote, as the game "
                                       "holds it now, in the folder -o DIR");
    AddGameOption(init, initGame);
    init->add_option("--add-to", initAddTo, "with --from: the archive (under the game folder) that takes every "
                                            "name no archive of the game holds");
    init->add_option("-o", initOut, "with --from: the manifest to write (default: manifest.txt); with "
                                    "--from-history: the pack's new folder");
    init->add_flag("--dry-run", initDryRun, "with --from: print the manifest instead of writing it");
    init->add_flag("--force", initForce, "with --from: write over an existing manifest");
    from->excludes(init->get_option("DIR"));
    history->excludes(init->get_option("DIR"))->excludes(from);
    SetAction(init, [] {
        if (!initFrom.empty())
            return InitFromFolder(initFrom, initGame, initAddTo, initOut.empty() ? "manifest.txt" : initOut,
                                  initDryRun, initForce);
        if (!initHistory.empty())
            return InitFromHistory(initHistory, initGame, initOut);
        if (initFolder.empty()) {
            Error("pack init: give DIR (a new pack's folder) or --from DIR");
            return static_cast<int>(kExitUsage);
        }
        return Init(initFolder);
    });

    CLI::App* build = pack->add_subcommand("build", "Make a pack from a manifest; nothing is written when it has errors");
    static std::string buildManifest, buildOut = kPackFileName, buildGame, buildLevel = "normal";
    build->add_option("MANIFEST", buildManifest, "the manifest")->required();
    build->add_option("-o", buildOut, "the pack to write (default: files.data in the current folder)");
    build->add_option("--game", buildGame, "also check the records against this game folder");
    build->add_option("--level", buildLevel, "RefPack effort: fast, normal (default) or best (smallest, slowest)")
        ->check(CLI::IsMember(
            std::vector<std::string>(std::begin(kRefPackLevelNames), std::end(kRefPackLevelNames))));
    SetAction(build, [] { return Build(buildManifest, buildOut, buildGame, buildLevel); });

    CLI::App* show = pack->add_subcommand("show", "The pack's SHA-256, its records decoded, then its entries no record names");
    static std::string showPack;
    static bool showJson = false;
    show->add_option("PACK", showPack, kPackOptionHelp)->required();
    show->add_flag("--json", showJson, "print JSON");
    SetAction(show, [] { return Show(showPack, showJson); });

    CLI::App* check = pack->add_subcommand(
        "check", "Check a pack's own consistency, and with --game what its install would do there (exit 0/1)");
    static std::string checkPack, checkGame;
    static bool checkJson = false;
    check->add_option("PACK", checkPack, kPackOptionHelp)->required();
    check->add_option("--game", checkGame, "also check the records against this game folder");
    check->add_flag("--json", checkJson, "as JSON: each issue with its record, severity and text, and the counts");
    SetAction(check, [] { return Check(checkPack, checkGame, checkJson); });
}

}  // namespace cli
