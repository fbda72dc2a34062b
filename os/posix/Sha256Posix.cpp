// SHA-256 from nettle (Debian's nettle-dev): a plain context of three calls,
// no allocation and nothing that can fail.
#include "os/Sha256.h"

#include <nettle/sha2.h>

namespace os {

struct Sha256::State {
    sha256_ctx context;
};

Sha256::Sha256(const std::string& subject) : state_(std::make_unique<State>()), subject_(subject)
{
    sha256_init(&state_->context);
}

Sha256::~Sha256() = default;

void Sha256::Add(const uint8_t* bytes, size_t count) { sha256_update(&state_->context, count, bytes); }

Sha256Digest Sha256::Finish()
{
    Sha256Digest digest;
    sha256_digest(&state_->context, digest.size(), digest.data());
    return digest;
}

}  // namespace os
