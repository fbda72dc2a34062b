#include "history/JournalFormat.h"

#include <cstdio>
#include <sstream>

#include "history/BackupLayout.h"
#include "install/GamePath.h"
#include "install/PathSafety.h"
#include "os/CodePage.h"
#include "os/File.h"

namespace {

const char kJournalMagic[] = "bigpatch journal 1";

// Journal fields are separated by blanks and lines by line feeds; a path may
// hold either (a pack names them), so such bytes travel as %XX. A field of
// "-" alone is the empty text, so a text that is "-" itself travels as %2D.
std::string Escape(const std::string& text)
{
    if (text.empty())
        return "-";
    if (text == "-")
        return "%2D";
    std::string out;
    for (unsigned char c : text) {
        if (c <= 0x20 || c == '%' || c == 0x7F) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    if (text == "-")
        return {};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A file's name is never empty: "-" there is a file named "-", as journals
// written before %2D spell it.
std::string UnescapeName(const std::string& text) { return text == "-" ? text : Unescape(text); }

bool ParseState(const std::string& word, JournalState& state)
{
    for (JournalState s : {JournalState::Staging, JournalState::Swapping, JournalState::Done,
                           JournalState::Restoring, JournalState::Pruning, JournalState::Pruned,
                           JournalState::Disabled})
        if (word == JournalStateName(s)) {
            state = s;
            return true;
        }
    return false;
}

bool ParseKind(const std::string& word, PlannedFileKind& kind)
{
    for (PlannedFileKind k : {PlannedFileKind::LooseFile, PlannedFileKind::Archive, PlannedFileKind::HeaderFile,
                              PlannedFileKind::Index})
        if (word == PlannedFileKindName(k)) {
            kind = k;
            return true;
        }
    return false;
}

}  // namespace

std::string SerializeJournal(const Journal& journal)
{
    std::ostringstream out;
    out << kJournalMagic << "\n";
    out << "state " << JournalStateName(journal.state) << "\n";
    out << "time " << journal.time << "\n";
    // Every name in memory is spelt in the run's code page (those read are
    // respelt in it), so the run's is the one the names are written in.
    out << "codepage " << os::AnsiCodePage() << "\n";
    out << "pack " << Escape(journal.pack) << "\n";
    // Lines a journal holds only when they say something: journals written
    // before them read the same.
    const auto text = [&](const char* key, const std::string& value) {
        if (!value.empty())
            out << key << ' ' << Escape(value) << "\n";
    };
    text("name", journal.identity.name);
    text("version", journal.identity.version);
    text("author", journal.identity.author);
    if (!journal.packHash.empty())
        out << "packsize " << journal.packSize << "\npackhash " << journal.packHash << "\n";
    text("keptpack", journal.keptPack);
    text("removes", journal.removes);
    for (const std::string& later : journal.reapplies)
        out << "reapply " << Escape(later) << "\n";
    if (journal.disabling)
        out << "disabling\n";
    text("enables", journal.enables);
    for (const ArchiveEdit& e : journal.edits)
        out << "edit " << RecordKindName(e.kind) << ' ' << Escape(e.archive) << ' ' << Escape(e.entry) << ' '
            << Escape(e.newName) << "\n";
    out << "records " << journal.records << "\n";
    for (const JournalFile& f : journal.files)
        out << "file " << PlannedFileKindName(f.kind) << ' ' << (f.existed ? 1 : 0) << ' ' << f.oldSize << ' '
            << f.newSize << ' ' << (f.hash.empty() ? "-" : f.hash) << ' ' << Escape(f.staged) << ' '
            << Escape(f.backup) << ' ' << Escape(f.relative) << (f.oldHash.empty() ? "" : " " + f.oldHash)
            << "\n";
    for (size_t i = 0; i < journal.files.size(); ++i)
        if (!journal.files[i].arrivesAs.empty())
            out << "arrivesas " << i << ' ' << Escape(journal.files[i].arrivesAs) << "\n";
    for (const JournalWrite& w : journal.writes) {
        out << "write " << w.file << ' ' << RecordKindName(w.kind);
        if (w.kind != RecordKind::Copy)
            out << ' ' << (w.second ? 1 : 0) << ' ' << Escape(w.entry);
        out << "\n";
    }
    out << "end\n";
    return out.str();
}

namespace {

// One parser per kind of line: each reads the words after the line's key
// into the journal, and says false for a line that makes the text no
// journal of ours. The journal lies in the game folder and may be damaged;
// a roll-back moves and removes what it names, so a path that leaves the
// game folder (or the install's own folder) is refused where it is read.
using LineParser = bool (*)(std::istringstream& words, const std::string& key, Journal& journal);

bool ParseStateLine(std::istringstream& words, const std::string&, Journal& journal)
{
    std::string word;
    words >> word;
    return ParseState(word, journal.state);
}

bool ParseTimeLine(std::istringstream& words, const std::string&, Journal& journal)
{
    words >> journal.time;
    return true;
}

bool ParseCodePageLine(std::istringstream& words, const std::string&, Journal& journal)
{
    words >> journal.codePage;
    return words && journal.codePage >= 1 && journal.codePage <= 65535;
}

bool ParsePackLine(std::istringstream& words, const std::string&, Journal& journal)
{
    std::string word;
    words >> word;
    journal.pack = Unescape(word);
    return true;
}

bool ParseIdentityLine(std::istringstream& words, const std::string& key, Journal& journal)
{
    std::string value;
    words >> value;
    value = CleanIdentityText(Unescape(value));
    PackIdentity& identity = journal.identity;
    (key == "name" ? identity.name : key == "version" ? identity.version : identity.author) = value;
    return true;
}

bool ParsePackSizeLine(std::istringstream& words, const std::string&, Journal& journal)
{
    words >> journal.packSize;
    return true;
}

bool ParsePackHashLine(std::istringstream& words, const std::string&, Journal& journal)
{
    words >> journal.packHash;
    return true;
}

bool ParseKeptPackLine(std::istringstream& words, const std::string&, Journal& journal)
{
    std::string word;
    words >> word;
    journal.keptPack = Unescape(word);
    return !journal.keptPack.empty() && !LeavesGameFolder(journal.keptPack);
}

// Folders a finished restore removes or rewrites: install folders and
// nothing else.
bool ParseRestoreFolderLine(std::istringstream& words, const std::string& key, Journal& journal)
{
    std::string name;
    words >> name;
    name = Unescape(name);
    if (InstallNumberOf(name) == 0)
        return false;
    if (key == "removes")
        journal.removes = name;
    else if (key == "enables")
        journal.enables = name;
    else
        journal.reapplies.push_back(name);
    return true;
}

bool ParseDisablingLine(std::istringstream&, const std::string&, Journal& journal)
{
    journal.disabling = true;
    return true;
}

bool ParseEditLine(std::istringstream& words, const std::string&, Journal& journal)
{
    ArchiveEdit e;
    std::string kind, archive, entry, newName;
    words >> kind >> archive >> entry >> newName;
    if (!words)
        return false;
    e.kind = kind == RecordKindName(RecordKind::Delete)   ? RecordKind::Delete
             : kind == RecordKindName(RecordKind::Rename) ? RecordKind::Rename
                                                          : RecordKind::None;
    e.archive = Unescape(archive);
    e.entry = Unescape(entry);
    e.newName = Unescape(newName);
    // Made again by a restore: an edit that names no archive of the game
    // is no journal of ours.
    if (e.kind == RecordKind::None || e.archive.empty() || e.entry.empty() || LeavesGameFolder(e.archive))
        return false;
    journal.edits.push_back(std::move(e));
    return true;
}

bool ParseRecordsLine(std::istringstream& words, const std::string&, Journal& journal)
{
    words >> journal.records;
    return true;
}

bool ParseFileLine(std::istringstream& words, const std::string&, Journal& journal)
{
    JournalFile f;
    int existed = 0;
    std::string kind, hash, staged, backup, relative;
    words >> kind >> existed >> f.oldSize >> f.newSize >> hash >> staged >> backup >> relative;
    if (!words || !ParseKind(kind, f.kind))
        return false;
    f.existed = existed != 0;
    f.hash = hash == "-" ? std::string() : hash;
    f.staged = Unescape(staged);
    f.backup = Unescape(backup);
    f.relative = UnescapeName(relative);
    // Last, and only in journals that record it.
    std::string oldHash;
    if (words >> oldHash && oldHash != "-")
        f.oldHash = oldHash;
    if (LeavesGameFolder(f.relative) || LeavesGameFolder(f.staged) || LeavesGameFolder(f.backup))
        return false;
    journal.files.push_back(std::move(f));
    return true;
}

bool ParseArrivesAsLine(std::istringstream& words, const std::string&, Journal& journal)
{
    size_t file = 0;
    std::string name;
    words >> file >> name;
    if (!words || file >= journal.files.size())
        return false;
    name = UnescapeName(name);
    // Only ever another spelling of the file's own name: a roll-back removes
    // what arrived there.
    if (LeavesGameFolder(name) || GameFileKey(name) != GameFileKey(journal.files[file].relative))
        return false;
    journal.files[file].arrivesAs = std::move(name);
    return true;
}

bool ParseWriteLine(std::istringstream& words, const std::string&, Journal& journal)
{
    JournalWrite w;
    std::string kind;
    words >> w.file >> kind;
    if (!words || w.file >= journal.files.size())
        return false;
    if (kind == RecordKindName(RecordKind::Copy)) {
        w.kind = RecordKind::Copy;
    } else {
        w.kind = kind == RecordKindName(RecordKind::Add)       ? RecordKind::Add
                 : kind == RecordKindName(RecordKind::Replace) ? RecordKind::Replace
                 : kind == RecordKindName(RecordKind::Delete)  ? RecordKind::Delete
                 : kind == RecordKindName(RecordKind::Rename)  ? RecordKind::Rename
                                                               : RecordKind::None;
        int second = 0;
        std::string entry;
        words >> second >> entry;
        if (!words || w.kind == RecordKind::None)
            return false;
        w.second = second != 0;
        w.entry = Unescape(entry);
    }
    journal.writes.push_back(std::move(w));
    return true;
}

struct LineKind {
    const char* key;
    LineParser parse;
};

const LineKind kLineKinds[] = {
    {"state", ParseStateLine},       {"time", ParseTimeLine},
    {"codepage", ParseCodePageLine},
    {"pack", ParsePackLine},         {"name", ParseIdentityLine},
    {"version", ParseIdentityLine},  {"author", ParseIdentityLine},
    {"packsize", ParsePackSizeLine}, {"packhash", ParsePackHashLine},
    {"keptpack", ParseKeptPackLine}, {"removes", ParseRestoreFolderLine},
    {"reapply", ParseRestoreFolderLine}, {"enables", ParseRestoreFolderLine},
    {"disabling", ParseDisablingLine}, {"edit", ParseEditLine},
    {"records", ParseRecordsLine},   {"file", ParseFileLine},
    {"arrivesas", ParseArrivesAsLine}, {"write", ParseWriteLine},
};

}  // namespace

bool ParseJournal(const std::string& text, Journal& journal)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kJournalMagic)
        return false;
    try {
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "end")
                return true;
            const LineKind* kind = nullptr;
            for (const LineKind& k : kLineKinds)
                if (key == k.key)
                    kind = &k;
            if (!kind || !kind->parse(words, key, journal))
                return false;
        }
    } catch (const std::exception&) {
    }
    return false;
}

void WriteJournalFile(const std::string& path, const Journal& journal)
{
    const std::string text = SerializeJournal(journal);
    os::WriteWholeFile(text.data(), text.size(), path);
}

std::optional<Journal> ReadJournalFile(const std::string& path)
{
    if (!os::FileExists(path))
        return std::nullopt;
    const std::vector<uint8_t> bytes = os::ReadWholeFile(path);
    Journal journal;
    if (!ParseJournal(std::string(bytes.begin(), bytes.end()), journal))
        return std::nullopt;
    RespellJournalNames(journal, os::AnsiCodePage(), path);
    return journal;
}

void RespellJournalNames(Journal& journal, int codePage, const std::string& path)
{
    const int from = journal.codePage;
    if (from == 0 || from == codePage) {
        journal.codePage = codePage;
        return;
    }
    const auto respell = [&](std::string& name) {
        try {
            name = os::Utf8ToAnsi(os::AnsiToUtf8(name, from), codePage);
        } catch (const std::runtime_error&) {
            // The run's code page cannot show the name either: its bytes
            // past ASCII are given as %XX, as the journal's own escapes.
            std::string shown;
            for (unsigned char c : name) {
                char code[4];
                std::snprintf(code, sizeof code, "%%%02X", c);
                shown += c >= 0x80 || c == '%' ? std::string(code) : std::string(1, static_cast<char>(c));
            }
            throw FileError(path, "its file names are in code page " + std::to_string(from) + ", and \"" + shown +
                                      "\" has no spelling in code page " + std::to_string(codePage) +
                                      " of this run: recover, restore or prune it under code page " +
                                      std::to_string(from));
        }
    };
    for (JournalFile& f : journal.files) {
        respell(f.relative);
        respell(f.staged);
        respell(f.backup);
        if (!f.arrivesAs.empty())
            respell(f.arrivesAs);
    }
    respell(journal.keptPack);
    for (ArchiveEdit& e : journal.edits)
        respell(e.archive);
    // The pack's path is only shown (the pack is known by its hash): one
    // that has no spelling in this run is shown as it was written.
    try {
        journal.pack = os::Utf8ToAnsi(os::AnsiToUtf8(journal.pack, from), codePage);
    } catch (const std::runtime_error&) {
    }
    journal.codePage = codePage;
}
