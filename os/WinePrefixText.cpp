// The two files that name Wine prefixes, read as far as the search needs.
//
// Steam's steamapps/libraryfolders.vdf (older Steam: numbered values):
//   "libraryfolders"
//   {
//       "0" { "path" "/home/player/.local/share/Steam" "apps" { "228980" "1" } }
//       "1" { "path" "/mnt/games/SteamLibrary" }
//   }
//
// A Lutris game, ~/.config/lutris/games/fifa-2005-1700000000.yml:
//   game:
//     exe: /home/player/Games/fifa-2005/drive_c/Games/FIFA 2005/fifa2005.exe
//     prefix: /home/player/Games/fifa-2005
//   name: FIFA 2005
//   runner: wine
#include <cctype>
#include <cstddef>

#include "os/WinePrefixes.h"

namespace os {
namespace {

// No file names more libraries than a handful; a longer list is not Steam's.
constexpr size_t kMaxLibraries = 64;

struct VdfToken {
    enum class Kind { Text, Open, Close } kind;
    std::string text;
};

// The next token from `pos`, or nothing at the text's end or at a quoted
// text that never ends.
std::optional<VdfToken> NextVdfToken(const std::string& text, size_t& pos)
{
    while (pos < text.size()) {
        const char c = text[pos];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++pos;
        } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
            const size_t end = text.find('\n', pos);
            pos = end == std::string::npos ? text.size() : end;
        } else {
            break;
        }
    }
    if (pos >= text.size())
        return std::nullopt;
    const char c = text[pos];
    if (c == '{' || c == '}') {
        ++pos;
        return VdfToken{c == '{' ? VdfToken::Kind::Open : VdfToken::Kind::Close, {}};
    }
    std::string out;
    if (c != '"') {
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])) && text[pos] != '{' &&
               text[pos] != '}' && text[pos] != '"')
            out += text[pos++];
        return VdfToken{VdfToken::Kind::Text, out};
    }
    ++pos;
    while (pos < text.size()) {
        const char d = text[pos++];
        if (d == '"')
            return VdfToken{VdfToken::Kind::Text, out};
        if (d == '\\' && pos < text.size()) {
            const char e = text[pos++];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += d;
        }
    }
    return std::nullopt;
}

bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool SameLetters(std::string text, const char* lower)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == lower;
}

std::string Trimmed(const std::string& text)
{
    const size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \t\r") + 1 - start);
}

// A YAML scalar as the line has it: quoted ('' for a quote; "" with
// backslash escapes) or plain up to a comment. Nothing for a quote that
// never closes.
std::optional<std::string> YamlScalar(const std::string& raw)
{
    const std::string text = Trimmed(raw);
    if (text.empty())
        return std::string();
    if (text[0] == '\'' || text[0] == '"') {
        const char quote = text[0];
        std::string out;
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i] == quote) {
                if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
                    out += '\'';
                    ++i;
                    continue;
                }
                return out;
            }
            if (quote == '"' && text[i] == '\\' && i + 1 < text.size()) {
                const char e = text[++i];
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                continue;
            }
            out += text[i];
        }
        return std::nullopt;
    }
    const size_t comment = text.find(" #");
    return Trimmed(comment == std::string::npos ? text : text.substr(0, comment));
}

}  // namespace

std::vector<std::string> SteamLibraryPaths(const std::string& vdfText)
{
    std::vector<std::string> paths;
    size_t pos = 0;
    int depth = 0;
    std::optional<std::string> key;  // a key that waits for its value
    while (paths.size() < kMaxLibraries) {
        const std::optional<VdfToken> token = NextVdfToken(vdfText, pos);
        if (!token)
            break;
        if (token->kind == VdfToken::Kind::Open) {
            ++depth;
            key.reset();
        } else if (token->kind == VdfToken::Kind::Close) {
            depth = depth > 0 ? depth - 1 : 0;
            key.reset();
        } else if (!key) {
            key = token->text;
        } else {
            // "path" in a library's section; a number straight under the top
            // section in the older form.
            if (!token->text.empty() && (SameLetters(*key, "path") || (depth == 1 && AllDigits(*key))))
                paths.push_back(token->text);
            key.reset();
        }
    }
    return paths;
}

std::optional<std::string> LutrisGamePrefix(const std::string& ymlText, const std::string& home)
{
    bool inGame = false;
    size_t start = 0;
    while (start < ymlText.size()) {
        size_t end = ymlText.find('\n', start);
        if (end == std::string::npos)
            end = ymlText.size();
        const std::string line = ymlText.substr(start, end - start);
        start = end + 1;
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == '#')
            continue;
        if (line[0] != ' ' && line[0] != '\t') {
            // A top-level key opens its section.
            inGame = text.rfind("game:", 0) == 0 && Trimmed(text.substr(5)).empty();
            continue;
        }
        if (!inGame || text.rfind("prefix:", 0) != 0)
            continue;
        std::optional<std::string> prefix = YamlScalar(text.substr(7));
        if (!prefix || prefix->empty() || *prefix == "~" || *prefix == "null")
            return std::nullopt;
        if (prefix->rfind("~/", 0) == 0)
            *prefix = home + prefix->substr(1);
        return prefix;
    }
    return std::nullopt;
}

}  // namespace os
