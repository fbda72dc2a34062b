#pragma once
// The journal file: one install's record as text, written whole in one step
// and read back whole or not at all.
//
//   bigpatch journal 1                        the first line, always
//   state STATE                               staging, swapping, done, restoring, pruning, pruned, disabled
//   time SECONDS                              since 1970
//   codepage NUMBER                           the ANSI code page the file names are spelt in
//   pack PATH                                 the pack as the install was given it
//   name|version|author TEXT                  the pack's identity, where it gives one
//   packsize BYTES / packhash HASH            the pack's size and hash (HashFile)
//   keptpack NAME                             the pack kept under the install's folder
//   removes FOLDER / reapply FOLDER           a restore's install taken out and those made again
//   disabling                                 the install taken out stays, disabled (its pack kept)
//   enables FOLDER                            the disabled install this one makes again
//   edit KIND ARCHIVE ENTRY NEWNAME           an archive edit made after the records
//   records COUNT                             the script's records
//   file KIND EXISTED OLD NEW HASH STAGED BACKUP PATH [OLDHASH]
//   write FILE KIND [SECOND ENTRY]            what one record wrote, FILE an index into the files
//   end                                       the last line: a journal without it is not whole
//
// Fields are separated by blanks; a field that holds a blank, a control
// character or a "%" travels as %XX, and "-" alone is the empty text. A line
// a journal has nothing to say in is left out, so older journals read the
// same.

#include <optional>
#include <string>

#include "history/Journal.h"

std::string SerializeJournal(const Journal& journal);
// False for anything but a whole journal of ours (a path that leaves the
// game folder, a write naming no file, no "end").
bool ParseJournal(const std::string& text, Journal& journal);

// A journal file at `path`, written in one step (beside, flushed, renamed,
// folder flushed), and read back: nullopt when the file holds no whole
// journal. A journal is written in the run's code page, and the names of one
// written under another are respelt in the run's as it is read
// (RespellJournalNames), so that whatever acts on them names the files the
// install wrote.
void WriteJournalFile(const std::string& path, const Journal& journal);
std::optional<Journal> ReadJournalFile(const std::string& path);

// The journal's file names (the game files, its kept and staged copies,
// the kept pack, the archives its edits change, the pack's path where it can be) spelt in
// `codePage` instead of the one the journal records; the names of archive
// entries are bytes of the archives and stay as they are. Throws FileError
// naming `path` (the journal) and the first name that has no spelling in
// `codePage`: acting on a misspelt name would put a kept file back under
// another name, or leave a file in place while saying it is removed.
void RespellJournalNames(Journal& journal, int codePage, const std::string& path);
