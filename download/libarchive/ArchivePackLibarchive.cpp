// download/ArchivePack.h on the Linux tool: libarchive reads the download's
// directory, then inflates the one files.data into an os::MemoryFile. A
// download comes from a stranger; before a byte is inflated, every name it
// gives files.data must stay inside it, the pack must not be encrypted, and
// the size it declares must fit the limits; while inflating, the bytes are
// counted against that size and those limits, so that an entry that lies
// about its size (a zip bomb) costs no more memory or time than one that
// does not.
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <new>
#include <vector>

#include "download/ArchivePack.h"
#include "install/SizeText.h"
#include "os/File.h"
#include "os/MemoryFile.h"
#include "os/PathText.h"

namespace {

// An entry that may be the pack, copied out of the first pass because libarchive's own entry does
// not outlive the next header read.
struct Candidate {
    std::string name;  // as the download spells it, '/' between names
    // The second pass finds the entry again by this count, not by name, since an archive may hold
    // the same name twice.
    size_t position = 0;  // among all its entries
    // When false, `size` is 0 and means nothing: both checks against the declared size are skipped
    // and the limits alone bound the read.
    bool sizeKnown = false;
    uint64_t size = 0;
    bool encrypted = false;
};

// One pass over a download's entries.
class ArchivePass {
public:
    ArchivePass(const std::string& path, const std::string& shown) : shown_(shown)
    {
        archive_ = archive_read_new();
        if (!archive_)
            throw std::bad_alloc();
        // Only these readers are registered, so any other format fails with an error instead of
        // being unpacked. Old and new RAR need one reader each.
        archive_read_support_format_zip(archive_);
        archive_read_support_format_7zip(archive_);
        archive_read_support_format_rar(archive_);
        archive_read_support_format_rar5(archive_);
        if (archive_read_open_filename(archive_, os::HostPath(path).c_str(), 64 * 1024) != ARCHIVE_OK)
            Fail();
    }
    ~ArchivePass() { archive_read_free(archive_); }
    ArchivePass(const ArchivePass&) = delete;
    ArchivePass& operator=(const ArchivePass&) = delete;

    // The next entry; null after the last.
    archive_entry* Next()
    {
        // The entry belongs to libarchive and is reused by the following call, so a caller copies
        // whatever it wants to keep.
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(archive_, &entry);
        if (result == ARCHIVE_EOF)
            return nullptr;
        // A warning still leaves a usable entry, so it passes; any other result ends the whole
        // read through Fail().
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN)
            Fail();
        return entry;
    }

    // Up to `count` bytes of the current entry; 0 at its end.
    size_t Read(void* buffer, size_t count)
    {
        // Negative values are libarchive's error codes. They must be caught before the cast, which
        // would turn them into huge counts.
        const la_ssize_t got = archive_read_data(archive_, buffer, count);
        if (got < 0)
            Fail();
        return static_cast<size_t>(got);
    }

    [[noreturn]] void Fail() const
    {
        // The text is null when libarchive recorded no error, as can happen when the entries
        // simply run out early, hence the fallback wording.
        const char* cause = archive_error_string(archive_);
        throw DownloadError(shown_ + " cannot be read: " + (cause ? cause : "it is damaged") +
                            " (a damaged or unfinished download?)");
    }

private:
    std::string shown_;
    archive* archive_ = nullptr;
};

std::string EntryName(archive_entry* entry)
{
    // The UTF-8 form is null when the stored name cannot be converted; the raw bytes serve then.
    // With neither, the name is empty and IsPackEntryName turns it down.
    const char* name = archive_entry_pathname_utf8(entry);
    if (!name)
        name = archive_entry_pathname(entry);
    std::string text = name ? name : "";
    // With a single separator from here on, LeadsOut and the comparison with `inside`, which is
    // also spelled with '/', need to know only one.
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// A name that an unpacking tool would write outside the download's folder.
bool LeadsOut(const std::string& name)
{
    if (name.empty() || name[0] == '/' || (name.size() >= 2 && name[1] == ':'))
        return true;
    // Compares whole components, so "Mod/../files.data" is caught at its second one, while
    // "..Mod/files.data" passes because "..Mod" is not "..".
    for (size_t start = 0;;) {
        const size_t end = name.find('/', start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

bool SameNameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Folds ASCII letters only; other bytes of a UTF-8 name must match exactly.
               const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return fold(x) == fold(y);
           });
}

std::vector<Candidate> PacksIn(const std::string& archive, const std::string& shown)
{
    std::vector<Candidate> found;
    ArchivePass pass(archive, shown);
    size_t position = 0;
    // `position` advances in the loop header, so skipped entries count too. OpenPackInArchive
    // relies on that when it steps over the same entries again.
    for (archive_entry* entry; (entry = pass.Next()) != nullptr; ++position) {
        // Folders and links named files.data hold no pack data of their own and do not count.
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        Candidate c;
        c.name = EntryName(entry);
        if (!IsPackEntryName(c.name))
            continue;
        c.position = position;
        c.sizeKnown = archive_entry_size_is_set(entry) != 0;
        // An undeclared or negative size becomes 0, so the cast cannot turn it into a huge number.
        c.size = c.sizeKnown && archive_entry_size(entry) > 0 ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
        c.encrypted = archive_entry_is_data_encrypted(entry) != 0;
        found.push_back(std::move(c));
    }
    return found;
}

std::string Listed(const std::vector<Candidate>& found)
{
    std::string list;
    for (const Candidate& c : found)
        list += "\n  " + c.name;
    return list;
}

// The result refers into `found`, so it is valid only as long as that vector.
const Candidate& Chosen(const std::vector<Candidate>& found, const std::string& inside, const std::string& shown)
{
    // Every candidate is checked, not just the one picked: a single such name refuses the download
    // even when `inside` asks for another.
    for (const Candidate& c : found)
        if (LeadsOut(c.name))
            throw DownloadError(shown + " is refused: it names a pack \"" + c.name +
                                "\", a path that leads out of the folder it would be unpacked into");
    if (!inside.empty()) {
        // The exact spelling goes first, so that Kits/files.data and kits/files.data can both be
        // reached; only then does letter case stop mattering. Among equal names the first in the
        // archive wins.
        for (const Candidate& c : found)
            if (c.name == inside)
                return c;
        for (const Candidate& c : found)
            if (SameNameNoCase(c.name, inside))
                return c;
        if (found.empty())
            throw DownloadError(shown + " holds no " + inside + ", nor any other files.data");
        throw DownloadError(shown + " holds no " + inside + "; its packs:" + Listed(found));
    }
    if (found.empty())
        throw DownloadError(shown + " holds no files.data, so it is no pack (a pack is the files.data a "
                                    "download brings beside its setup.exe)");
    if (found.size() > 1)
        throw DownloadError(shown + " holds " + std::to_string(found.size()) + " packs:" + Listed(found) +
                            "\npick one with --pack " + shown + "/" + found[0].name);
    return found[0];
}

// Owns the memory file, so the path File() gives is good for this object's lifetime.
class PackInMemory : public DownloadedPack {
public:
    PackInMemory(const std::string& name, std::string shown) : memory_(name), shown_(std::move(shown)) {}
    const std::string& File() const override { return memory_.Path(); }
    const std::string& Shown() const override { return shown_; }
    os::MemoryFile& Memory() { return memory_; }

private:
    os::MemoryFile memory_;
    std::string shown_;
};

}  // namespace

std::unique_ptr<DownloadedPack> OpenPackInArchive(const std::string& archive, const char* kind,
                                                  const std::string& inside, const DownloadLimits& limits)
{
    (void)kind;  // libarchive finds the format itself
    const std::string shownArchive = os::ShownText(archive);
    // Copied, not bound to a reference: the vector PacksIn returns is gone at the end of this
    // statement.
    const Candidate chosen = Chosen(PacksIn(archive, shownArchive), inside, shownArchive);
    const std::string shown = shownArchive + "/" + chosen.name;
    if (chosen.encrypted)
        throw DownloadError(shown + " is encrypted: bigpatch reads no password-protected download; extract it "
                                    "with its password and give --pack the folder");

    // If this still comes out as 0, the memory check below is skipped and only maxPackSize
    // applies.
    const uint64_t memory = limits.memory ? limits.memory : os::AvailableMemory();
    const std::string extract = ": extract the download and give --pack the folder that holds its files.data";
    // Used for the declared size and again for the running total; `how` supplies the verb of the
    // message. A size equal to a limit passes.
    const auto tooLarge = [&](uint64_t size, const char* how) {
        if (size > limits.maxPackSize)
            throw DownloadError(shown + " " + how + " " + SizeText(size) + ", more than the " +
                                SizeText(limits.maxPackSize) + " a pack read out of a download may be" + extract);
        if (memory && size > memory)
            throw DownloadError(shown + " " + how + " " + SizeText(size) + ", more than the " + SizeText(memory) +
                                " of memory there is to read it into" + extract);
    };
    if (chosen.sizeKnown)
        tooLarge(chosen.size, "is, as the download declares it,");

    // If anything below throws, the pack goes with it and the partly filled memory is released.
    auto pack = std::make_unique<PackInMemory>(shown, archive + "/" + os::PathFromHost(chosen.name));
    // The first pass has run to the end, so a new one starts over. For position 2 the loop steps
    // over entries 0 and 1, and the Next() after it lands on the pack.
    ArchivePass pass(archive, shownArchive);
    for (size_t position = 0; position < chosen.position; ++position)
        if (!pass.Next())
            pass.Fail();
    if (!pass.Next())
        pass.Fail();
    std::vector<uint8_t> chunk(256 * 1024);
    uint64_t total = 0;
    for (size_t got; (got = pass.Read(chunk.data(), chunk.size())) != 0;) {
        // Counted and checked before the write, so the memory file never grows past a limit. With
        // 300 KiB declared, a first chunk of 256 KiB is kept; a second full one makes 512 KiB and
        // throws before it is written.
        total += got;
        if (chosen.sizeKnown && total > chosen.size)
            throw DownloadError(shown + " inflates past the " + SizeText(chosen.size) +
                                " the download declares for it: it is damaged, or made to fill memory");
        tooLarge(total, "inflates to more than");
        pack->Memory().Write(chunk.data(), got);
    }
    // An entry that stops early would otherwise pass for a complete pack. Without a declared size
    // there is nothing to compare.
    if (chosen.sizeKnown && total < chosen.size)
        throw DownloadError(shown + " ends after " + SizeText(total) + " of the " + SizeText(chosen.size) +
                            " the download declares for it (a damaged or unfinished download?)");
    return pack;
}
