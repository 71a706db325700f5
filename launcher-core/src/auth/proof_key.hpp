#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvane_core::auth {

/// The P-256 key pair that binds the Xbox device token to this launcher. Every signed Xbox
/// request is signed with the same key as the device token it carries.
class ProofKey {
public:
    /// A new random key pair.
    ProofKey();
    ~ProofKey();
    ProofKey(ProofKey&&) noexcept;
    ProofKey& operator=(ProofKey&&) noexcept;

    /// The public key as the services take it:
    /// {"kty":"EC","crv":"P-256","alg":"ES256","use":"sig","x":X,"y":Y}, X and Y 32 bytes each.
    std::string proof_json() const;

    /// The `Signature` header of a POST to `path_and_query` with the given `Authorization`
    /// header value and body, made at `now` (already corrected by the server's clock offset).
    std::string sign(std::chrono::system_clock::time_point now, std::string_view path_and_query,
                     std::string_view authorization, std::string_view body) const;

    /// True when `signature` (a `Signature` header) is a valid signature of that request by
    /// the key whose `proof_json` is given; used by whoever must check one.
    static bool verify(std::string_view proof_json, std::string_view signature,
                       std::string_view path_and_query, std::string_view authorization,
                       std::string_view body);

private:
    struct Key;
    std::unique_ptr<Key> key_;
};

/// Windows file time of a Unix time: 100-nanosecond intervals since 1601-01-01.
std::uint64_t windows_time(std::chrono::system_clock::time_point now);

/// The bytes whose SHA-256 is signed: the policy version, the time, "POST", the path and
/// query, the authorization and at most 8192 bytes of the body, each followed by a zero byte.
std::string signed_bytes(std::uint64_t windows_time, std::string_view path_and_query,
                         std::string_view authorization, std::string_view body);

/// A PKCE pair: the verifier is 32 random bytes in unpadded base64url, the challenge the
/// unpadded base64url SHA-256 of the verifier's text.
struct Pkce {
    std::string verifier;
    std::string challenge;
};
Pkce make_pkce();
std::string pkce_challenge(std::string_view verifier);

/// Random bytes in unpadded base64url, for the sign-in state.
std::string random_token(std::size_t bytes = 32);

} // namespace orvane_core::auth
