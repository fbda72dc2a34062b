#pragma once
// How the entries a user names on a command line are found. A NAME is ANSI
// text in which a slash stands for a backslash, since that is what a shell
// user types; it finds what a lookup finds, ignoring case. A NAME that names
// no entry and holds *, ? or [...] is a pattern over whole names (`*` also
// runs across backslashes, so "*.tvb" finds data\kits\x.tvb), ignoring case
// as a lookup does.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True when `name` holds a pattern character: *, ? or [.
bool IsNamePattern(std::string_view name);

// True when the whole of `name` (an entry's) matches `pattern`: `*` any run
// of characters, `?` any one, `[...]` one of a set (`[!...]` or `[^...]`
// none of it, `a-z` a range; a `]` right after the opening bracket is a
// member; a `[` without its `]` is itself). Letters fold as the system's
// name comparison folds them, a double-byte character counts as one, and a
// slash or a backslash in the pattern matches either.
bool NameMatchesPattern(std::string_view pattern, std::string_view name);

// `name` with each slash that is a character of its own (never a trail
// byte) made a backslash.
std::string SlashesAsBackslashes(std::string_view name);

// The entries that the NAMEs `given` choose, and the NAMEs that choose none.
struct ChosenEntries {
    std::vector<int32_t> indices;  // in the order given, each once
    std::vector<std::string> unmatched;
};

// `find(name)` is the archive's lookup (the first entry of that name, or
// -1) and `nameOf(i)` entry i's name, for `count` entries. Of two entries of
// one name a pattern chooses the first, as a lookup would.
template <typename Find, typename NameOf>
ChosenEntries ChooseEntries(const std::vector<std::string>& given, int32_t count, Find find, NameOf nameOf)
{
    ChosenEntries chosen;
    std::vector<bool> taken(static_cast<size_t>(count), false);
    const auto take = [&](int32_t index) {
        if (!taken[static_cast<size_t>(index)]) {
            taken[static_cast<size_t>(index)] = true;
            chosen.indices.push_back(index);
        }
    };
    for (const std::string& name : given) {
        const std::string backslashed = SlashesAsBackslashes(name);
        // A name stored with slashes, as other tools write them, is found
        // as typed.
        int32_t index = find(backslashed);
        if (index < 0 && backslashed != name)
            index = find(name);
        if (index >= 0) {
            take(index);
            continue;
        }
        bool any = false;
        if (IsNamePattern(name)) {
            for (int32_t i = 0; i < count; ++i) {
                const std::string& entryName = nameOf(i);
                if (NameMatchesPattern(name, entryName) && find(entryName) == i) {
                    take(i);
                    any = true;
                }
            }
        }
        if (!any)
            chosen.unmatched.push_back(name);
    }
    return chosen;
}
