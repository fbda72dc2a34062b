#include "os/CodePage.h"

#include <cstdlib>
#include <cstring>

namespace os {

bool IsDoubleByteCodePage(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsLeadByte(int codePage, unsigned char byte)
{
    switch (codePage) {
    case 932:  // Shift-JIS
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:  // GBK
    case 949:  // Unified Hangul
    case 950:  // Big5
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

int DefaultCodePageForLocale()
{
    const char* locale = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (!locale)
        return 1252;
    struct Prefix { const char* language; int codePage; };
    // Wine's choice of ANSI code page by language (and for Chinese, region).
    static const Prefix table[] = {
        {"ja", 932}, {"zh_TW", 950}, {"zh_HK", 950}, {"zh", 936}, {"ko", 949},
        {"th", 874}, {"vi", 1258},
        {"cs", 1250}, {"hu", 1250}, {"pl", 1250}, {"ro", 1250}, {"sk", 1250}, {"sl", 1250},
        {"hr", 1250}, {"sq", 1250}, {"bs", 1250},
        {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251},
        {"kk", 1251},
        {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"he", 1255}, {"ar", 1256}, {"fa", 1256},
        {"ur", 1256}, {"et", 1257}, {"lt", 1257}, {"lv", 1257},
    };
    for (const Prefix& p : table) {
        const size_t n = std::strlen(p.language);
        if (std::strncmp(locale, p.language, n) == 0 && (locale[n] == 0 || locale[n] == '_' ||
                                                         locale[n] == '.' || locale[n] == '@'))
            return p.codePage;
    }
    return 1252;
}

}  // namespace os
