#include "support/digest.hpp"

#include "support/error.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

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
    if (!context_->md || EVP_DigestInit_ex(context_->md, algorithm(kind), nullptr) != 1)
        throw Error("Could not start a checksum");
}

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
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Hasher::hex() {
    return to_hex(bytes());
}

std::optional<DigestKind> digest_kind_of(std::string_view hex) {
    for (const char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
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
            if (errno == EINTR) continue;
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
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool same_hex(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace orvane
