// SHA-256 from CryptoAPI (advapi32, delay-loaded as every system DLL past
// kernel32): CALG_SHA_256 in the PROV_RSA_AES provider, which XP has from
// Service Pack 3. BCrypt would need Vista.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>

// The headers give it only to programs for XP SP3 and later; the call
// itself fails in words on an older system (see the constructor).
#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)  // ALG_SID_SHA_256
#endif

#include "os/FileError.h"
#include "os/Sha256.h"

namespace os {
namespace {

std::string Unhashable(const char* step)
{
    char text[160];
    std::snprintf(text, sizeof text, "cannot be hashed: the system's SHA-256 failed (%s, error %lu)", step,
                  static_cast<unsigned long>(GetLastError()));
    return text;
}

}  // namespace

struct Sha256::State {
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    ~State()
    {
        if (hash)
            CryptDestroyHash(hash);
        if (provider)
            CryptReleaseContext(provider, 0);
    }
};

Sha256::Sha256(const std::string& subject) : state_(std::make_unique<State>()), subject_(subject)
{
    // No keys are used: a verify-only context touches no key container.
    if (!CryptAcquireContextW(&state_->provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        throw FileError(subject_, "cannot be hashed: this Windows offers no SHA-256 (Windows XP needs Service Pack 3)");
    if (!CryptCreateHash(state_->provider, CALG_SHA_256, 0, 0, &state_->hash))
        throw FileError(subject_, Unhashable("CryptCreateHash"));
}

Sha256::~Sha256() = default;

void Sha256::Add(const uint8_t* bytes, size_t count)
{
    // CryptHashData takes a DWORD count: a larger buffer goes in parts.
    while (count > 0) {
        const DWORD part = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        if (!CryptHashData(state_->hash, bytes, part, 0))
            throw FileError(subject_, Unhashable("CryptHashData"));
        bytes += part;
        count -= part;
    }
}

Sha256Digest Sha256::Finish()
{
    Sha256Digest digest;
    DWORD size = static_cast<DWORD>(digest.size());
    if (!CryptGetHashParam(state_->hash, HP_HASHVAL, digest.data(), &size, 0) || size != digest.size())
        throw FileError(subject_, Unhashable("CryptGetHashParam"));
    return digest;
}

}  // namespace os
