#include "packfile/PackHash.h"

#include "os/Sha256.h"

std::string PackHash(const std::string& path) { return os::HexDigest(os::Sha256OfFile(path)); }

bool IsPackHash(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}
