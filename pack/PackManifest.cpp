/*
 * Turns the text of a pack manifest into checked records, then into the list of entries a pack
 * will hold. ParsePackManifest cuts the text into lines and feeds them in order to one Parser,
 * which splits a line into fields, judges it and appends to the PackManifest it was given.
 * GatherPackEntries runs afterwards on that same manifest: it reads the sources through the
 * caller's reader and merges records that share a name. Faults in the text are collected as
 * diagnostics beside the records, so one run can report many, and HasErrors tells whether the
 * result may be used.
 */
#include "pack/PackManifest.h"

#include "texture/PixelFormat.h"
#include <map>
#include <optional>

#include "packfile/InstallScript.h"
#include "install/GamePath.h"
#include "install/PathSafety.h"
#include "os/CodePage.h"
#include "os/FileError.h"
#include "os/NameCompare.h"
#include "os/PathText.h"
#include "pack/PackPictures.h"
#include "texture/PixelFormat.h"

namespace {

// What a record's text field holds: 199 bytes and the terminating 0.
constexpr size_t kMaxFieldBytes = sizeof(InstallRecord::name) - 1;

// The quoted flag keeps apart what the text alone cannot: a quoted "compress" or "name" is not
// taken as a directive, while the kinds copy, add and replace are accepted with or without quotes.
struct Field {
    std::string text;  // UTF-8, as written
    bool quoted = false;
};

// Splits one line into fields; false with `error` set for bad quoting.
bool SplitFields(std::string_view line, std::vector<Field>& fields, std::string& error)
{
    size_t i = 0;
    // Answers false past the end as well, so the loops that skip blanks stop there without a check
    // of their own.
    const auto blank = [&](size_t at) { return at < line.size() && (line[at] == ' ' || line[at] == '\t'); };
    while (true) {
        while (blank(i))
            ++i;
        // A # counts only where a field would start: a#1.txt stays one field, while a #1.txt is
        // the field a and a comment.
        if (i >= line.size() || line[i] == '#')
            return true;
        Field field;
        if (line[i] == '"') {
            // There is no escape character, so the next double quote closes the field whatever
            // stands before it; a backslash ahead of it, as in "docs\", is plain text.
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) {
                error = "a double quote is not closed";
                return false;
            }
            // For "my file.txt" at position 0 the closing quote is at 12, so 11 characters are
            // taken from position 1 and reading goes on at 13. An empty pair of quotes gives a
            // field of length 0, which still counts as a field.
            field.text = std::string(line.substr(i + 1, close - i - 1));
            field.quoted = true;
            i = close + 1;
            if (i < line.size() && !blank(i)) {
                error = "a closing double quote must be followed by a blank or the end of the line";
                return false;
            }
        } else {
            const size_t start = i;
            while (i < line.size() && !blank(i)) {
                if (line[i] == '"') {
                    error = "a double quote inside a field (quote the whole field, or leave the quote out)";
                    return false;
                }
                ++i;
            }
            field.text = std::string(line.substr(start, i - start));
        }
        fields.push_back(std::move(field));
    }
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

const std::string kReservedShown = std::string(kBackupFolderName);

// UTF-8 to the ANSI code page, or the reason it cannot be.
std::optional<std::string> ToAnsi(const std::string& utf8, std::string& why)
{
    // The conversion reports failure by throwing; here that becomes an empty result and a reason
    // phrased to follow the quoted text in TextField's message.
    try {
        return os::Utf8ToAnsi(utf8);
    } catch (const std::exception&) {
        why = "is not representable in the ANSI code page " + std::to_string(os::AnsiCodePage());
        return std::nullopt;
    }
}

// A name of the pack's, or a file error's path (host text in it), as the
// user reads it.
std::string Shown(const std::string& ansi) { return os::ShownText(ansi); }

// Judges one manifest line at a time and writes into a manifest owned by the caller, which must
// outlive it. Line is called for each line in file order, then Finish once, since only then is it
// known whether there was a record line at all.
class Parser {
public:
    explicit Parser(PackManifest& manifest) : manifest_(manifest) {}

    void Line(int number, std::string_view text)
    {
        // Set before anything can fail, because Error, Warning, Identity and Record take the line
        // number from here.
        line_ = number;
        // The text is cut at line feeds only, so a file with CRLF ends leaves a carriage return
        // here; it would otherwise stick to the last field and turn raw into an unknown word.
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        // Checked before the fields are split, since a 0 byte would end a name early in a record's
        // 0-terminated field. Text saved as UTF-16 typically ends up here.
        if (text.find('\0') != std::string_view::npos)
            return Error("the line holds a 0 byte (is the manifest a text file?)");
        std::vector<Field> fields;
        std::string why;
        if (!SplitFields(text, fields, why))
            return Error(why);
        if (fields.empty())
            return;
        // Any line of fields is meant as a record or the directive, so even a
        // wrong one keeps the manifest from counting as empty.
        ++recordLines_;
        const std::string& keyword = fields[0].text;
        if (keyword == "compress" && !fields[0].quoted) {
            if (fields.size() == 2 && fields[1].text == "all" && !fields[1].quoted) {
                manifest_.compressAll = true;
                // Takes back the count made above: a manifest with nothing but "compress all"
                // still has no records. A malformed compress line keeps its count.
                --recordLines_;
                return;
            }
            return Error("\"compress\" stands alone only as \"compress all\"; to compress one entry, "
                         "end its line with compress");
        }
        // Identity lines are taken off the count before they are judged, so even a faulty one does
        // not stand in for a record.
        if (!fields[0].quoted && IdentityField(keyword)) {
            --recordLines_;
            return Identity(keyword, fields);
        }
        // The manifest's words are the record kinds' own names; "none" is no
        // kind a pack author writes.
        RecordKind kind;
        if (keyword == RecordKindName(RecordKind::Copy))
            kind = RecordKind::Copy;
        else if (keyword == RecordKindName(RecordKind::Add))
            kind = RecordKind::Add;
        else if (keyword == RecordKindName(RecordKind::Replace))
            kind = RecordKind::Replace;
        else
            return Error("unknown kind " + Quoted(keyword) +
                         ": a line is copy, add or replace, \"compress all\", name, version, author or a "
                         "# comment");
        Record(kind, fields);
    }

    void Finish()
    {
        if (recordLines_ == 0)
            manifest_.diagnostics.push_back(
                {0, true, "the manifest has no records (copy, add or replace lines): a pack needs at least one"});
    }

private:
    // Serves both as the test for an identity keyword and as the way to its storage: null means
    // the word is something else.
    std::string* IdentityField(const std::string& keyword)
    {
        PackIdentity& identity = manifest_.identity;
        if (keyword == "name")
            return &identity.name;
        if (keyword == "version")
            return &identity.version;
        if (keyword == "author")
            return &identity.author;
        return nullptr;
    }

    // The pack's name, version or author: kept as UTF-8, never in a record.
    void Identity(const std::string& keyword, const std::vector<Field>& fields)
    {
        // Exactly the keyword and one text. An unquoted name My Pack splits into three fields and
        // is refused with "the line has 2".
        if (fields.size() != 2)
            return Error(keyword + " takes one text (in double quotes when it holds blanks); the line has " +
                         std::to_string(fields.size() - 1));
        const std::string& text = fields[1].text;
        std::string* field = IdentityField(keyword);
        // The line map is asked too, because a first line whose text was refused leaves the field
        // empty yet still counts as given.
        if (!field->empty() || identityLine_.count(keyword))
            return Error("the pack's " + keyword + " is given twice (first on line " +
                         std::to_string(identityLine_[keyword]) + ")");
        // Noted before the text is checked, so a later line with the same keyword is reported as a
        // repeat even when this one fails.
        identityLine_[keyword] = line_;
        if (text.empty())
            return Error("the pack's " + keyword + " is empty");
        // Text that cleaning would alter is refused, so the author never gets a silently changed
        // name.
        if (CleanIdentityText(text, text.size()) != text)
            return Error("the pack's " + keyword + " is not UTF-8 text");
        // The limit counts UTF-8 bytes, not characters: an accented letter usually takes two.
        if (text.size() > kPackIdentityFieldLimit)
            return Error("the pack's " + keyword + " is " + std::to_string(text.size()) + " bytes; at most " +
                         std::to_string(kPackIdentityFieldLimit));
        *field = text;
    }

    // Returns nothing, which lets callers write "return Error(...)" to give up on a line; parsing
    // then continues with the next one.
    void Error(std::string text) { manifest_.diagnostics.push_back({line_, true, std::move(text)}); }
    // Does not raise ErrorCount, so a line with only warnings still becomes a record.
    void Warning(std::string text) { manifest_.diagnostics.push_back({line_, false, std::move(text)}); }

    // Checks one copy, add or replace line. A wrong number of fields or an unknown word ends the
    // work at once; the other faults are gathered, so an author sees several from one line. The
    // record is kept only if none of them was an error.
    void Record(RecordKind kind, const std::vector<Field>& fields)
    {
        const std::string kindName = RecordKindName(kind);
        const char* targetWord = kind == RecordKind::Copy ? "folder" : "archive";
        // The keyword is field 0, so name, target and source make four; the message counts without
        // the keyword.
        if (fields.size() < 4)
            return Error(kindName + " needs a name, a" + (kind == RecordKind::Copy ? " " : "n ") +
                         targetWord + " and a source file; the line has " +
                         std::to_string(fields.size() - 1) + " of them" +
                         (kind == RecordKind::Copy ? " (the game folder itself is \"\")" : ""));
        // Four fields plus at most two flags: one word on compression and one format.
        if (fields.size() > 6)
            return Error("too many fields: after the source only compress or raw, and format=F, may follow "
                         "(a name with blanks goes in double quotes)");

        // Remembered so that the end of the method can tell whether this line added an error,
        // whatever earlier lines did.
        const size_t errorsBefore = ErrorCount();
        ManifestRecord record;
        record.line = line_;
        record.kind = kind;

        bool compressionGiven = false;
        std::string unknown;  // the words that are none of the flags
        for (size_t f = 4; f < fields.size(); ++f) {
            const std::string& flag = fields[f].text;
            // compress and raw share one slot, so "compress raw" is refused just as "raw raw" is.
            const bool compressionWord = flag == "compress" || flag == "raw";
            if ((compressionWord && compressionGiven) || (flag.rfind("format=", 0) == 0 && !record.textureFormat.empty())) {
                Error("the word " + Quoted(flag) + " after the source comes once more than it may");
            } else if (flag == "compress" && kind == RecordKind::Copy) {
                Error("compress is for entries that go into an archive; a loose file is written "
                      "exactly as the pack holds it");
            } else if (flag == "compress") {
                record.compression = PackCompression::Compress;
            } else if (flag == "raw") {
                record.compression = PackCompression::Raw;
            } else if (flag.rfind("format=", 0) == 0) {
                // Drops the seven characters of "format=" and keeps the rest as the format's name.
                const std::string format = flag.substr(7);
                if (kind == RecordKind::Copy)
                    Error("format= is for textures that go into an archive; a loose file is written as it is");
                else if (!texture::PixelFormatNamed(format))
                    Error("unknown texture format " + Quoted(format) + "; the formats are " +
                          texture::PixelFormatNameList());
                else
                    record.textureFormat = format;
            } else {
                unknown += (unknown.empty() ? "" : ", ") + Quoted(flag);
            }
            // Set after the checks, so a first word does not count as its own repeat, and set even
            // when that word was refused.
            compressionGiven |= compressionWord;
        }
        // Two words of which one is no flag: more likely a name with blanks
        // outside its quotes than two flags.
        if (!unknown.empty() && fields.size() == 6)
            return Error("too many fields: after the source only compress or raw, and format=F, may follow "
                         "(a name with blanks goes in double quotes)");
        if (!unknown.empty())
            return Error("unknown word " + unknown + " after the source: compress, raw or format=F");

        // Both fields are converted before either is judged, so a line with two bad texts gets
        // both errors.
        std::optional<std::string> name = TextField(fields[1].text, "name");
        std::optional<std::string> target = TextField(fields[2].text, "target");
        // The source is a file of the host's, named in the host's text: no
        // code page need spell it.
        const std::string& source = fields[3].text;
        if (source.empty())
            Error("the source file is empty (\"\"): give a path relative to the manifest's folder");

        // The checks use the ANSI text that will stand in the record, while the messages quote the
        // field as the author wrote it. At most one message comes from this chain, and the slash
        // warning is last, so it shows only when no error applies.
        if (name) {
            if (name->empty())
                Error("the name is empty");
            else if (const char* role = ReservedEntryRole(*name))
                Error(std::string(ReservedEntrySpelling(*name)) + " is the name of " + role +
                      "; give the entry another name");
            else if (!record.textureFormat.empty() && !IsTextureName(*name))
                Error("format= is for textures, entries named *.fsh; " + Quoted(fields[1].text) + " is none");
            else if (name->find('/') != std::string::npos)
                Warning("the name " + Quoted(fields[1].text) +
                        " holds a slash; the game's names use backslashes, and the installer matches "
                        "a slash only with a slash");
        }
        if (name && target) {
            if (kind == RecordKind::Copy) {
                if (LeavesGameFolder(*target + *name))
                    Error("the file " + Quoted(fields[2].text + fields[1].text) + " leaves the game folder");
                else if (IsInBackupFolder(*target + *name))
                    Error("the file " + Quoted(fields[2].text + fields[1].text) + " lies in " + kReservedShown +
                          ", the folder where installs keep what undoes them; no pack may write there");
                else if (!target->empty() && target->back() != '\\' && target->back() != '/')
                    Warning("the folder " + Quoted(fields[2].text) +
                            " does not end in a backslash; the installer puts the name right after "
                            "it, so the file becomes " + Quoted(fields[2].text + fields[1].text));
            } else {
                // For add and replace the target alone is the path on disk; the name lives inside
                // the archive and takes no part in these tests.
                if (target->empty())
                    Error(kindName + " needs the archive it works on (e.g. data\\zdata_02.big)");
                else if (LeavesGameFolder(*target))
                    Error("the archive " + Quoted(fields[2].text) + " leaves the game folder");
                else if (IsInBackupFolder(*target))
                    Error("the archive " + Quoted(fields[2].text) + " lies in " + kReservedShown +
                          ", the folder where installs keep what undoes them; no pack may write there");
                else if (target->find('/') != std::string::npos)
                    Warning("the archive " + Quoted(fields[2].text) +
                            " holds a slash; the installer compares archive names byte for byte, "
                            "so write it with backslashes everywhere");
            }
        }

        // Past this point both optionals hold a value, because TextField reports an error whenever
        // it returns none.
        if (ErrorCount() != errorsBefore)
            return;
        record.name = *name;
        record.target = *target;
        record.source = source;
        manifest_.records.push_back(std::move(record));
    }

    // Gives the text as the install record will store it, or reports the reason and returns
    // nothing.
    std::optional<std::string> TextField(const std::string& utf8, const char* what)
    {
        std::string why;
        std::optional<std::string> ansi = ToAnsi(utf8, why);
        if (!ansi) {
            Error(std::string("the ") + what + " " + Quoted(utf8) + " " + why);
            return std::nullopt;
        }
        // Measured after the conversion, since the record stores ANSI bytes: 199 fit, 200 do not,
        // however long the UTF-8 text was.
        if (ansi->size() > kMaxFieldBytes) {
            Error(std::string("the ") + what + " " + Quoted(utf8) + " is " + std::to_string(ansi->size()) +
                  " bytes; an install record holds at most " + std::to_string(kMaxFieldBytes));
            return std::nullopt;
        }
        return ansi;
    }

    size_t ErrorCount() const
    {
        size_t n = 0;
        for (const PackIssue& d : manifest_.diagnostics)
            n += d.error ? 1 : 0;
        return n;
    }

    PackManifest& manifest_;
    int line_ = 0;
    // Lines that were meant as records, valid or not; Finish reads it to detect an empty manifest.
    int recordLines_ = 0;
    std::map<std::string, int> identityLine_;  // where each identity field was first given
};

}  // namespace

bool PackManifest::HasErrors() const
{
    // Warnings alone leave the answer false.
    for (const PackIssue& d : diagnostics)
        if (d.error)
            return true;
    return false;
}

PackManifest ParsePackManifest(std::string_view text)
{
    PackManifest manifest;
    // Without this the mark would become part of the first field, and a keyword there would be
    // unknown.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Parser parser(manifest);
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Blank and comment lines are numbered too, so the number matches what an editor shows.
        parser.Line(++number, text.substr(0, end));
        // The last line has no line feed; substr has already taken the whole rest. Text that does
        // end in one becomes empty below, and no extra line is counted.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    parser.Finish();
    return manifest;
}

// Builds the entries in the order their names first appear. The records are walked once to read
// and merge, and the compression words are settled only afterwards, since a later line can
// contradict an earlier one.
std::vector<PackEntrySource> GatherPackEntries(PackManifest& manifest, const PackSourceReader& read)
{
    // What the lines naming one entry asked for, each as the first such line; 0 means none, which
    // works because lines count from 1.
    struct Use {
        int compressLine = 0, rawLine = 0, copyLine = 0;
        bool inArchive = false;
    };
    // entries, uses and sourceOfEntry grow together, so one index fits all three.
    std::vector<PackEntrySource> entries;
    std::vector<Use> uses;
    std::vector<std::string> sourceOfEntry;
    // Keyed by the source as written, so a file named by several lines is read once per spelling.
    // An empty optional remembers a failed read.
    std::map<std::string, std::optional<std::vector<uint8_t>>> readSources;

    const auto error = [&](int line, std::string text) { manifest.diagnostics.push_back({line, true, std::move(text)}); };

    for (const ManifestRecord& record : manifest.records) {
        auto cached = readSources.find(record.source);
        if (cached == readSources.end()) {
            std::optional<std::vector<uint8_t>> bytes;
            // Only FileError becomes a diagnostic; anything else the reader throws leaves this
            // function.
            try {
                bytes = read(record.source);
            } catch (const FileError& e) {
                const bool missing = e.Kind() == FileErrorKind::NotFound;
                error(record.line, "the source " + Quoted(record.source) +
                                       (missing ? " is missing (" : " cannot be read (") + Shown(e.Describe()) + ")");
            }
            // Failures are stored as well, so the next line with this source gets the short "see
            // above" message without another read.
            cached = readSources.emplace(record.source, std::move(bytes)).first;
        } else if (!cached->second) {
            error(record.line, "the source " + Quoted(record.source) + " cannot be read (see above)");
        }
        if (!cached->second)
            continue;
        // Refers into the map, whose elements stay in place as others are added; a new entry takes
        // its own copy of the bytes.
        const std::vector<uint8_t>& bytes = *cached->second;

        size_t index = 0;
        // Names match without regard to case, so A.fsh and a.fsh become one entry spelled as on
        // the first line.
        while (index < entries.size() && !os::NamesEqualNoCase(entries[index].name, record.name))
            ++index;
        if (index == entries.size()) {
            entries.push_back({record.name, bytes, false, record.line});
            uses.emplace_back();
            sourceOfEntry.push_back(record.source);
        } else if (entries[index].bytes != bytes) {
            error(record.line, "the name " + Quoted(Shown(record.name)) + " has other bytes here (" +
                                   record.source + ") than on line " +
                                   std::to_string(entries[index].firstLine) + " (" + sourceOfEntry[index] +
                                   "); the pack holds each name once, and names match ignoring case");
            // Skips the notes below, so a record with differing bytes has no say in how the entry
            // is compressed.
            continue;
        }

        Use& use = uses[index];
        if (record.kind == RecordKind::Copy) {
            if (use.copyLine == 0)
                use.copyLine = record.line;
        } else {
            use.inArchive = true;
        }
        if (record.compression == PackCompression::Compress && use.compressLine == 0)
            use.compressLine = record.line;
        if (record.compression == PackCompression::Raw && use.rawLine == 0)
            use.rawLine = record.line;
    }

    // Runs after all records are merged, so the order of the contradicting lines does not matter.
    for (size_t i = 0; i < entries.size(); ++i) {
        const Use& use = uses[i];
        const std::string name = Quoted(Shown(entries[i].name));
        if (use.compressLine != 0 && use.copyLine != 0) {
            error(use.compressLine, name + " cannot be compressed: line " + std::to_string(use.copyLine) +
                                        " copies it as a loose file, which gets the pack's bytes as they are");
        } else if (use.compressLine != 0 && use.rawLine != 0) {
            // Placed on the later of the two lines, the one where the contradiction arises.
            error(std::max(use.compressLine, use.rawLine),
                  name + " is marked compress on line " + std::to_string(use.compressLine) + " and raw on line " +
                      std::to_string(use.rawLine) + "; the pack holds it once, one way");
        }
        entries[i].compress = use.compressLine != 0 ||
                              (manifest.compressAll && use.inArchive && use.rawLine == 0 && use.copyLine == 0);
    }
    // The list is returned even after errors and may then lack entries, so HasErrors has to be
    // asked before it is used.
    return entries;
}
