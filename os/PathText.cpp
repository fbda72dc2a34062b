#include "os/PathText.h"

#include <stdexcept>

#include "os/CodePage.h"

namespace os {
namespace {

constexpr char kRunStart = '\x01';
constexpr char kRunEnd = '\x02';
constexpr char kEscape = '\x03';

#ifdef _WIN32
constexpr bool kBackslashSeparates = true;
#else
constexpr bool kBackslashSeparates = false;
#endif

bool IsHostSeparator(char c) { return c == '/' || (kBackslashSeparates && c == '\\'); }
bool IsProgramSeparator(char c) { return c == '/' || c == '\\'; }

// The names a host path keeps unmarked: they are ASCII, so marking them
// would change nothing but whether a step out of the folder is allowed.
bool IsStepName(std::string_view name)
{
    if (name == "." || name == "..")
        return true;
    return kBackslashSeparates && !name.empty() && name.find_first_not_of(". ") == std::string_view::npos;
}

// What the system reads as a step out of a folder (or the folder itself).
bool ClimbsOrStays(std::string_view name)
{
    if (name == "." || name == "..")
        return true;
    // Windows drops a name's trailing dots and blanks.
    return kBackslashSeparates && !name.empty() && name.find_first_not_of(". ") == std::string_view::npos;
}

char Escaped(char c)
{
    switch (c) {
    case kRunStart: return 's';
    case kRunEnd: return 'e';
    case kEscape: return 'x';
    case '\\': return 'b';
    default: return 0;
    }
}

char Unescaped(char letter)
{
    switch (letter) {
    case 's': return kRunStart;
    case 'e': return kRunEnd;
    case 'x': return kEscape;
    case 'b': return '\\';
    default: return letter;
    }
}

// A lead byte of the ANSI code page with the trail byte after it is one
// character, which may end in a backslash (Shift-JIS 0x95 0x5C).
bool StartsDoubleByte(std::string_view text, size_t i)
{
    return i + 1 < text.size() && IsLeadByte(AnsiCodePage(), static_cast<unsigned char>(text[i])) &&
           static_cast<unsigned char>(text[i + 1]) >= 0x40;
}

}  // namespace

std::string HostText(std::string_view hostText)
{
    std::string run(1, kRunStart);
    for (const char c : hostText) {
        const char letter = Escaped(c);
        if (letter == 0 || (c == '\\' && kBackslashSeparates)) {
            run += c;
        } else {
            run += kEscape;
            run += letter;
        }
    }
    run += kRunEnd;
    return run;
}

std::string PathFromHost(std::string_view hostPath)
{
    std::string path;
    size_t start = 0;
    while (start <= hostPath.size()) {
        size_t end = start;
        while (end < hostPath.size() && !IsHostSeparator(hostPath[end]))
            ++end;
        const std::string_view name = hostPath.substr(start, end - start);
        if (!name.empty())
            path += IsStepName(name) ? std::string(name) : HostText(name);
        if (end < hostPath.size())
            path += hostPath[end];
        start = end + 1;
    }
    return path;
}

bool HoldsHostText(std::string_view text) { return text.find(kRunStart) != std::string_view::npos; }

std::vector<TextRun> TextRuns(std::string_view text)
{
    std::vector<TextRun> runs;
    TextRun* current = nullptr;
    auto into = [&](bool host) -> std::string& {
        if (!current || current->host != host) {
            runs.push_back({host, {}});
            current = &runs.back();
        }
        return current->text;
    };
    bool inRun = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kRunStart) {
            inRun = true;
            into(true);  // an empty run of host text is still one
        } else if (inRun && c == kRunEnd) {
            inRun = false;
        } else if (inRun && c == kEscape && i + 1 < text.size()) {
            into(true) += Unescaped(text[++i]);
        } else {
            into(inRun) += c;
        }
    }
    return runs;
}

std::string ShownText(std::string_view text)
{
    std::string shown;
    for (const TextRun& run : TextRuns(text)) {
        if (run.host) {
            shown += run.text;
            continue;
        }
        try {
            shown += AnsiToUtf8(run.text);
        } catch (const std::exception&) {
            shown += run.text;
        }
    }
    return shown;
}

std::vector<PathName> SplitProgramPath(std::string_view path,
                                       const std::function<std::string(const std::string&)>& fromAnsi)
{
    std::vector<PathName> names;
    PathName name;
    std::string ansi;  // the ANSI text of the name not yet converted
    bool inRun = false;
    auto endAnsi = [&] {
        if (!ansi.empty())
            name.text += fromAnsi(ansi);
        ansi.clear();
    };
    auto endName = [&](char separator) {
        endAnsi();
        if (name.asGiven && ClimbsOrStays(name.text))
            throw std::runtime_error("\"" + name.text + "\" is no name of a file here: it would leave its folder");
        for (const char c : name.text)
            if (IsHostSeparator(c))
                throw std::runtime_error("\"" + name.text + "\" is no name of a file: it holds a separator");
        name.separator = separator;
        names.push_back(std::move(name));
        name = PathName();
        // PathFromHost ends a run before each separator; a run that goes on
        // (HostText of a whole path) marks the next name too.
        name.asGiven = inRun;
    };
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (IsProgramSeparator(c)) {
            endName(c);
        } else if (c == kRunStart) {
            endAnsi();
            inRun = true;
            name.asGiven = true;
        } else if (inRun && c == kRunEnd) {
            inRun = false;
        } else if (inRun) {
            name.text += c == kEscape && i + 1 < path.size() ? Unescaped(path[++i]) : c;
        } else if (c == kRunEnd) {
            // a stray end of a run marks nothing
        } else if (StartsDoubleByte(path, i)) {
            ansi += c;
            ansi += path[++i];
        } else {
            ansi += c;
        }
    }
    endName(0);
    return names;
}

}  // namespace os
