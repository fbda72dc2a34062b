// bigpatch pack init --from DIR: a modder's folder of changed entries and
// loose files as a manifest, every line worked out against the game.
#include <filesystem>
#include <system_error>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/NearestName.h"
#include "history/GameEntry.h"
#include "install/GamePath.h"
#include "packfile/InstallScript.h"
#include "os/CodePage.h"
#include "os/File.h"
#include "os/PathText.h"
#include "pack/PackFromFolder.h"
#include "pack/PackFromHistory.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// How the manifest names a file of the folder: relative to the manifest's
// own folder where there is a way there, with "/", else absolute.
class SourceNames {
public:
    // Works on the text of the two paths alone, so neither the folder's content nor a manifest
    // that is not written yet matters. A folder /m/mod with the manifest /m/out/manifest.txt gives
    // the prefix "../mod/", and Of("a.fsh") then gives "../mod/a.fsh".
    SourceNames(const std::string& hostFolder, const std::string& hostManifest)
    {
        std::error_code error;
        // Both paths are made absolute first: lexically_relative returns an empty path when one is
        // absolute and the other is not, and that would be taken below for "no way there".
        const fs::path folder = fs::absolute(hostFolder, error);
        const fs::path manifestFolder = fs::absolute(hostManifest, error).parent_path();
        fs::path relative = folder.lexically_relative(manifestFolder);
        // Empty means that no relative path leads from one to the other, as between two drives;
        // the folder's absolute path then becomes the prefix.
        prefix_ = (relative.empty() ? folder : relative).generic_string();
        // "." means that the manifest lies in the folder itself: its files are then named bare,
        // "a.fsh" and not "./a.fsh". Any other prefix must end in "/", because Of() only joins the
        // two strings.
        if (prefix_ == ".")
            prefix_.clear();
        else if (!prefix_.empty() && prefix_.back() != '/')
            prefix_ += '/';
    }
    std::string Of(const std::string& shownRelative) const { return prefix_ + shownRelative; }

private:
    std::string prefix_;
};

// Zero takes the plural, so an empty count reads "0 adds".
std::string CountOf(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Every check that can refuse comes before the one write at the end, so each kExitFailed returned
// here leaves no manifest behind. DraftPackFromFolder decides what each file becomes; this
// function gathers its input, reports what it could not use and prints the result.
int InitFromFolder(const std::string& fromOption, const std::string& gameOption, const std::string& addToOption,
                   const std::string& outOption, bool dryRun, bool force)
{
    const std::string game = GameOrError(gameOption);
    if (game.empty())
        return kExitFailed;
    const std::string folder = FromHost(fromOption);
    if (!os::FolderExists(folder)) {
        Error(fromOption + ": no such folder");
        return kExitFailed;
    }
    const std::string out = FromHost(outOption);
    // Looked at before the folder is walked, so a refusal costs no work. A dry run never writes
    // `out`, so an existing file there does not stop it.
    if (!dryRun && !force && os::FileExists(out)) {
        Error(outOption + " already exists; nothing was written (--force writes over it, -o names another)");
        return kExitFailed;
    }
    std::string addTo;
    if (!addToOption.empty()) {
        // Brought to the game's canonical spelling first, because it is appended to `game` as it
        // stands and handed on to the draft. A folder of that name is refused as well: only a file
        // can be the archive that takes new entries.
        addTo = CanonicalGamePath(NameFromHost(addToOption));
        if (!os::FileExists(game + addTo) || os::FolderExists(game + addTo)) {
            Error("--add-to " + addToOption + ": the game has no archive " + ToHost(addTo) + " (in " +
                  os::HostPath(game) + ")");
            return kExitFailed;
        }
    }

    // The folder as it is, nothing in it followed: links and pipes are named
    // and left out, and so are names the code page cannot spell.
    const SourceNames sources(os::HostPath(folder), os::HostPath(out));
    // Every entry of the tree ends in one of these two lists, or is a plain folder level that the
    // walk reports through the files in it.
    std::vector<FolderFile> files;
    std::vector<SkippedFile> skipped;
    // In the switch, `continue` goes on to the next tree entry and `break` leaves the switch
    // alone, so only a File reaches the push_back below. A new kind of entry needs its own
    // `continue`, or it would be packed as a file.
    for (const os::TreeEntry& entry : os::WalkTree(folder)) {
        switch (entry.kind) {
        case os::TreeEntryKind::Link:
            skipped.push_back({entry.shown, "a symbolic link, which is not followed"});
            continue;
        case os::TreeEntryKind::Other:
            skipped.push_back({entry.shown, "neither a file nor a folder (a pipe, a socket or a device)"});
            continue;
        case os::TreeEntryKind::Unspellable:
            skipped.push_back({entry.shown, "code page " + std::to_string(os::AnsiCodePage()) +
                                                " cannot spell its name, which no install record can then hold"});
            continue;
        case os::TreeEntryKind::File: break;
        }
        // The separator is added only where the typed folder lacks one: "mod" and "a.fsh" give
        // "mod\a.fsh", and "mod\" gives the same.
        const std::string path = folder + (folder.back() == '\\' || folder.back() == '/' ? "" : "\\") + entry.name;
        files.push_back({entry.name, path, sources.Of(entry.shown), entry.shown, os::FileSize(path)});
    }

    // With an empty `addTo` a name the game does not have comes back in draft.unresolved, which
    // stops the command below.
    PackDraft draft = DraftPackFromFolder(files, game, addTo);
    // The walk's skipped files and the draft's are joined before the warnings, so that the
    // warnings and the summary's count cover the same list.
    skipped.insert(skipped.end(), draft.skipped.begin(), draft.skipped.end());
    for (const SkippedFile& s : skipped)
        Warn(fromOption + "/" + s.shown + ": skipped: " + s.why);
    // All unresolved names are reported before the command gives up, so one run shows everything
    // to rename. A single one is enough to keep the manifest from being written.
    if (!draft.unresolved.empty()) {
        for (const UnresolvedName& u : draft.unresolved) {
            std::vector<std::string> near;
            for (const std::string& name : NearestNames(u.name, draft.gameNames))
                near.push_back(ToHost(name));
            Error(fromOption + "/" + u.shown + ": no archive of the game holds " + ToHost(u.name) +
                  (near.empty() ? std::string() : "; did you mean " + OneOf(near) + "?"));
        }
        Error("nothing was written: give each of these the name of the game's entry, or --add-to ARCHIVE to add "
              "them as new entries");
        return kExitFailed;
    }
    // Tested after the unresolved names: what is left to explain an empty draft is files equal to
    // the game's and files skipped, and the latter were warned about above.
    if (draft.lines.empty()) {
        Error("nothing was written: no file of " + fromOption + " differs from the game's (" +
              CountOf(draft.same, "file is", "files are") + " the same)");
        return kExitFailed;
    }
    // Pictures are a part of the replaces, not a further count. Three replaces with one picture,
    // one add and two equal files read "3 replaces (1 made from PNGs), 1 add, 0 copies; 2 files
    // the same as the game's, left out; 0 files skipped".
    const size_t pictures = draft.Pictures();
    const std::string summary = CountOf(draft.Count(RecordKind::Replace), "replace", "replaces") +
                                (pictures ? " (" + std::to_string(pictures) + " made from PNGs)" : "") + ", " +
                                CountOf(draft.Count(RecordKind::Add), "add", "adds") + ", " +
                                CountOf(draft.Count(RecordKind::Copy), "copy", "copies") + "; " +
                                CountOf(draft.same, "file", "files") + " the same as the game's, left out; " +
                                CountOf(skipped.size(), "file", "files") + " skipped";
    // The summary goes into the manifest's heading as well as to the terminal. The build command
    // quoted there gets --game only when pictures are in the draft, since those need the game's
    // entries at build time.
    const std::string text = ManifestTextOf(
        draft, {"made by bigpatch pack init --from " + fromOption + " against the game in " + os::HostPath(game),
                summary,
                "build it with: bigpatch pack build " + outOption + " -o files.data" +
                    (pictures ? " --game " + os::HostPath(game) + " (its textures are made from PNGs on the game's entries)"
                              : "")});
    // The manifest alone goes to stdout and the summary to stderr, so redirecting a dry run's
    // output gives a clean manifest text.
    if (dryRun) {
        Print("%s", text.c_str());
        PrintTo(stderr, "%s\n", summary.c_str());
        return kExitOk;
    }
    os::WriteWholeFile(text.data(), text.size(), out);
    Print("%s\nwrote %s\n", summary.c_str(), outOption.c_str());
    return kExitOk;
}

int InitFromHistory(const std::string& range, const std::string& gameOption, const std::string& outOption)
{
    // N or N-M, decimal digits alone, as install numbers are typed.
    const size_t dash = range.find('-');
    // Without a dash `dash` is npos and substr takes the whole text, so "7" means 7 to 7. "3-"
    // leaves an empty last text and "3-5-7" leaves "5-7"; both become 0 in number() and are
    // refused.
    const std::string firstText = range.substr(0, dash), lastText = dash == std::string::npos ? firstText : range.substr(dash + 1);
    const auto number = [](const std::string& text) {
        // 0 stands for "not a number", which works because install numbers start at 1 here. Nine
        // digits at most keep std::stoi within an int: 999999999 still fits, so it cannot throw
        // for overflow.
        if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        return std::stoi(text);
    };
    const int first = number(firstText), last = number(lastText);
    // The second test also catches an unreadable last number: 0 is less than any valid first.
    if (first < 1 || last < first) {
        Error("--from-history " + range + ": give an install number N, or a range N-M with N no more than M "
              "(bigpatch history lists them)");
        return kExitUsage;
    }
    if (outOption.empty()) {
        Error("--from-history: give the pack's new folder with -o DIR");
        return kExitUsage;
    }
    // Must live to the end of the function: `game` below is a reference into its history, and the
    // pack is written from that history.
    const std::unique_ptr<GameEntry> entry = EnterGameOf(gameOption);
    if (!entry)
        return kExitFailed;
    const std::string& game = entry->History().GameFolder();
    const HistoryPackResult result = WritePackFromHistory(entry->History(), first, last, FromHost(outOption), os::HostPath(game));
    // An edit that is left out is a warning, not a failure; the pack is still written and the exit
    // code stays kExitOk.
    for (const std::string& left : result.leftOut)
        Warn("left out: " + left);
    Print("%s, %s, %s; %s left out\nwrote %s/manifest.txt\n",
          CountOf(result.replaces, "replace", "replaces").c_str(), CountOf(result.adds, "add", "adds").c_str(),
          CountOf(result.copies, "copy", "copies").c_str(), CountOf(result.leftOut.size(), "edit", "edits").c_str(),
          outOption.c_str());
    return kExitOk;
}

}  // namespace cli
