#include "packfile/PackIdentity.h"

#include "archive/BigReader.h"
#include "os/FileError.h"

namespace {

const char kIdentityMagic[] = "bigpatch pack 1";

// What an identity entry of any size may give: its fields are short (a
// few hundred lines of pictures at the most), so a larger entry is read no
// further.
constexpr size_t kLongestEntryRead = 64 * 1024;

// The length of the UTF-8 character starting at `at`, or 0 when the bytes
// there are none (a stray or overlong sequence, a surrogate, past U+10FFFF).
size_t Utf8CharLength(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string CleanIdentityText(const std::string& text, size_t limit)
{
    std::string clean;
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8CharLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        const unsigned char first = static_cast<unsigned char>(text[i]);
        const bool control = first < 0x20 || first == 0x7F ||
                             (length == 2 && first == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (!control) {
            if (clean.size() + length > limit)
                break;
            clean.append(text, i, length);
        }
        i += length;
    }
    return clean;
}

std::vector<uint8_t> PackIdentityBytes(const PackIdentity& identity)
{
    std::string text = std::string(kIdentityMagic) + "\n";
    const auto field = [&](const char* key, const std::string& value) {
        if (!value.empty())
            text += std::string(key) + " " + value + "\n";
    };
    field("name", identity.name);
    field("version", identity.version);
    field("author", identity.author);
    for (const std::string& picture : identity.pictures)
        field("picture", picture);
    return std::vector<uint8_t>(text.begin(), text.end());
}

PackIdentity ParsePackIdentity(const std::string& text)
{
    PackIdentity identity;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            if (line != kIdentityMagic)
                return {};
            first = false;
            continue;
        }
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::string key = line.substr(0, blank);
        const std::string value = CleanIdentityText(line.substr(blank + 1));
        if (key == "name")
            identity.name = value;
        else if (key == "version")
            identity.version = value;
        else if (key == "author")
            identity.author = value;
        else if (key == "picture" && !value.empty())
            identity.pictures.push_back(value);
    }
    return identity;
}

PackIdentity ReadPackIdentity(const BigReader& pack)
{
    const int32_t index = pack.FindEntry(kPackIdentityEntryName);
    if (index < 0)
        return {};
    try {
        const std::vector<uint8_t> bytes = pack.ReadStart(index, kLongestEntryRead);
        return ParsePackIdentity(std::string(bytes.begin(), bytes.end()));
    } catch (const FileError&) {
        return {};
    }
}

std::string DescribePackIdentity(const PackIdentity& identity, bool withAuthor)
{
    std::string text = identity.name;
    if (!identity.version.empty())
        text += (text.empty() ? "" : " ") + identity.version;
    if (withAuthor && !identity.author.empty())
        text += (text.empty() ? "by " : " by ") + identity.author;
    return text;
}
