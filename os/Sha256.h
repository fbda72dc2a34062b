#pragma once
// SHA-256 (FIPS 180-4), the hash download sites publish beside a file:
// from the system's own on Windows (CryptoAPI's PROV_RSA_AES provider, there
// since XP SP3), from nettle elsewhere. Neither is ours to get wrong; the
// tests hold both to the standard's vectors.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace os {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
public:
    // `subject` is what a failure names: the file being hashed. A system
    // without SHA-256 (XP before SP3) throws FileError here, naming it.
    explicit Sha256(const std::string& subject);
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Add(const uint8_t* bytes, size_t count);
    // The digest of everything added; the hash takes nothing after it.
    Sha256Digest Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string subject_;
};

// The digest of a whole file, read in large blocks.
Sha256Digest Sha256OfFile(const std::string& path);

// 64 lowercase hex digits, as sha256sum prints them.
std::string HexDigest(const Sha256Digest& digest);

}  // namespace os
