#pragma once
// Release archives are signed with Ed25519; the signature is published beside
// the archive as its raw 64 bytes.
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace tarnvik::update {

inline constexpr std::size_t kSignatureSize = 64;

// Success only when `signature` is a valid Ed25519 signature of `data` under
// the PEM public key. The error says why not.
Result<void> verify_signature(std::string_view data, std::string_view signature, std::string_view public_key_pem);

}  // namespace tarnvik::update
