#include "pack/PackFromFolder.h"

#include <algorithm>
#include <map>
#include <optional>

#include "archive/BigReader.h"
#include "gameindex/FileIndex.h"
#include "gameindex/RefPack.h"
#include "install/GamePath.h"
#include "install/PathSafety.h"
#include "pack/PackCheck.h"
#include "archive/BigArchive.h"
#include "os/File.h"
#include "os/NameCompare.h"
#include "os/PathText.h"
#include "pack/PackPictures.h"
#include "texture/PngImage.h"
#include "texture/ShpiFile.h"
#include "texture/TextureEntries.h"

namespace {

// The longest name or target an install record holds (199 bytes and its 0).
constexpr size_t kLongestRecordText = 199;

struct GameEntry {
    int archive = 0;  // its numbered archive
    int32_t index = 0;
};

// The game's numbered archives, open for their entries' bytes, and where
// each name stands: the archives holding it, lowest number first.
class GameEntries {
public:
    explicit GameEntries(const std::string& gameFolder)
    {
        const std::string data = DataFolderOf(gameFolder);
        for (int n = kFirstIndexedArchive; n <= kLastIndexedArchive; ++n) {
            const std::string path = IndexedArchivePath(data, n);
            if (!os::FileExists(path))
                continue;
            BigReader& reader = archives_.emplace(n, BigReader::Open(path)).first->second;
            for (int32_t i = 0; i < reader.EntryCount(); ++i) {
                const std::string& name = reader.Entry(i).name;
                if (reader.FindEntry(name) != i)
                    continue;  // a second entry of a name, which no lookup finds
                std::vector<GameEntry>& holders = byName_[os::NameFoldKey(name)];
                if (holders.empty())
                    names_.push_back(name);
                holders.push_back({n, i});
            }
        }
    }

    const std::vector<GameEntry>* Holders(const std::string& name) const
    {
        const auto found = byName_.find(os::NameFoldKey(name));
        return found == byName_.end() ? nullptr : &found->second;
    }
    const BigReader& Archive(int number) const { return archives_.at(number); }
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::map<int, BigReader> archives_;
    std::map<std::string, std::vector<GameEntry>> byName_;
    std::vector<std::string> names_;
};

std::string ArchiveTarget(int number) { return IndexedArchivePath(kDataFolderName, number); }

// Whether a file holds the bytes of the game's entry: as stored, or, for a
// RefPack entry, as decoded (what `big extract --decode` writes).
bool SameAsEntry(const std::vector<uint8_t>& file, const BigReader& archive, int32_t index)
{
    const BigDirectoryEntry& entry = archive.Entry(index);
    const std::vector<uint8_t> start = archive.ReadStart(index, 8);
    const bool packed = LooksLikeRefPack(start.data(), start.size());
    if (file.size() != entry.size) {
        if (!packed || ReadRefPackHeader(start.data(), start.size()).declaredSize != file.size())
            return false;
    }
    const std::vector<uint8_t> stored = archive.Read(index);
    if (stored == file)
        return true;
    if (!packed)
        return false;
    std::vector<uint8_t> plain(file.size());
    const RefPackDecodeResult result = RefPackDecodeInto(stored, plain);
    return result.produced == plain.size() && plain == file;
}

bool StartsAsRefPack(const std::vector<uint8_t>& bytes) { return LooksLikeRefPack(bytes.data(), bytes.size()); }

std::string FolderPart(const std::string& name)
{
    const size_t cut = name.find_last_of('\\');
    return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

// Why a file of the folder cannot stand in a manifest line, or empty.
std::string UnfitName(const FolderFile& file)
{
    if (!PathRefusal(file.name).empty())
        return "its name " + PathRefusal(file.name);
    for (const std::string* text : {&file.name, &file.source})
        for (const char c : *text)
            if (c == '"' || static_cast<unsigned char>(c) < 0x20)
                return "its name holds a double quote or a control character, which a manifest line cannot";
    if (file.name.size() > kLongestRecordText)
        return "its name is longer than the " + std::to_string(kLongestRecordText) +
               " bytes an install record holds";
    if (file.size > UINT32_MAX)
        return "it is larger than 4 GiB, more than an entry of a BIG archive can hold";
    return {};
}

// The game's own files that no pack writes: its index and each archive's
// header file are rebuilt by every install; an archive as a whole would
// lose every install before it.
std::string GameOwnFile(const std::string& name)
{
    if (IsInBackupFolder(name))
        return std::string("it lies in ") + kBackupFolderName + ", where installs keep what undoes them";
    const std::string canonical = CanonicalGamePath(name);
    if (os::NamesEqualNoCase(canonical, std::string(kDataFolderName) + kIndexFileName))
        return "it is the game's index, which every install rebuilds";
    for (int n = kFirstIndexedArchive; n <= kLastIndexedArchive; ++n) {
        const std::string archive = ArchiveTarget(n);
        if (os::NamesEqualNoCase(canonical, archive))
            return "it is one of the game's archives: put the entries you changed in the folder instead "
                   "(big extract writes them)";
        if (os::NamesEqualNoCase(canonical, HeaderFilePath(archive)))
            return "it is an archive's header file, which every install rewrites";
    }
    return {};
}

// The texture entry a file of the folder is a picture of, by its name:
// DIR\xyz\NNN_TAG.png (a folder as big extract --png writes it) or
// DIR\xyz.png, both for DIR\xyz.fsh; empty for a file of another name.
struct PictureName {
    std::string entry;
    bool inFolder = false;
};

std::optional<PictureName> PictureNameOf(const std::string& name)
{
    const size_t cut = name.find_last_of('\\');
    const std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    if (cut != std::string::npos && cut > 0 && texture::IndexOfPngName(base))
        return PictureName{name.substr(0, cut) + ".fsh", true};
    if (base.size() > 4 && os::NamesEqualNoCase(base.substr(base.size() - 4), ".png"))
        return PictureName{name.substr(0, name.size() - 4) + ".fsh", false};
    return std::nullopt;
}

// The pictures of one texture entry the game holds.
struct PictureGroup {
    std::string entry;  // as the folder names it
    bool inFolder = false;
    std::vector<const FolderFile*> files;
};

std::string UpToLastSlash(const std::string& text)
{
    const size_t cut = text.find_last_of('/');
    return cut == std::string::npos ? text : text.substr(0, cut);
}

// Whether the pictures hold other pixels than the game's entry decoded: a
// folder's NNN_TAG.png each against its entry, a lone PNG against the first
// bitmap (what pack build replaces with it). Throws FormatError for a PNG
// that cannot be read or names no entry. `why` says why the pictures cannot
// stand for the entry at all; false then.
bool PicturesDiffer(const PictureGroup& group, const texture::ShpiFile& texture, const std::string& source,
                    std::string& why)
{
    bool differs = false;
    for (const FolderFile* file : group.files) {
        const texture::RgbaImage picture = texture::ReadPng(os::ReadWholeFile(file->path), file->shown);
        size_t index = 0;
        if (group.inFolder) {
            const std::string base = file->name.substr(file->name.find_last_of('\\') + 1);
            index = *texture::EntryOfPngName(texture, base, file->shown, source);
        } else {
            while (index < texture.entries.size() && !texture::IsDecodable(texture.entries[index]))
                ++index;
            if (index == texture.entries.size()) {
                why = source + " holds no bitmap a PNG could replace";
                return false;
            }
        }
        if (!texture::IsDecodable(texture.entries[index])) {
            why = texture::EntryLabel(index, texture.entries[index].tag) + " of " + source +
                  " holds no bitmap a PNG could replace";
            return false;
        }
        differs = differs || !(picture == texture::DecodeEntry(texture, index));
    }
    return differs;
}

}  // namespace

size_t PackDraft::Pictures() const
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const DraftLine& l) { return l.fromPictures; }));
}

size_t PackDraft::Count(RecordKind kind) const
{
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [kind](const DraftLine& l) { return l.kind == kind; }));
}

PackDraft DraftPackFromFolder(const std::vector<FolderFile>& files, const std::string& gameFolder,
                              const std::string& addTo)
{
    PackDraft draft;
    const GameEntries game(gameFolder);
    draft.gameNames = game.Names();
    struct Placed {
        int group;  // 0: loose files; then the archive's number; 99: --add-to, when no numbered one
        DraftLine line;
    };
    std::vector<Placed> placed;
    int addToGroup = 99;
    for (int n = kFirstIndexedArchive; n <= kLastIndexedArchive; ++n)
        if (!addTo.empty() && os::NamesEqualNoCase(CanonicalGamePath(addTo), ArchiveTarget(n)))
            addToGroup = n;

    std::vector<const FolderFile*> sorted;
    for (const FolderFile& f : files)
        sorted.push_back(&f);
    std::sort(sorted.begin(), sorted.end(), [](const FolderFile* a, const FolderFile* b) { return a->name < b->name; });
    std::map<std::string, PictureGroup> pictures;  // by the entry's folded name
    std::map<std::string, bool> replacedByFile;    // the entries a file of the folder replaces
    for (const FolderFile* file : sorted) {
        std::string why = UnfitName(*file);
        if (why.empty())
            why = GameOwnFile(file->name);
        if (!why.empty()) {
            draft.skipped.push_back({file->shown, why});
            continue;
        }
        if (const std::optional<PictureName> picture = PictureNameOf(file->name);
            picture && !game.Holders(file->name) && game.Holders(picture->entry)) {
            PictureGroup& group = pictures[os::NameFoldKey(picture->entry)];
            if (!group.files.empty() && group.inFolder != picture->inFolder) {
                const std::string why = "the pictures of " + picture->entry +
                                        " are given both as a folder of NNN_TAG.png and as one PNG; the folder is taken";
                if (group.inFolder) {
                    draft.skipped.push_back({file->shown, why});
                    continue;
                }
                for (const FolderFile* single : group.files)
                    draft.skipped.push_back({single->shown, why});
                group.files.clear();
            }
            group.entry = picture->entry;
            group.inFolder = picture->inFolder;
            group.files.push_back(file);
            continue;
        }
        if (const std::vector<GameEntry>* holders = game.Holders(file->name)) {
            const GameEntry& read = holders->front();
            const BigReader& archive = game.Archive(read.archive);
            const std::vector<uint8_t> bytes = os::ReadWholeFile(file->path);
            if (SameAsEntry(bytes, archive, read.index)) {
                ++draft.same;
                continue;
            }
            DraftLine line{RecordKind::Replace, archive.Entry(read.index).name, ArchiveTarget(read.archive),
                           file->source};
            line.compress = LooksLikePackedEntry(archive, read.index) && !StartsAsRefPack(bytes);
            std::string others;
            for (size_t k = 1; k < holders->size(); ++k)
                others += (others.empty() ? "" : ", ") + ArchiveTarget((*holders)[k].archive);
            if (!others.empty())
                line.comment = "also in " + others + "; the game reads the entry of " + line.target;
            replacedByFile[os::NameFoldKey(file->name)] = true;
            placed.push_back({read.archive, std::move(line)});
            continue;
        }
        const std::string loose = gameFolder + file->name;
        const std::string folder = FolderPart(file->name);
        const bool looseFile = os::FileExists(loose) && !os::FolderExists(loose);
        if (looseFile || os::FolderExists(gameFolder + folder)) {
            if (looseFile && os::FileSize(loose) == file->size && os::ReadWholeFile(loose) == os::ReadWholeFile(file->path)) {
                ++draft.same;
                continue;
            }
            placed.push_back({0, {RecordKind::Copy, file->name.substr(folder.size()), folder, file->source}});
            continue;
        }
        if (!addTo.empty()) {
            placed.push_back({addToGroup, {RecordKind::Add, file->name, addTo, file->source}});
            continue;
        }
        draft.unresolved.push_back({file->name, file->shown});
    }
    // The pictures of each texture, once its own file has had its say.
    for (auto& [key, group] : pictures) {
        std::string why;
        if (replacedByFile.count(key))
            why = "the entry's own file " + group.entry + " is in the folder too, and differs from the game's; it is taken";
        const GameEntry& read = game.Holders(group.entry)->front();
        const BigReader& archive = game.Archive(read.archive);
        const std::string source = ArchiveTarget(read.archive) + ": entry \"" + archive.Entry(read.index).name + "\"";
        bool differs = false;
        if (why.empty()) {
            try {
                differs = PicturesDiffer(group, texture::ReadShpi(archive.Read(read.index), source), source, why);
            } catch (const FormatError& e) {
                if (e.Path() != source)
                    throw;  // a picture of the folder
                why = source + " is no texture bigpatch reads: " + e.Cause();
            }
        }
        if (!why.empty()) {
            for (const FolderFile* file : group.files)
                draft.skipped.push_back({file->shown, why});
            continue;
        }
        if (!differs) {
            draft.same += group.files.size();
            continue;
        }
        const FolderFile& first = *group.files.front();
        DraftLine line{RecordKind::Replace, archive.Entry(read.index).name, ArchiveTarget(read.archive),
                       group.inFolder ? UpToLastSlash(first.source) : first.source};
        line.compress = LooksLikePackedEntry(archive, read.index);
        line.fromPictures = true;
        line.comment = "made from PNGs as the game's entry, its format and fields kept: build with --game";
        placed.push_back({read.archive, std::move(line)});
    }

    // Each archive's records together (the installer reads and writes it
    // once), its replaces before the adds into it.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.group != b.group)
            return a.group < b.group;
        return a.line.kind == RecordKind::Replace && b.line.kind == RecordKind::Add;
    });
    for (Placed& p : placed)
        draft.lines.push_back(std::move(p.line));
    return draft;
}

namespace {

// A manifest field: quoted when empty, when it holds a blank or starts with #.
std::string Field(const std::string& utf8)
{
    if (utf8.empty() || utf8.find_first_of(" \t") != std::string::npos || utf8[0] == '#')
        return "\"" + utf8 + "\"";
    return utf8;
}

}  // namespace

std::string ManifestTextOf(const PackDraft& draft, const std::vector<std::string>& heading)
{
    std::string text;
    for (const std::string& line : heading)
        text += "# " + line + "\n";
    text += "\n# KIND    NAME    TARGET    SOURCE    [FLAG]\n";
    for (const DraftLine& line : draft.lines) {
        if (!line.comment.empty())
            text += "# " + os::ShownText(line.comment) + "\n";
        text += std::string(RecordKindName(line.kind)) + "  " + Field(os::ShownText(line.name)) + "  " +
                Field(os::ShownText(line.target)) + "  " + Field(line.source) + (line.compress ? "  compress" : "") +
                "\n";
    }
    return text;
}
