#pragma once

// The path-safety rules, the platform record and the file fingerprint that Java and natives
// code use, in the form their own modules publish them.

#include "support/json.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane_core::store {

/// Writes `bytes` to `target` through a synced temporary file renamed over it (mode 0600).
void atomic_write(const std::filesystem::path& target, std::string_view bytes);
/// Joins a relative text from data to `base`, refusing anything that could leave it.
std::filesystem::path lexical_join(const std::filesystem::path& base, std::string_view relative);
/// Fails when `path` or any of its ancestors is a symbolic link.
void reject_symlinks(const std::filesystem::path& path);
/// `lexical_join`, then `reject_symlinks` on the result.
std::filesystem::path safe_join(const std::filesystem::path& base, std::string_view relative);

} // namespace orvane_core::store

namespace orvane_core::metadata {

/// The system against which version rules are evaluated.
struct Platform {
    std::string os;
    std::string arch;
    std::string version;

    /// This build's system and architecture, with an empty version.
    static Platform host();
    bool operator==(const Platform&) const = default;
};
BOOST_DESCRIBE_STRUCT(Platform, (), (os, arch, version))

} // namespace orvane_core::metadata

namespace orvane_core::verification {

/// The time since the Unix epoch, as fingerprints write it.
struct SystemTime {
    std::uint64_t secs_since_epoch = 0;
    std::uint32_t nanos_since_epoch = 0;
    bool operator==(const SystemTime&) const = default;
};
BOOST_DESCRIBE_STRUCT(SystemTime, (), (secs_since_epoch, nanos_since_epoch))

/// Device, inode, and the seconds and nanoseconds of the last status change.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changed_secs = 0;
    std::int64_t changed_nanos = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of one regular file at one moment.
struct Fingerprint {
    std::uint64_t size = 0;
    SystemTime modified;
    FileIdentity identity;

    /// The fingerprint of the file `path` names, links followed; fails with the system error,
    /// or "Expected a regular file".
    static Fingerprint read(const std::filesystem::path& path);
    bool operator==(const Fingerprint&) const = default;
};
BOOST_DESCRIBE_STRUCT(Fingerprint, (), (size, modified, identity))

} // namespace orvane_core::verification

namespace orvane::json {

/// Written as the array [device, inode, seconds, nanoseconds].
template <>
struct Codec<orvane_core::verification::FileIdentity> {
    static orvane_core::verification::FileIdentity read(const Value& value);
    static Value write(const orvane_core::verification::FileIdentity& identity);
};

} // namespace orvane::json
