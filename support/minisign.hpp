#pragma once

// Minisign signatures: a public key file, a signature file with its trusted comment, and
// their verification with Ed25519, over the data itself (the legacy "Ed" form) or over its
// BLAKE2b-512 hash (the prehashed "ED" form). The trusted comment is covered by the global
// signature.

#include <array>
#include <string>
#include <string_view>

namespace orvane::minisign {

struct PublicKey {
    std::array<unsigned char, 8> id{};
    std::array<unsigned char, 32> key{};
};

struct Signature {
    /// "Ed" for a signature over the data, "ED" for one over its BLAKE2b-512 hash.
    std::string algorithm;
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> signature{};
    /// The text after "trusted comment: ".
    std::string trusted_comment;
    std::array<unsigned char, 64> global_signature{};
};

/// Reads the text of a public key file (an untrusted comment line, then the key in base64),
/// or the base64 key line alone.
PublicKey parse_public_key(std::string_view text);
/// Reads the text of a signature file.
Signature parse_signature(std::string_view text);

/// Checks `data` and the trusted comment against `key`; throws the reason it does not verify.
void verify(const PublicKey& key, const Signature& signature, std::string_view data);

} // namespace orvane::minisign
