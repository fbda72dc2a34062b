// Reading a value from a Wine registry file (system.reg):
//
//   WINE REGISTRY Version 2
//   [Software\\EA SPORTS\\FIFA 2005] 1700000000
//   #time=1d9...
//   "Install Dir"="C:\\Games\\FIFA 2005"
//   "Other"=dword:00000001
//   "Bin"=hex:41,42,\ (continued on the next line)
//     43,00
//
// Key and value names compare without regard to case; strings are stored
// with C-like escapes and \x for UTF-16 code units beyond ASCII.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <sstream>
#include <vector>

#include "os/CodePage.h"
#include "os/Registry.h"
#include "os/Utf16.h"

namespace os {
namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Decodes an escaped quoted text starting after the opening quote; `pos`
// ends after the closing quote. UTF-16 code units are collected.
bool DecodeQuoted(const std::string& line, size_t& pos, std::u16string& out)
{
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out += static_cast<char16_t>(static_cast<unsigned char>(c));
            continue;
        }
        if (pos >= line.size())
            return false;
        const char e = line[pos++];
        switch (e) {
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case '0': out += u'\0'; break;
        case 'x': {
            unsigned value = 0;
            int digits = 0;
            while (digits < 4 && pos < line.size() && std::isxdigit(static_cast<unsigned char>(line[pos]))) {
                value = value * 16 + std::stoi(std::string(1, line[pos]), nullptr, 16);
                ++pos;
                ++digits;
            }
            out += static_cast<char16_t>(value);
            break;
        }
        default: out += static_cast<char16_t>(static_cast<unsigned char>(e)); break;
        }
    }
    return false;
}

// A value's data: UTF-16 units for the string types, bytes for the rest.
struct ValueData {
    bool isText = false;
    std::u16string units;
    std::vector<uint8_t> bytes;
};

ValueData TextData(std::u16string units)
{
    ValueData data;
    data.isText = true;
    data.units = std::move(units);
    return data;
}

ValueData ByteData(std::vector<uint8_t> bytes)
{
    ValueData data;
    data.bytes = std::move(bytes);
    return data;
}

std::vector<uint8_t> ParseHexList(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        std::string digits;
        for (char c : item)
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
        if (!digits.empty())
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16) & 0xFF));
    }
    return bytes;
}

bool IsStringType(unsigned type) { return type == 1 || type == 2 || type == 7; }

// The value's data, or nothing.
std::optional<ValueData> ParseData(const std::string& data)
{
    if (!data.empty() && data[0] == '"') {
        size_t pos = 1;
        std::u16string text;
        if (!DecodeQuoted(data, pos, text))
            return std::nullopt;
        text += u'\0';
        return TextData(std::move(text));
    }
    if (data.rfind("str(", 0) == 0) {  // str(2):"..." expandable, str(7):"..." multi
        const size_t quote = data.find('"');
        if (quote == std::string::npos)
            return std::nullopt;
        size_t pos = quote + 1;
        std::u16string text;
        if (!DecodeQuoted(data, pos, text))
            return std::nullopt;
        text += u'\0';
        return TextData(std::move(text));
    }
    if (data.rfind("dword:", 0) == 0) {
        const uint32_t v = static_cast<uint32_t>(std::stoul(data.substr(6), nullptr, 16));
        return ByteData({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    }
    if (data.rfind("hex", 0) == 0) {
        unsigned type = 3;  // binary
        size_t colon = data.find(':');
        if (colon == std::string::npos)
            return std::nullopt;
        if (data.size() > 3 && data[3] == '(')
            type = static_cast<unsigned>(std::stoul(data.substr(4), nullptr, 16));
        std::vector<uint8_t> raw = ParseHexList(data.substr(colon + 1));
        if (!IsStringType(type))
            return ByteData(std::move(raw));
        std::u16string text;
        for (size_t i = 0; i + 1 < raw.size(); i += 2)
            text += static_cast<char16_t>(raw[i] | (raw[i + 1] << 8));
        return TextData(std::move(text));
    }
    return std::nullopt;
}

// The text of data that fits the buffer, up to its first 0.
std::optional<std::string> TextOf(const ValueData& data, uint32_t bufferUnits)
{
    if (data.isText) {
        if (data.units.size() > bufferUnits)
            return std::nullopt;  // the query fails: too long for the buffer
        return Utf8FromUtf16(std::u16string_view(data.units).substr(0, data.units.find(u'\0')));
    }
    if (data.bytes.size() > bufferUnits)
        return std::nullopt;
    std::string ansi(data.bytes.begin(), data.bytes.end());
    ansi.resize(std::min(ansi.size(), ansi.find('\0')));
    try {
        return AnsiToUtf8(ansi);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A prefix made for 64-bit Windows says so in its first lines ("#arch=win64");
// one of a Wine too old to say is 64-bit when it has a Wow6432Node key.
bool IsSixtyFourBitPrefix(const std::string& fileText)
{
    const std::string head = Lower(fileText.substr(0, 4096));
    if (head.find("#arch=win64") != std::string::npos)
        return true;
    if (head.find("#arch=win32") != std::string::npos)
        return false;
    return Lower(fileText).find("[software\\\\wow6432node") != std::string::npos;
}

// Wine writes the printable ASCII of a key's name as it is: a file without
// the key's last name in it, in any letter case, does not hold the key. To
// look for it is much quicker than to read a prefix's registry line by line
// (a Steam library holds a prefix of a few MiB for every game run by Proton).
bool MayHoldKey(const std::string& fileText, const std::string& key)
{
    const std::string last = key.substr(key.find_last_of('\\') + 1);
    for (char c : last)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '[' || c == ']')
            return true;  // a name that may stand in the file escaped
    // Horspool's search, ASCII letters folded.
    const auto fold = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return static_cast<unsigned char>(u >= 'A' && u <= 'Z' ? u + 32 : u);
    };
    const size_t n = last.size();
    if (n == 0)
        return true;
    size_t skip[256];
    std::fill(std::begin(skip), std::end(skip), n);
    for (size_t i = 0; i + 1 < n; ++i)
        skip[fold(last[i])] = n - 1 - i;
    for (size_t pos = 0; pos + n <= fileText.size(); pos += skip[fold(fileText[pos + n - 1])]) {
        size_t i = n;
        while (i > 0 && fold(fileText[pos + i - 1]) == fold(last[i - 1]))
            --i;
        if (i == 0)
            return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> QueryWineRegistryText(const std::string& fileText, const std::string& key,
                                                 const std::string& value, uint32_t bufferUnits,
                                                 RegistryView view)
{
    if (!MayHoldKey(fileText, key))
        return std::nullopt;
    // A 64-bit prefix keeps the 32-bit programs' keys under Wow6432Node; the
    // 32-bit view reads only there, as the installer does.
    const bool sixtyFour = IsSixtyFourBitPrefix(fileText);
    const bool software = key.rfind("SOFTWARE\\", 0) == 0 || key.rfind("Software\\", 0) == 0;
    std::string wantedKey;
    if (view == RegistryView::Native64) {
        if (!sixtyFour)
            return std::nullopt;  // one view only: Program32 is all there is
        wantedKey = Lower(key);
    } else {
        wantedKey = Lower(sixtyFour && software ? "software\\wow6432node\\" + key.substr(9) : key);
    }
    const std::string wantedValue = Lower(value);

    {
        std::istringstream in(fileText);
        std::string line;
        bool inKey = false;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Continued lines (long hex data) end in a backslash.
            while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos) {
                std::string more;
                if (!std::getline(in, more))
                    break;
                line.pop_back();
                size_t start = more.find_first_not_of(" \t");
                line += start == std::string::npos ? "" : more.substr(start);
            }
            if (line.empty() || line[0] == ';' || line[0] == '#')
                continue;
            if (line[0] == '[') {
                size_t pos = 1;
                std::u16string name16;
                // Key names use the same escapes, without quotes; end at ']'.
                std::string name;
                for (; pos < line.size() && line[pos] != ']'; ++pos) {
                    if (line[pos] == '\\' && pos + 1 < line.size() && line[pos + 1] == '\\') {
                        name += '\\';
                        ++pos;
                    } else {
                        name += line[pos];
                    }
                }
                inKey = Lower(name) == wantedKey;
                continue;
            }
            if (!inKey || line[0] != '"')
                continue;
            size_t pos = 1;
            std::u16string name16;
            if (!DecodeQuoted(line, pos, name16) || pos >= line.size() || line[pos] != '=')
                continue;
            if (Lower(Utf8FromUtf16(name16)) != wantedValue)
                continue;
            std::optional<ValueData> data;
            try {
                data = ParseData(line.substr(pos + 1));
            } catch (const std::exception&) {
                return std::nullopt;
            }
            if (!data)
                return std::nullopt;
            return TextOf(*data, bufferUnits);
        }
    }
    return std::nullopt;
}

}  // namespace os
