/*
 * Computes OpenSSL checksums and 64-bit change stamps, and handles hexadecimal text. A hasher is
 * started by its constructor, takes its input through updates and is finished once. The one-shot
 * functions for memory and files drive the same class, the file one in chunks, so memory use does
 * not grow with the file. OpenSSL handles sit in nested context structs whose destructors free
 * them.
 */
#include "support/digest.hpp"

#include "support/error.hpp"
#include "support/text.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <unistd.h>

#include <algorithm>

namespace orvane {

struct Hasher::Context {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(md); }
};

namespace {

const EVP_MD* algorithm(DigestKind kind) {
    switch (kind) {
    case DigestKind::sha1: return EVP_sha1();
    case DigestKind::sha256: return EVP_sha256();
    case DigestKind::sha512: return EVP_sha512();
    }
    return EVP_sha256();
}

} // namespace

Hasher::Hasher(DigestKind kind) : context_(std::make_unique<Context>()), kind_(kind) {
    // A null md is caught before it reaches OpenSSL. On a throw the already built context_ still
    // frees its handle.
    if (!context_->md || EVP_DigestInit_ex(context_->md, algorithm(kind), nullptr) != 1)
        throw Error("Could not start a checksum");
}

// Defaulted here because unique_ptr can destroy Context only where it is a complete type.
Hasher::~Hasher() = default;
Hasher::Hasher(Hasher&&) noexcept = default;
Hasher& Hasher::operator=(Hasher&&) noexcept = default;

void Hasher::update(std::string_view bytes) {
    EVP_DigestUpdate(context_->md, bytes.data(), bytes.size());
}

std::string Hasher::bytes() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context_->md, digest, &length);
    // The length follows the algorithm: 20, 32 or 64 bytes. It is passed explicitly because a
    // digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Hasher::hex() {
    return to_hex(bytes());
}

bool is_hex(std::string_view text) noexcept {
    return std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

std::optional<DigestKind> digest_kind_of(std::string_view hex) {
    if (!is_hex(hex)) return std::nullopt;
    // Each digest byte takes two characters, so 20 bytes make 40. An empty text passes is_hex but
    // ends in the default case.
    switch (hex.size()) {
    case 40: return DigestKind::sha1;
    case 64: return DigestKind::sha256;
    case 128: return DigestKind::sha512;
    default: return std::nullopt;
    }
}

std::string digest_hex(DigestKind kind, std::string_view bytes) {
    Hasher hasher(kind);
    hasher.update(bytes);
    return hasher.hex();
}

std::string digest_file(DigestKind kind, const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw errno_error();
    Hasher hasher(kind);
    char buffer[1 << 16];
    for (;;) {
        const auto got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before any data arrived, so it is tried again.
            if (errno == EINTR) continue;
            // close may overwrite errno, so the reason is saved first.
            const int error = errno;
            ::close(fd);
            throw errno_error(error);
        }
        if (got == 0) break;
        hasher.update(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    ::close(fd);
    return hasher.hex();
}

std::string to_hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Unsigned, so that a byte such as 0xAB splits into 10 and 11, "ab", instead of giving a
    // negative index.
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Compares characters without checking that they are hexadecimal; two empty texts are equal.
bool same_hex(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

struct StampHasher::Context {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
    // Uses mac, which must stay declared before it; a failed fetch leaves both null for the
    // constructor to detect.
    EVP_MAC_CTX* context = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    ~Context() {
        EVP_MAC_CTX_free(context);
        EVP_MAC_free(mac);
    }
};

StampHasher::StampHasher() : context_(std::make_unique<Context>()) {
    static const unsigned char zero_key[16] = {};
    // The parameters hold pointers to these variables, so they must live until EVP_MAC_init
    // returns. Size 8 matches the buffer and length check in finish; other round counts would
    // change the stamps.
    unsigned int size = 8, compression_rounds = 1, finalisation_rounds = 3;
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_SIZE, &size),
        OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &compression_rounds),
        OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &finalisation_rounds),
        OSSL_PARAM_construct_end(),
    };
    if (!context_->context ||
        EVP_MAC_init(context_->context, zero_key, sizeof zero_key, parameters) != 1)
        throw Error("Could not start a change stamp");
}

StampHasher::~StampHasher() = default;

// Pieces are joined without separators: "ab" then "c" gives the same stamp as "abc".
void StampHasher::update(std::string_view bytes) {
    EVP_MAC_update(context_->context, reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
}

namespace {

/// The lowest `Size` bytes of `value`, little-endian.
template <std::size_t Size>
std::string little_endian(std::uint64_t value) {
    std::string bytes(Size, '\0');
    // Low byte first on any host: 0x01020304 as 4 bytes becomes 04 03 02 01.
    for (auto& byte : bytes) {
        byte = static_cast<char>(value & 0xff);
        value >>= 8;
    }
    return bytes;
}

} // namespace

void StampHasher::u64(std::uint64_t value) {
    update(little_endian<8>(value));
}

void StampHasher::u32(std::uint32_t value) {
    update(little_endian<4>(value));
}

std::uint64_t StampHasher::finish() {
    unsigned char out[8];
    std::size_t length = 0;
    if (EVP_MAC_final(context_->context, out, &length, sizeof out) != 1 || length != 8)
        throw Error("Could not finish a change stamp");
    std::uint64_t value = 0;
    // Reads the bytes as little-endian: out[7] is taken first and ends up highest, out[0] lowest.
    for (int i = 7; i >= 0; --i) value = (value << 8) | out[i];
    return value;
}

std::string StampHasher::hex() {
    // The text varies from 1 to 16 digits, since leading zeros are not written: 10 gives "a".
    return fmt::format("{:x}", finish());
}

} // namespace orvane
