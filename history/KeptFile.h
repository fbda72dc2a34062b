#pragma once
// The old bytes of a file an install replaced, as its folder keeps them.
//
// Restore, restore N, the roll-back after a kill, prune and the history's
// restore-data figure reach a kept file only through this interface, so
// that how the bytes are kept is decided in one place (KeptCopy.h): a
// whole copy under old\ for a loose file, a header file and the index, a
// delta for an archive. A delta's faults are its own (damaged, kept over
// another archive); its old bytes are rebuilt by ProduceKeptFile from the
// archive it was kept over, so ReadablePath, MoveTo and CopyTo give the
// kept file as it lies: whole copies only, or a delta rebuilt first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/Journal.h"

class KeptFile {
public:
    virtual ~KeptFile() = default;

    // Where it lies, a path in the game folder: what an error names.
    virtual std::string Path() const = 0;
    // Whether anything is kept there at all: a roll-back passes over a file
    // whose kept bytes are put back already or were given up.
    virtual bool Present() const = 0;
    // What keeps it from giving back the exact old bytes (checked against
    // the size and, where recorded, the hash they were kept with): "is
    // missing", "is not a file", ...; empty when nothing does.
    virtual std::string Fault() const = 0;
    // A file holding the old bytes, to read them (plan a later install
    // again on them, hash them). Valid while this object lives.
    virtual std::string ReadablePath() = 0;
    // The old bytes put at `target`, where nothing stands, in one step that
    // uses the kept file up (a roll-back, a restore).
    virtual void MoveTo(const std::string& target) = 0;
    // The old bytes into a new file at `target`; the kept file stays.
    virtual void CopyTo(const std::string& target) = 0;
    // What keeping them takes on the disk.
    virtual uint64_t StoredBytes() const = 0;
};

// The kept files of one install's folder. Opening it refuses a folder that
// is damaged by links (BackupLayout.h's RefuseLinksIn): nothing is read or
// moved through one.
class KeptFiles {
public:
    KeptFiles(const std::string& installFolder, const Journal& journal);

    // The kept file of `file`, one of the journal's: null when the journal
    // keeps none (a created file, or one whose kept copy was given up).
    std::unique_ptr<KeptFile> Of(const JournalFile& file) const;

    // What the folder's kept files and kept pack take on the disk: what
    // dropping the install's restore data frees (its journal stays).
    uint64_t StoredBytes() const;

private:
    std::string folder_;
    std::shared_ptr<const std::vector<std::string>> regularFiles_;  // every plain file under the folder
};
