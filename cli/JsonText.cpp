#include "cli/JsonText.h"

#include <cstdio>

#include "os/CodePage.h"

namespace cli {

std::string JsonName(const std::string& ansi)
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

void PrintJsonDocument(const nlohmann::json& document)
{
    // Every text has been through JsonName; the replacement only guards
    // against one that was missed, which would otherwise throw.
    std::printf("%s\n", document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

}  // namespace cli
