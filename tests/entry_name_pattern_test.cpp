// Names and patterns given on a command line: what they match under single-
// and double-byte code pages, and which entries they choose.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "archive/EntryLookup.h"
#include "archive/EntryNamePattern.h"
#include "os/CodePage.h"
#include "os/NameCompare.h"

namespace {

class CodePageTest : public ::testing::Test {
protected:
    void TearDown() override { os::SetAnsiCodePage(1252); }
};

using EntryNamePatternTest = CodePageTest;

struct Match {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST_F(EntryNamePatternTest, PatternsUnderASingleByteCodePage)
{
    ASSERT_TRUE(os::SetAnsiCodePage(1252));
    const Match cases[] = {
        {"*.tvb", "data\\kits\\x.tvb", true},  // * runs across backslashes
        {"*.tvb", "x.tvb.bak", false},          // whole names only
        {"*.TVB", "x.tvb", true},
        {"*", "", true},
        {"?", "", false},
        {"?", "a", true},
        {"??", "a", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYYcd", false},
        {"a*b*c", "abcbc", true},
        {"*a*a*a*", "aaa", true},
        {"*a*a*a*", "aa", false},
        {"data/*", "data\\x", true},  // a slash matches a backslash
        {"data\\*", "data/x", true},  // and the other way round
        {"data?x", "data\\x", true},
        {"[abc]", "B", true},
        {"[abc]", "d", false},
        {"[!abc]", "d", true},
        {"[^abc]", "A", false},
        {"[a-c]x", "Bx", true},
        {"[A-C]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[0-9][0-9]", "07", true},
        {"[]]", "]", true},  // ] right after [ is a member
        {"[!]]", "]", false},
        {"[a-]", "-", true},  // - before ] is itself
        {"[", "[", true},     // no closing ]: a bracket
        {"x[ab", "x[ab", true},
        {"[*]", "*", true},  // a pattern character as a member is itself
        {"[*]", "a", false},
        {"[?]x", "?x", true},
        {"[/]", "\\", true},
        {"caf\xE9*", "CAF\xE9.txt", true},
        {"caf\xE9*", "caf\xC9.txt", false},  // only ASCII folds under 1252
        {"\x95\\*", "\x95\\x", true},         // 5C is a backslash here
        {"?.txt", "\x95\\.txt", false},
        {"", "", true},
        {"", "a", false},
    };
    for (const Match& c : cases)
        EXPECT_EQ(NameMatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST_F(EntryNamePatternTest, PatternsUnderADoubleByteCodePage)
{
    ASSERT_TRUE(os::SetAnsiCodePage(932));
    // 95 5C and 83 5C are characters whose trail byte is a backslash's; 82 81
    // and 82 60 are the full-width a and A, which fold together.
    const Match cases[] = {
        {"?.txt", "\x95\x5C.txt", true},  // one character
        {"??.txt", "\x95\x5C.txt", false},
        {"*\\*", "\x95\x5C.txt", false},  // no backslash in it at all
        {"*\\*", "a\\\x95\x5C.txt", true},
        {"\x95\x5C*", "\x95\x5C.txt", true},
        {"*\x5C.txt", "\x95\x5C.txt", false},  // the trail byte is no character of its own
        {"\x82\x60*", "\x82\x81x", true},
        {"[\x82\x60]", "\x82\x81", true},
        {"[\x82\x60-\x82\x79]", "\x82\x81", true},  // full-width A-Z holds full-width a
        {"[\x95\x5C]", "\x95\x5C", true},
        {"[\x95\x5C]", "\x95", false},
        {"[\x83\x5C]x", "\x83\x5Cx", true},  // ] and [ never taken from a trail byte
        {"*.tvb", "\x83\x5C\\x.tvb", true},
    };
    for (const Match& c : cases)
        EXPECT_EQ(NameMatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

// A plain pattern (none of * ? [) matches exactly what a lookup matches,
// with slashes taken as backslashes, under both kinds of code page.
TEST_F(EntryNamePatternTest, APlainNameMatchesWhatALookupMatches)
{
    const std::vector<std::string> alphabet = {"a", "A", "b", "\\", "/", ".", "\xE9", "\xC9", "\x82\x81",
                                               "\x82\x60", "\x82", "\x95\x5C", "z", "_"};
    for (int codePage : {1252, 932}) {
        ASSERT_TRUE(os::SetAnsiCodePage(codePage));
        std::mt19937 random(codePage);
        const auto name = [&] {
            std::string n;
            for (size_t k = 0, length = random() % 4; k < length; ++k)
                n += alphabet[random() % alphabet.size()];
            return n;
        };
        // A slash after a lead byte is that character's trail byte.
        const auto backslashed = [&](std::string n) {
            for (size_t i = 0; i < n.size(); ++i) {
                if (os::IsLeadByte(codePage, static_cast<unsigned char>(n[i])))
                    ++i;
                else if (n[i] == '/')
                    n[i] = '\\';
            }
            return n;
        };
        for (int round = 0; round < 4000; ++round) {
            const std::string a = name(), b = round % 3 == 0 ? a : name();
            ASSERT_FALSE(IsNamePattern(a));
            ASSERT_EQ(NameMatchesPattern(a, b), os::NamesEqualNoCase(backslashed(a), backslashed(b)))
                << "code page " << codePage << ": " << a << " / " << b;
        }
    }
}

// * and ? against the plainest reference there is, a regular expression,
// over random ASCII patterns and names.
TEST_F(EntryNamePatternTest, StarsAndQuestionMarksMatchAsARegularExpressionWould)
{
    ASSERT_TRUE(os::SetAnsiCodePage(1252));
    std::mt19937 random(7);
    const std::string patternAlphabet = "ab*?*.";
    const std::string nameAlphabet = "abAB.";
    for (int round = 0; round < 3000; ++round) {
        std::string pattern, name, expression;
        for (size_t k = 0, length = random() % 6; k < length; ++k) {
            const char c = patternAlphabet[random() % patternAlphabet.size()];
            pattern += c;
            expression += c == '*' ? ".*" : c == '?' ? "." : c == '.' ? "\\." : std::string(1, c);
        }
        for (size_t k = 0, length = random() % 7; k < length; ++k)
            name += nameAlphabet[random() % nameAlphabet.size()];
        const bool expected = std::regex_match(name, std::regex(expression, std::regex::icase));
        ASSERT_EQ(NameMatchesPattern(pattern, name), expected) << pattern << " / " << name;
    }
}

struct Named {
    std::string name;
};

ChosenEntries Choose(const std::vector<Named>& entries, const std::vector<std::string>& given)
{
    return ChooseEntries(
        given, static_cast<int32_t>(entries.size()),
        [&](const std::string& n) { return FindEntryNamed(entries, n); },
        [&](int32_t i) -> const std::string& { return entries[static_cast<size_t>(i)].name; });
}

TEST_F(EntryNamePatternTest, NamesChooseEntries)
{
    ASSERT_TRUE(os::SetAnsiCodePage(1252));
    const std::vector<Named> entries = {{"data\\kit.fsh"}, {"DATA\\KIT.FSH"}, {"data\\ball.tvb"},
                                        {"/test/hello.txt"}, {"x[1].txt"},    {"x1.txt"},
                                        {"a.tvb"},         {"\x95\\x"}};
    struct Case {
        std::vector<std::string> given;
        std::vector<int32_t> indices;
        std::vector<std::string> unmatched;
    };
    const Case cases[] = {
        {{"data/kit.fsh"}, {0}, {}},                       // a slash is a backslash; the first of a name
        {{"DATA\\Kit.fsh"}, {0}, {}},
        {{"/TEST/hello.txt"}, {3}, {}},                    // stored with slashes: found as typed
        {{"\\test\\hello.txt"}, {}, {"\\test\\hello.txt"}},  // but a backslash is no slash in a lookup
        {{"*.tvb"}, {2, 6}, {}},                           // directory order
        {{"*.FSH"}, {0}, {}},                              // of two entries of a name, the first
        {{"x[1].txt"}, {4}, {}},                           // its own name first
        {{"x[0-9].txt"}, {5}, {}},
        {{"*\\test\\*"}, {3}, {}},                         // a pattern's backslash matches a slash
        {{"\x95/x"}, {7}, {}},                            // under 1252 a slash after any byte is one
        {{"a.tvb", "*.tvb", "a.tvb"}, {6, 2}, {}},         // each once, in the order first chosen
        {{"nothing", "*.tvb", "*.none"}, {2, 6}, {"nothing", "*.none"}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        const ChosenEntries chosen = Choose(entries, c.given);
        EXPECT_EQ(chosen.indices, c.indices) << ::testing::PrintToString(c.given);
        EXPECT_EQ(chosen.unmatched, c.unmatched) << ::testing::PrintToString(c.given);
    }
    // Under 932 95 2F is one character: its slash stands for nothing.
    ASSERT_TRUE(os::SetAnsiCodePage(932));
    EXPECT_EQ(Choose(entries, {"\x95/x"}).unmatched, std::vector<std::string>{"\x95/x"});
    EXPECT_EQ(Choose(entries, {"\x95\\x"}).indices, std::vector<int32_t>{7});
}

}  // namespace
