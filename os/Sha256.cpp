/*
 * Hashes a file through one fixed buffer, so memory use does not grow with the file, and spells
 * digests as hex.
 */
#include "os/Sha256.h"

#include <algorithm>
#include <vector>

#include "os/File.h"

namespace os {

Sha256Digest Sha256OfFile(const std::string& path)
{
    const InputFile file(path);
    Sha256 hash(path);
    std::vector<uint8_t> buffer(1 << 20);
    for (uint64_t at = 0; at < file.Size();) {
        // Capped at what is left, since ReadAt throws on reaching the file's end early.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(buffer.size(), file.Size() - at));
        file.ReadAt(at, buffer.data(), count);
        hash.Add(buffer.data(), count);
        at += count;
    }
    return hash.Finish();
}

std::string HexDigest(const Sha256Digest& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        // High four bits first: 0xA7 becomes "a7", and 0x05 keeps its zero.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace os
