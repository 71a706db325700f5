#include "support/minisign.hpp"

#include "support/base64.hpp"
#include "support/error.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvane::minisign {

namespace {

/// The text's lines, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string decoded(std::string_view line, std::size_t size, const char* what) {
    auto bytes = base64_decode(line);
    if (!bytes || bytes->size() != size) throw Error(std::string("Invalid minisign ") + what);
    return std::move(*bytes);
}

template <std::size_t N>
std::array<unsigned char, N> take(std::string_view bytes, std::size_t offset) {
    std::array<unsigned char, N> out{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
    return out;
}

std::string_view without_prefix(std::string_view line, std::string_view prefix, const char* what) {
    if (!line.starts_with(prefix)) throw Error(std::string("Invalid minisign ") + what);
    return line.substr(prefix.size());
}

std::string blake2b512(std::string_view data) {
    std::string hash(64, '\0');
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(hash.data()), &length,
                   EVP_blake2b512(), nullptr) != 1 ||
        length != hash.size()) {
        throw Error("Could not hash the signed data");
    }
    return hash;
}

bool ed25519(const PublicKey& key, std::string_view message,
             const std::array<unsigned char, 64>& signature) {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()),
        EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          EVP_MD_CTX_free);
    if (!pkey || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
        throw Error("Could not set up signature verification");
    }
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

} // namespace

PublicKey parse_public_key(std::string_view text) {
    const auto lines = lines_of(text);
    if (lines.empty() || lines.size() > 2) throw Error("Invalid minisign public key");
    const auto bytes = decoded(lines.back(), 42, "public key");
    if (bytes.substr(0, 2) != "Ed") throw Error("Unsupported minisign public key algorithm");
    return {take<8>(bytes, 2), take<32>(bytes, 10)};
}

Signature parse_signature(std::string_view text) {
    const auto lines = lines_of(text);
    if (lines.size() != 4) throw Error("Invalid minisign signature");
    (void)without_prefix(lines[0], "untrusted comment: ", "signature");
    const auto bytes = decoded(lines[1], 74, "signature");
    Signature signature{.algorithm = bytes.substr(0, 2),
                        .key_id = take<8>(bytes, 2),
                        .signature = take<64>(bytes, 10),
                        .trusted_comment =
                            std::string(without_prefix(lines[2], "trusted comment: ", "signature")),
                        .global_signature = {}};
    if (signature.algorithm != "Ed" && signature.algorithm != "ED") {
        throw Error("Unsupported minisign signature algorithm");
    }
    signature.global_signature = take<64>(decoded(lines[3], 64, "global signature"), 0);
    return signature;
}

void verify(const PublicKey& key, const Signature& signature, std::string_view data) {
    if (key.id != signature.key_id) {
        throw Error("The signature was made with another key");
    }
    const auto signed_data = signature.algorithm == "ED" ? blake2b512(data) : std::string(data);
    if (!ed25519(key, signed_data, signature.signature)) {
        throw Error("The signature does not match the data");
    }
    std::string global(signature.signature.begin(), signature.signature.end());
    global += signature.trusted_comment;
    if (!ed25519(key, global, signature.global_signature)) {
        throw Error("The trusted comment's signature does not match");
    }
}

} // namespace orvane::minisign
