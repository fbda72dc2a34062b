#pragma once
// Host text inside the program's narrow strings (see os/File.h for the two
// parts of a path). A run of host text is marked: it starts with the byte
// 0x01 and ends with 0x02, and inside it 0x01, 0x02, 0x03 and (POSIX) the
// backslash are written as 0x03 and a letter, so that the run holds no
// separator of the program's paths. PathFromHost marks each name of a host
// path on its own and leaves its separators as they are, so that cutting
// the path at a separator (its folder) and appending a relative path keeps
// every name whole.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// A path as the system gives it (POSIX: its bytes; Windows: UTF-8) as a path
// of this program. "." and ".." stay what they are, as do names of dots and
// blanks alone on Windows.
std::string PathFromHost(std::string_view hostPath);
// Host text as one marked run, for a message that names something as the
// system spells it.
std::string HostText(std::string_view hostText);
// Whether `text` holds any host text.
bool HoldsHostText(std::string_view text);

// Program text as UTF-8 for the user: host text as it is, the rest from the
// ANSI code page (kept byte for byte where the code page lacks a character).
std::string ShownText(std::string_view text);

// Program text in its runs, host text without its marks.
struct TextRun {
    bool host = false;
    std::string text;
};
std::vector<TextRun> TextRuns(std::string_view text);

// For os/: a program path taken apart at its separators. `fromAnsi` turns
// the ANSI part of a name into the host's spelling and may throw.
struct PathName {
    std::string text;      // as the host spells it
    bool asGiven = false;  // holds host text: used as spelled, never matched in another case
    char separator = 0;    // the separator after it as the path spells it; 0 after the last
};
// Throws std::runtime_error for a name of host text that the system would
// read as a step out of its folder ("..", on Windows also "..." or ". ") or
// that holds a separator of the host's: no relative path appended to a game
// folder may become one by carrying marks.
std::vector<PathName> SplitProgramPath(std::string_view path,
                                       const std::function<std::string(const std::string&)>& fromAnsi);

}  // namespace os
