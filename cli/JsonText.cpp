#include "cli/JsonText.h"

#include <cstdio>

#include "cli/Cli.h"
#include "os/CodePage.h"
#include "os/File.h"
#include "os/PathText.h"

namespace cli {
namespace {

std::string FromAnsi(const std::string& ansi)
{
    try {
        return os::AnsiToUtf8(ansi);
    } catch (const std::exception&) {
    }
    // Character by character, so that what the code page lacks costs only
    // its own bytes and the rest of the name stays readable.
    constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
    const int codePage = os::AnsiCodePage();
    std::string utf8;
    for (size_t i = 0; i < ansi.size();) {
        const size_t length =
            os::IsLeadByte(codePage, static_cast<unsigned char>(ansi[i])) && i + 1 < ansi.size() ? 2 : 1;
        try {
            utf8 += os::AnsiToUtf8(ansi.substr(i, length));
        } catch (const std::exception&) {
            utf8 += kReplacement;
        }
        i += length;
    }
    return utf8;
}

}  // namespace

std::string JsonName(const std::string& text)
{
    std::string utf8;
    for (const os::TextRun& run : os::TextRuns(text))
        utf8 += run.host ? run.text : FromAnsi(run.text);
    return utf8;
}

std::string JsonPath(const std::string& path) { return JsonName(os::PathInMessage(path)); }

void PrintJsonDocument(const nlohmann::json& document)
{
    // Every text has been through JsonName; the replacement only guards
    // against one that was missed, which would otherwise throw.
    Print("%s\n", document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

}  // namespace cli
