/*
 * Turns the program's wide command line into switches in two passes: SplitCommandLine drops the
 * program's name and cuts the rest into arguments, then ReadSetupSwitches matches each argument
 * against the known names. Neither pass reports an error: an argument that fits no switch comes
 * back in `unknown`, for the caller to judge. The help text at the end is separate from the
 * matching, so a new switch has to be added to both.
 */
#include "setup/SetupSwitches.h"

#include <cwctype>

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The switch's name after its "/" or "-", upper-cased; empty for anything
// that is not a switch.
std::wstring SwitchName(const std::wstring& argument)
{
    // A lone "/" or "-" names nothing, and only one mark is dropped: "--S" gives "-S", which
    // matches no switch.
    if (argument.size() < 2 || (argument[0] != L'/' && argument[0] != L'-'))
        return {};
    std::wstring name;
    // Stopping at "=" keeps the value out of the name: "/log=a.txt" gives "LOG".
    for (size_t i = 1; i < argument.size() && argument[i] != L'='; ++i)
        name += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(argument[i])));
    return name;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view line)
{
    size_t at = 0;
    // The program's name ends at the next quote when it starts with one,
    // else at the first blank; backslashes mean nothing in it.
    if (at < line.size() && line[at] == L'"') {
        const size_t close = line.find(L'"', at + 1);
        // With no closing quote the whole line is the program's name, and no arguments follow.
        at = close == std::wstring_view::npos ? line.size() : close + 1;
    } else {
        while (at < line.size() && !IsBlank(line[at]))
            ++at;
    }

    std::vector<std::wstring> arguments;
    for (;;) {
        // Skipped before the end is tested, so trailing blanks add no empty argument; a bare ""
        // still does.
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        if (at >= line.size())
            break;
        std::wstring argument;
        bool quoted = false;
        // Quotes may open in mid-argument: /LOG="my run.txt" becomes the single argument /LOG=my
        // run.txt.
        while (at < line.size() && (quoted || !IsBlank(line[at]))) {
            size_t backslashes = 0;
            while (at < line.size() && line[at] == L'\\') {
                ++backslashes;
                ++at;
            }
            if (at < line.size() && line[at] == L'"') {
                // 2n backslashes and a quote: n backslashes, and the quote
                // opens or closes; 2n+1: n backslashes and a quote as it is.
                argument.append(backslashes / 2, L'\\');
                if (backslashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                    argument += L'"';  // "" inside quotes stands for one quote
                    // Steps over the first quote of the pair, the shared step below over the
                    // second; `quoted` stays set.
                    ++at;
                } else {
                    quoted = !quoted;
                }
                ++at;
            } else {
                argument.append(backslashes, L'\\');
                // Tested again because the backslashes may have run up to the end or to a blank
                // that ends the argument.
                if (at < line.size() && (quoted || !IsBlank(line[at])))
                    argument += line[at++];
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

SetupSwitches ReadSetupSwitches(const std::vector<std::wstring>& arguments)
{
    SetupSwitches switches;
    for (const std::wstring& argument : arguments) {
        const std::wstring name = SwitchName(argument);
        const size_t equals = argument.find(L'=');
        // A value makes a plain switch unknown: "/S=1" does not install silently.
        if (name == L"S" && equals == std::wstring::npos) {
            switches.silent = true;
        } else if (name == L"AGAIN" && equals == std::wstring::npos) {
            switches.again = true;
        } else if (name == L"?" && equals == std::wstring::npos) {
            // "/LOG" and "/LOG=" are both unknown, so a `logFile` that is set is never empty.
            switches.help = true;
        } else if (name == L"LOG" && equals != std::wstring::npos && equals + 1 < argument.size()) {
            // Cut from the argument itself, which keeps its letter case and any later "="; the
            // last /LOG wins.
            switches.logFile = argument.substr(equals + 1);
        } else {
            switches.unknown.push_back(argument);
        }
    }
    return switches;
}

const char kSetupSwitchesHelp[] =
    "setup.exe [/S] [/LOG=FILE] [/AGAIN] [/?]\n"
    "\n"
    "Installs the pack files.data that lies beside it into FIFA 2005.\n"
    "\n"
    "/S\tInstall with no window and no box. The exit status says how\n"
    "\tit went: 0 complete, 1 any failure.\n"
    "/LOG=FILE\tWrite the run down in FILE (UTF-8): the game folder, the\n"
    "\tpack and its SHA-256, each record, every box, the install's\n"
    "\tnumber and the result.\n"
    "/AGAIN\tWith /S: install the pack even when it is installed\n"
    "\talready (without it, /S refuses such a pack: status 1; the\n"
    "\twindow asks).\n"
    "/?\tShow this box and install nothing (with /S: show nothing).\n"
    "\n"
    "A switch may start with / or -, in any letter case.";
