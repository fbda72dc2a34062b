#pragma once
// A kept copy: how an install's folder keeps a game file it replaced, and
// the one way to get the old bytes back from it. A loose file, a header
// file and the index are kept whole (they are what changed). An archive is
// kept as a delta over the archive as the install left it (ArchiveDelta.h),
// named as its whole copy would be with ".delta" after; journals written
// before deltas name whole copies of archives too, and those keep working.
//
// The install writes each delta from the old archive and the new one before
// it puts the new one in place, and keeps the old one whole beside it (a
// second name) until it is recorded as done: a roll-back is the rename it
// always was. Whoever needs the old archive itself (a restore, a restore
// taking an install out from under later ones) rebuilds it whole beside the
// delta first, hash checked, before anything in the game moves.

#include <string>
#include <vector>

#include "history/ArchiveDelta.h"
#include "history/Journal.h"

// Whether `file`'s kept copy is a delta, not the file itself.
bool KeptAsDelta(const JournalFile& file);

// The name of the whole copy `file`'s kept copy gives (a delta's without
// its ".delta"; a whole copy's own), under the install's folder.
std::string WholeKeptName(const JournalFile& file);

// What keeps the kept copy of `file` in `folder` (an install's folder) from
// giving it back, or empty when nothing does: missing, not a file, of
// another size or hash than the journal says it was kept with; a delta
// damaged, or kept of another archive or over another than the journal
// names. The game file it is kept over is not read. `regularFiles`: every
// plain file under that folder (os::ListFilesUnder).
std::string KeptCopyFault(const std::string& folder, const JournalFile& file,
                          const std::vector<std::string>& regularFiles);

// The old file, whole, at `out`, from `file`'s kept copy in `folder` and
// `base`, the file as the install left it (for a delta; a whole copy needs
// none and is copied or linked). The hash is checked before `out` is in
// place. Throws FormatError when the kept copy cannot give the file back
// (a damaged delta, or a base changed since: the rebuilt bytes are not the
// old ones), FileError when the disk fails; `out` is then as it was.
void ProduceKeptFile(const std::string& folder, const JournalFile& file, const std::string& base,
                     const std::string& out);

// What a refusal of ProduceKeptFile says of the kept copy at `kept`, as
// KeptCopyFault says it.
std::string KeptCopyRebuildFault(const FormatError& refusal, const std::string& kept);

// Whether a file of `kind` that an install rewrites is kept as a delta over
// its new version: an archive, and the index (each holds a directory whose
// unchanged part the new version holds too). A loose file and a header file
// are kept whole.
bool KeptAsDeltaKind(PlannedFileKind kind);

// The delta of `oldFile`, a file of `kind` (KeptAsDeltaKind), over
// `newFile` (whose hash is `newHash`) at `deltaPath`, flushed when this
// returns. Returns the old file's hash. Throws FileError, FormatError.
std::string WriteKeptDelta(PlannedFileKind kind, const std::string& oldFile, const std::string& newFile,
                           const std::string& newHash, const std::string& deltaPath);

// Keeps a file the install rewrites, at `oldFile`, as a delta named
// `deltaName` under `folder` over `newFile` (WriteKeptDelta). Returns the
// old file's hash; empty when it cannot be kept so (the disk fails, the
// file cannot be read as one of its kind): the whole copy is kept then, as
// before.
std::string KeepDelta(PlannedFileKind kind, const std::string& oldFile, const std::string& newFile,
                      const std::string& newHash, const std::string& folder, const std::string& deltaName);
