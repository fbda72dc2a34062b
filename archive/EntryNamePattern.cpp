#include "archive/EntryNamePattern.h"

#include "os/CodePage.h"
#include "os/NameCompare.h"

namespace {

// One character of a name or a pattern: a byte, or a lead byte and its trail
// byte under a double-byte code page (so that a trail byte that happens to
// be '[' or '\' is never taken for one).
std::vector<std::string_view> Characters(std::string_view text)
{
    const int codePage = os::AnsiCodePage();
    std::vector<std::string_view> characters;
    characters.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const bool lead = os::IsLeadByte(codePage, static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        const size_t length = lead ? 2 : 1;
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

bool Is(std::string_view character, char c) { return character.size() == 1 && character[0] == c; }
bool IsSeparator(std::string_view character) { return Is(character, '\\') || Is(character, '/'); }

unsigned CodeOf(std::string_view character)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(character[i])); };
    return character.size() == 2 ? (byte(0) << 8) | byte(1) : byte(0);
}

// A pattern's character against a name's, as a lookup compares them.
bool SameCharacter(std::string_view ofPattern, std::string_view ofName)
{
    if (IsSeparator(ofPattern))
        return IsSeparator(ofName);
    return os::NamesEqualNoCase(ofPattern, ofName);
}

struct SetMember {
    std::string_view low, high;  // the same character for a single member
    bool range = false;
};

struct Token {
    enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
    std::string_view character;  // Literal
    bool negated = false;        // Set
    std::vector<SetMember> members;
};

// A range holds a character when the character, in any letter case the
// comparison folds, lies between its ends.
bool InRange(const SetMember& member, std::string_view character)
{
    const unsigned low = CodeOf(member.low), high = CodeOf(member.high);
    const auto inside = [&](unsigned code) { return code >= low && code <= high; };
    const std::string folded = os::NameFoldKey(character);  // upper case
    if (inside(CodeOf(character)) || inside(CodeOf(folded)))
        return true;
    return folded.size() == 1 && folded[0] >= 'A' && folded[0] <= 'Z' && inside(CodeOf(folded) + ('a' - 'A'));
}

bool Matches(const Token& token, std::string_view character)
{
    switch (token.kind) {
    case Token::Literal:
        return SameCharacter(token.character, character);
    case Token::AnyOne:
        return true;
    case Token::Set: {
        bool member = false;
        for (const SetMember& m : token.members)
            member = member || (m.range ? InRange(m, character) : SameCharacter(m.low, character));
        return member != token.negated;
    }
    case Token::AnyRun:
        break;
    }
    return false;
}

std::vector<Token> Tokens(std::string_view pattern)
{
    const std::vector<std::string_view> characters = Characters(pattern);
    std::vector<Token> tokens;
    for (size_t i = 0; i < characters.size(); ++i) {
        const std::string_view c = characters[i];
        Token token;
        if (Is(c, '*')) {
            if (!tokens.empty() && tokens.back().kind == Token::AnyRun)
                continue;
            token.kind = Token::AnyRun;
        } else if (Is(c, '?')) {
            token.kind = Token::AnyOne;
        } else if (Is(c, '[')) {
            size_t j = i + 1;
            Token set;
            set.kind = Token::Set;
            if (j < characters.size() && (Is(characters[j], '!') || Is(characters[j], '^'))) {
                set.negated = true;
                ++j;
            }
            bool closed = false;
            for (bool first = true; j < characters.size(); first = false) {
                if (Is(characters[j], ']') && !first) {
                    closed = true;
                    break;
                }
                if (j + 2 < characters.size() && Is(characters[j + 1], '-') && !Is(characters[j + 2], ']')) {
                    set.members.push_back({characters[j], characters[j + 2], true});
                    j += 3;
                } else {
                    set.members.push_back({characters[j], characters[j], false});
                    ++j;
                }
            }
            if (closed) {
                token = std::move(set);
                i = j;
            } else {
                token.character = c;  // a bracket that opens no set is itself
            }
        } else {
            token.character = c;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

}  // namespace

std::string SlashesAsBackslashes(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (std::string_view c : Characters(name))
        out += Is(c, '/') ? std::string_view("\\") : c;
    return out;
}

bool IsNamePattern(std::string_view name)
{
    for (std::string_view c : Characters(name))
        if (Is(c, '*') || Is(c, '?') || Is(c, '['))
            return true;
    return false;
}

bool NameMatchesPattern(std::string_view pattern, std::string_view name)
{
    const std::vector<Token> tokens = Tokens(pattern);
    const std::vector<std::string_view> characters = Characters(name);
    // Every token but `*` takes one character, so on a mismatch only the
    // last `*` need take one more: no deeper backtracking is ever needed.
    size_t t = 0, c = 0;
    size_t runToken = std::string_view::npos, runStart = 0;
    while (c < characters.size()) {
        if (t < tokens.size() && tokens[t].kind == Token::AnyRun) {
            runToken = t++;
            runStart = c;
        } else if (t < tokens.size() && Matches(tokens[t], characters[c])) {
            ++t;
            ++c;
        } else if (runToken != std::string_view::npos) {
            t = runToken + 1;
            c = ++runStart;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == Token::AnyRun)
        ++t;
    return t == tokens.size();
}
