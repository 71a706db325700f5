/*
 * Creates the P-256 key of a device identity, signs requests with it and checks such signatures,
 * and makes the random values of a sign-in. `sign` and `verify` both hash the layout of
 * `signed_bytes` through `request_digest`, so a change to that layout changes both at once. The
 * signature header carries its own time, from which `verify` rebuilds the digest. OpenSSL objects
 * are released by hand in most functions here, while the key itself is owned by a `KeyHandle`.
 */
#include "auth/proof_key.hpp"

#include "support/base64.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

namespace orvane_core::auth {

using orvane::Error;

namespace {

constexpr std::size_t coordinate_size = 32;
constexpr std::size_t signed_body_limit = 8192;
// 134774 days of 86400 seconds; added to Unix seconds, it makes them count from 1601.
constexpr std::uint64_t seconds_from_1601_to_1970 = 11644473600;
// These bytes begin with zeros and have no terminator, so each use passes the length 4 explicitly.
constexpr char policy_version[] = {0, 0, 0, 1};

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, KeyFree>;

// Fills the string from its last byte backwards with the low eight bits of what is left: 258 gives
// six zero bytes, then 1 and 2.
std::string big_endian(std::uint64_t value) {
    std::string out(8, '\0');
    for (int i = 7; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return out;
}

/// A big number as exactly `size` big-endian bytes, left-padded with zeros.
std::string fixed_bytes(const BIGNUM* number, std::size_t size) {
    std::string out(size, '\0');
    // This fails when the number needs more than `size` bytes, so an oversized value is an error
    // and is not cut.
    if (BN_bn2binpad(number, reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(size)) <
        0)
        throw Error("Could not encode the sign-in key");
    return out;
}

// The coordinate is padded to 32 bytes before encoding, so the text has 43 characters even when
// the number starts with zero bytes.
std::string coordinate(const EVP_PKEY* key, const char* name) {
    // A null pointer makes OpenSSL allocate the number, which this function then has to free.
    BIGNUM* number = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &number) != 1)
        throw Error("Could not read the sign-in key");
    auto bytes = fixed_bytes(number, coordinate_size);
    BN_free(number);
    return orvane::base64_encode(bytes, orvane::Base64::url, false);
}

std::string request_digest(std::uint64_t time, std::string_view path,
                           std::string_view authorization, std::string_view body) {
    orvane::Hasher hasher(orvane::DigestKind::sha256);
    hasher.update(signed_bytes(time, path, authorization, body));
    return hasher.bytes();
}

/// A public key from the x and y members of a proof key document.
KeyHandle public_key(std::string_view proof_json) {
    const auto proof = orvane::json::parse_value(proof_json);
    const auto* x = proof.is_object() ? proof.get_object().if_contains("x") : nullptr;
    const auto* y = proof.is_object() ? proof.get_object().if_contains("y") : nullptr;
    // An unusable document gives an empty handle, which `verify` answers with false.
    if (!x || !y || !x->is_string() || !y->is_string()) return nullptr;
    const auto x_bytes = orvane::base64_decode(x->get_string());
    const auto y_bytes = orvane::base64_decode(y->get_string());
    if (!x_bytes || !y_bytes || x_bytes->size() != coordinate_size ||
        y_bytes->size() != coordinate_size)
        return nullptr;
    // The uncompressed form of a point: the byte 4, then x, then y, 65 bytes in all.
    std::string point = "\x04" + *x_bytes + *y_bytes;
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    // The builder keeps a pointer to `point` until `OSSL_PARAM_BLD_to_param` copies the bytes, so
    // the string must live past that call.
    OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    if (context && EVP_PKEY_fromdata_init(context) == 1)
        EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    return KeyHandle(key);
}

} // namespace

struct ProofKey::Key {
    KeyHandle key;
};

ProofKey::ProofKey() : key_(std::make_unique<Key>()) {
    key_->key.reset(EVP_EC_gen("P-256"));
    if (!key_->key) throw Error("Could not create the sign-in key");
}

// The destructor and the moves are defaulted here because `Key` is incomplete in the header. A
// moved-from `ProofKey` holds no key and must not be asked to sign.
ProofKey::~ProofKey() = default;
ProofKey::ProofKey(ProofKey&&) noexcept = default;
ProofKey& ProofKey::operator=(ProofKey&&) noexcept = default;

std::string ProofKey::proof_json() const {
    return R"({"kty":"EC","crv":"P-256","alg":"ES256","use":"sig","x":")" +
           coordinate(key_->key.get(), OSSL_PKEY_PARAM_EC_PUB_X) + R"(","y":")" +
           coordinate(key_->key.get(), OSSL_PKEY_PARAM_EC_PUB_Y) + R"("})";
}

// Hashes the request, signs the digest and packs 4 bytes of policy version, 8 of time, 32 of r and
// 32 of s: 76 bytes before base64. The same `time` goes into the digest and the header, or the
// signature could not be checked.
std::string ProofKey::sign(std::chrono::system_clock::time_point now, std::string_view path,
                           std::string_view authorization, std::string_view body) const {
    const auto time = windows_time(now);
    const auto digest = request_digest(time, path, authorization, body);

    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key_->key.get(), nullptr);
    std::size_t length = 0;
    std::string der;
    // With a null output, `EVP_PKEY_sign` reports the largest size that the signature can take.
    if (!context || EVP_PKEY_sign_init(context) != 1 ||
        EVP_PKEY_sign(context, nullptr, &length,
                      reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) != 1) {
        EVP_PKEY_CTX_free(context);
        throw Error("Could not sign the sign-in request");
    }
    der.resize(length);
    // This call sets `length` to the bytes really written, which can be fewer than `der` holds, so
    // the decoding below goes by `length`.
    const bool signed_ok =
        EVP_PKEY_sign(context, reinterpret_cast<unsigned char*>(der.data()), &length,
                      reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) == 1;
    EVP_PKEY_CTX_free(context);
    if (!signed_ok) throw Error("Could not sign the sign-in request");

    // The header carries r and s as fixed-size numbers, not the DER form OpenSSL produces.
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length));
    if (!signature) throw Error("Could not sign the sign-in request");
    // Both numbers belong to `signature`, so they are copied out before it is freed.
    const auto r = fixed_bytes(ECDSA_SIG_get0_r(signature), coordinate_size);
    const auto s = fixed_bytes(ECDSA_SIG_get0_s(signature), coordinate_size);
    ECDSA_SIG_free(signature);
    return orvane::base64_encode(std::string(policy_version, 4) + big_endian(time) + r + s);
}

// Rebuilds the digest from the header's time and the given request, then checks r and s against
// it. A header of the wrong size or policy version gives false, not an exception.
bool ProofKey::verify(std::string_view proof_json, std::string_view header, std::string_view path,
                      std::string_view authorization, std::string_view body) {
    KeyHandle key;
    try {
        key = public_key(proof_json);
    } catch (const Error&) {
        return false;
    }
    const auto raw = orvane::base64_decode(header);
    if (!key || !raw || raw->size() != 4 + 8 + 2 * coordinate_size ||
        raw->compare(0, 4, policy_version, 4) != 0)
        return false;
    std::uint64_t time = 0;
    // The cast to `unsigned char` prevents sign extension: where `char` is signed, a byte of 0xFF
    // would become -1 and set all the higher bits.
    for (std::size_t i = 4; i < 12; ++i) time = time << 8 | static_cast<unsigned char>((*raw)[i]);
    const auto digest = request_digest(time, path, authorization, body);

    ECDSA_SIG* signature = ECDSA_SIG_new();
    // `signature` takes ownership of both numbers, so freeing it frees them too. After 4 + 8 bytes
    // r starts at 12, and s follows at 12 + 32 = 44.
    ECDSA_SIG_set0(
        signature, BN_bin2bn(reinterpret_cast<const unsigned char*>(raw->data() + 12), 32, nullptr),
        BN_bin2bn(reinterpret_cast<const unsigned char*>(raw->data() + 44), 32, nullptr));
    unsigned char* der = nullptr;
    // OpenSSL verifies the DER form, so the packing of `sign` is undone here. A null `der` makes
    // OpenSSL allocate the buffer, released below with `OPENSSL_free`.
    const int der_length = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key.get(), nullptr);
    const bool valid =
        der_length > 0 && context && EVP_PKEY_verify_init(context) == 1 &&
        EVP_PKEY_verify(context, der, static_cast<std::size_t>(der_length),
                        reinterpret_cast<const unsigned char*>(digest.data()), digest.size()) == 1;
    EVP_PKEY_CTX_free(context);
    OPENSSL_free(der);
    return valid;
}

// Whole seconds and the rest are scaled apart, because a present-day time in nanoseconds since
// 1601 does not fit a signed 64-bit count. 1.5 seconds after the Unix epoch gives 11644473601 *
// 10000000 + 5000000 = 116444736015000000.
std::uint64_t windows_time(std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
    const auto rest =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch() - seconds);
    return (static_cast<std::uint64_t>(seconds.count()) + seconds_from_1601_to_1970) * 10'000'000 +
           static_cast<std::uint64_t>(rest.count() / 100);
}

// For the path "/authorize", an empty authorization and a 100-byte body this is 5 + 9 + 5 + 11 + 1
// + 101 = 132 bytes. An empty field still adds its zero byte.
std::string signed_bytes(std::uint64_t time, std::string_view path, std::string_view authorization,
                         std::string_view body) {
    std::string out;
    const auto field = [&](std::string_view bytes) {
        out += bytes;
        out += '\0';
    };
    field(std::string_view(policy_version, 4));
    field(big_endian(time));
    field("POST");
    field(path);
    field(authorization);
    // A body of 10000 bytes adds its first 8192; a shorter one goes in whole.
    field(body.substr(0, signed_body_limit));
    return out;
}

Pkce make_pkce() {
    auto verifier = random_token(32);
    auto challenge = pkce_challenge(verifier);
    return {std::move(verifier), std::move(challenge)};
}

// Hashes the verifier's text, not the random bytes behind it, because the server receives that
// text and hashes it to compare.
std::string pkce_challenge(std::string_view verifier) {
    orvane::Hasher hasher(orvane::DigestKind::sha256);
    hasher.update(verifier);
    return orvane::base64_encode(hasher.bytes(), orvane::Base64::url, false);
}

std::string random_token(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw Error("Could not generate a random sign-in value");
    // 32 random bytes become 43 characters, the shortest verifier that PKCE allows.
    return orvane::base64_encode(raw, orvane::Base64::url, false);
}

} // namespace orvane_core::auth
