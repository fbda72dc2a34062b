// setup.exe's command line: split as Windows splits it, then read as its
// two switches in any spelling, everything else kept as unknown.
#include <gtest/gtest.h>

#include <cwchar>

#include "setup/SetupSwitches.h"

namespace {

using Args = std::vector<std::wstring>;

TEST(SetupSwitchesTest, CommandLineSplitsAsWindowsSplitsIt)
{
    struct Case {
        const wchar_t* line;
        Args arguments;
    };
    const Case cases[] = {
        {L"setup.exe", {}},
        {L"\"C:\\Program Files\\setup.exe\"", {}},
        {L"\"C:\\Program Files\\setup.exe\" /S", {L"/S"}},
        {L"C:\\a\\setup.exe  /S\t/LOG=x.log  ", {L"/S", L"/LOG=x.log"}},
        {L"setup.exe /LOG=\"C:\\My Logs\\run.log\"", {L"/LOG=C:\\My Logs\\run.log"}},
        {L"setup.exe \"/LOG=C:\\My Logs\\run.log\"", {L"/LOG=C:\\My Logs\\run.log"}},
        // Backslashes are themselves unless a quote follows them.
        {L"setup.exe /LOG=C:\\logs\\ /S", {L"/LOG=C:\\logs\\", L"/S"}},
        {L"setup.exe a\\\\\"b c\" d", {L"a\\b c", L"d"}},
        {L"setup.exe a\\\"b", {L"a\"b"}},
        {L"setup.exe \"a\"\"b\"", {L"a\"b"}},
        {L"setup.exe \"\"", {L""}},
        {L"setup.exe \"unclosed arg", {L"unclosed arg"}},
        {L"\"unclosed program name", {}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line [" << std::string(c.line, c.line + std::wcslen(c.line)) << "]");
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments);
    }
}

TEST(SetupSwitchesTest, SwitchesInAnySpelling)
{
    struct Case {
        Args arguments;
        bool silent;
        std::optional<std::wstring> log;
        Args unknown;
        bool help = false;
        bool again = false;
    };
    const Case cases[] = {
        {{}, false, std::nullopt, {}},
        {{L"/S"}, true, std::nullopt, {}},
        {{L"/s"}, true, std::nullopt, {}},
        {{L"-S"}, true, std::nullopt, {}},
        {{L"-s"}, true, std::nullopt, {}},
        {{L"/LOG=a.log"}, false, L"a.log", {}},
        {{L"/log=a.log", L"/s"}, true, L"a.log", {}},
        {{L"-Log=C:\\x=y.log"}, false, L"C:\\x=y.log", {}},
        // The last log named wins, as a repeated switch usually does.
        {{L"/LOG=a.log", L"/LOG=b.log"}, false, L"b.log", {}},
        {{L"/LOG="}, false, std::nullopt, {L"/LOG="}},
        {{L"/LOG"}, false, std::nullopt, {L"/LOG"}},
        {{L"/S=1"}, false, std::nullopt, {L"/S=1"}},
        {{L"/SILENT", L"/S"}, true, std::nullopt, {L"/SILENT"}},
        {{L"S", L"/", L"-"}, false, std::nullopt, {L"S", L"/", L"-"}},
        {{L"/Q", L"/LOG=l.txt"}, false, L"l.txt", {L"/Q"}},
        {{L"/?"}, false, std::nullopt, {}, true},
        {{L"-?", L"/s"}, true, std::nullopt, {}, true},
        {{L"/?=1", L"?"}, false, std::nullopt, {L"/?=1", L"?"}},
        {{L"/S", L"/again"}, true, std::nullopt, {}, false, true},
        {{L"-Again"}, false, std::nullopt, {}, false, true},
        {{L"/AGAIN=1", L"/AGAINST"}, false, std::nullopt, {L"/AGAIN=1", L"/AGAINST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arguments.size() << " arguments, first "
                                        << (c.arguments.empty() ? std::string("none")
                                                                : std::string(c.arguments[0].begin(),
                                                                              c.arguments[0].end())));
        const SetupSwitches switches = ReadSetupSwitches(c.arguments);
        EXPECT_EQ(switches.silent, c.silent);
        EXPECT_EQ(switches.logFile, c.log);
        EXPECT_EQ(switches.unknown, c.unknown);
        EXPECT_EQ(switches.help, c.help);
        EXPECT_EQ(switches.again, c.again);
    }
}

}  // namespace
