#pragma once
// The switches setup.exe takes: /S (no window, no box; the exit status
// says how the install went), /LOG=FILE (the run written down in UTF-8),
// /AGAIN (with /S: install a pack that is installed already) and /? (a box
// that lists them, and no install). Each may start with "/" or
// "-", in any letter case. Read from
// the program's wide command line with Windows' own splitting rules, here
// rather than through shell32, so that no library is loaded for it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SetupSwitches {
    bool silent = false;
    bool again = false;  // /AGAIN
    bool help = false;  // /?: the switches are shown (with /S: nothing), nothing installed
    std::optional<std::wstring> logFile;  // as given, relative to the current folder
    std::vector<std::wstring> unknown;    // every other argument, as given
};

// The arguments after the program's name, split as CommandLineToArgvW
// splits them: blanks part them, quotes group them, backslashes escape a
// quote only where they stand before one.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

SetupSwitches ReadSetupSwitches(const std::vector<std::wstring>& arguments);

// The text of the box /? shows, one switch a line.
extern const char kSetupSwitchesHelp[];
