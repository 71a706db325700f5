#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

enum class DigestKind { sha1, sha256, sha512 };

/// A hash fed piece by piece, for hashing while streaming.
class Hasher {
public:
    explicit Hasher(DigestKind kind);
    ~Hasher();
    Hasher(Hasher&&) noexcept;
    Hasher& operator=(Hasher&&) noexcept;

    void update(std::string_view bytes);
    /// The digest as lower-case hexadecimal; the hasher is spent afterwards.
    std::string hex();
    /// The raw digest bytes; the hasher is spent afterwards.
    std::string bytes();
    DigestKind kind() const { return kind_; }

private:
    struct Context;
    std::unique_ptr<Context> context_;
    DigestKind kind_;
};

/// A 64-bit SipHash-1-3 under an all-zero key, fed piece by piece; numbers go in little-endian.
/// Change stamps are made with it and only ever compared for equality.
class StampHasher {
public:
    StampHasher();
    ~StampHasher();
    StampHasher(const StampHasher&) = delete;
    StampHasher& operator=(const StampHasher&) = delete;

    void update(std::string_view bytes);
    void u64(std::uint64_t value);
    void u32(std::uint32_t value);
    void i64(std::int64_t value) { u64(static_cast<std::uint64_t>(value)); }
    /// The value; the hasher is spent afterwards.
    std::uint64_t finish();
    /// The value in lower-case hexadecimal without leading zeros.
    std::string hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

/// The digest a checksum names by its length: 40 hex characters SHA-1, 64 SHA-256,
/// 128 SHA-512; nothing for any other text or a non-hexadecimal character.
std::optional<DigestKind> digest_kind_of(std::string_view hex);

/// Lower-case hexadecimal digest of `bytes`.
std::string digest_hex(DigestKind kind, std::string_view bytes);

/// Lower-case hexadecimal digest of a file's content; throws the system error.
std::string digest_file(DigestKind kind, const std::filesystem::path& path);

/// Lower-case hexadecimal of raw bytes.
std::string to_hex(std::string_view bytes);

/// True when every character is an ASCII hexadecimal digit, in either case; true for "".
bool is_hex(std::string_view text) noexcept;

/// True when two hexadecimal texts are equal ignoring letter case.
bool same_hex(std::string_view a, std::string_view b) noexcept;

} // namespace orvane
