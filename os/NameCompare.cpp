#include "os/NameCompare.h"

#include "os/CodePage.h"

namespace os {
namespace {

unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// Shift-JIS full-width Latin letters: lower a-z are 82 81..82 9A, upper A-Z
// are 82 60..82 79; the system's upper-case mapping folds them.
unsigned FoldDoubleByte(int codePage, unsigned lead, unsigned trail)
{
    if (codePage == 932 && lead == 0x82 && trail >= 0x81 && trail <= 0x9A)
        trail -= 0x21;
    return (lead << 8) | trail;
}

}  // namespace

bool NamesEqualNoCaseIn(int codePage, std::string_view a, std::string_view b)
{
    if (a.size() != b.size() && !IsDoubleByteCodePage(codePage))
        return false;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char ca = a[i], cb = b[j];
        const bool leadA = IsLeadByte(codePage, ca) && i + 1 < a.size();
        const bool leadB = IsLeadByte(codePage, cb) && j + 1 < b.size();
        if (leadA != leadB)
            return false;
        if (leadA) {
            if (FoldDoubleByte(codePage, ca, static_cast<unsigned char>(a[i + 1])) !=
                FoldDoubleByte(codePage, cb, static_cast<unsigned char>(b[j + 1])))
                return false;
            i += 2;
            j += 2;
        } else {
            if (AsciiUpper(ca) != AsciiUpper(cb))
                return false;
            ++i;
            ++j;
        }
    }
    return i == a.size() && j == b.size();
}

std::string NameFoldKeyIn(int codePage, std::string_view name)
{
    std::string key;
    key.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = name[i];
        if (IsLeadByte(codePage, c) && i + 1 < name.size()) {
            const unsigned folded = FoldDoubleByte(codePage, c, static_cast<unsigned char>(name[i + 1]));
            key += static_cast<char>(folded >> 8);
            key += static_cast<char>(folded & 0xFF);
            ++i;
        } else {
            key += static_cast<char>(AsciiUpper(c));
        }
    }
    return key;
}

std::string NameFoldKey(std::string_view name) { return NameFoldKeyIn(AnsiCodePage(), name); }

}  // namespace os
