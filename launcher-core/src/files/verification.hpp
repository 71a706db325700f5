#pragma once

// Checksum receipts: a file whose digest was confirmed is not hashed again while its
// fingerprint (size, modification time, device, inode and status-change time) is unchanged.
// Receipts live in "cache/verification-v1.json" of the data directory, shared by every
// operation of the process and by other processes on the same data directory.

#include "support/guarded.hpp"
#include "support/json.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane_core::verification {

using FileTime = std::chrono::sys_time<std::chrono::nanoseconds>;

/// The identity of one regular file at one moment. Equal fingerprints mean an unchanged file.
struct Fingerprint {
    std::uint64_t size = 0;
    FileTime modified{};
    /// Device, inode, status-change seconds and nanoseconds.
    std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t> identity{};

    /// The fingerprint of the file `path` names, links followed; "Expected a regular file"
    /// for anything else; the system error when it cannot be examined.
    static Fingerprint read(const std::filesystem::path& path);
    bool operator==(const Fingerprint&) const = default;
};

struct Receipt {
    std::string expected; // lower-case hexadecimal
    Fingerprint fingerprint;
    bool operator==(const Receipt&) const = default;
};
BOOST_DESCRIBE_STRUCT(Receipt, (), (expected, fingerprint))

/// Receipts by canonical absolute path, each path's in the order they were made.
using ReceiptMap = std::unordered_map<std::string, std::vector<Receipt>>;

class Verification;

/// The process's view of the receipt file: re-read only when the file's fingerprint changed.
class Cache {
public:
    struct Snapshot {
        std::filesystem::path path;
        std::optional<Fingerprint> fingerprint;
        std::shared_ptr<const ReceiptMap> receipts;
    };

    /// The receipt map of `file`, from the snapshot while the file is unchanged. Call with the
    /// snapshot locked.
    static std::shared_ptr<const ReceiptMap> latest(std::optional<Snapshot>& snapshot,
                                                    const std::filesystem::path& file);

    /// A verifier for one operation over the data directory's receipts. With `recheck` set,
    /// no stored receipt answers a check until this operation has confirmed the file itself.
    static std::shared_ptr<Verification> open(const std::shared_ptr<Cache>& cache,
                                              const std::filesystem::path& data_directory,
                                              bool recheck);

    orvane::Guarded<std::optional<Snapshot>> snapshot;
};

/// Checks of one operation; safe to use from several threads at once.
class Verification {
public:
    struct Entry {
        std::vector<Receipt> receipts;
        std::set<std::string> confirmed;
        bool changed = false;
    };

    Verification(std::filesystem::path file, std::shared_ptr<Cache> cache,
                 std::shared_ptr<const ReceiptMap> baseline, bool recheck);

    /// True when the file has the digest `expected` (40, 64 or 128 hex digits of either case)
    /// and, when given, that size. Fails with "Invalid artifact checksum" for another text and
    /// with the system error when the file cannot be examined (a missing one among them).
    bool check_sized(const std::filesystem::path& path, std::string_view expected,
                     std::optional<std::uint64_t> size);
    /// The SHA-512 of the file from a receipt read at open time, without hashing.
    std::optional<std::string> cached_sha512(const std::filesystem::path& path) const;
    /// Merges this operation's receipt changes into the file.
    void save();

    bool rechecks() const { return recheck_; }
    /// The entry of a canonical path, made from the baseline on first use.
    std::shared_ptr<orvane::Guarded<Entry>> entry(const std::string& canonical);
    /// Marks that an entry changed since the last save.
    void touch() { dirty_ = true; }

private:
    ReceiptMap merged(const ReceiptMap& current);

    std::filesystem::path file_;
    std::shared_ptr<Cache> cache_;
    std::shared_ptr<const ReceiptMap> baseline_;
    orvane::Guarded<std::unordered_map<std::string, std::shared_ptr<orvane::Guarded<Entry>>>>
        entries_;
    bool recheck_;
    std::atomic<bool> dirty_{false};
};

/// Receipts of freshly placed files, recorded by `verify` and published once at the end.
class InstalledReceipts {
public:
    InstalledReceipts() = default;
    InstalledReceipts(InstalledReceipts&& other) : placed_(std::move(*other.placed_.lock())) {}

    /// Hashes `source` and records a receipt for `installed` when it has `expected_sha512`;
    /// fails with "Installed content checksum mismatch: {}" (the installed path) otherwise.
    void verify(const std::filesystem::path& source, const std::filesystem::path& installed,
                std::string_view expected_sha512);

    /// Checks that a placed path may be recorded: (data directory, resolved path); throws if not.
    using PathCheck =
        std::function<void(const std::filesystem::path&, const std::filesystem::path&)>;

    /// Records the receipts in the receipt file. Paths are resolved against `base`; a path
    /// that fails `check`, cannot be examined or changed since `verify` is skipped. Failures
    /// are not reported.
    static void publish(InstalledReceipts receipts, const std::filesystem::path& base,
                        const std::filesystem::path& data_directory,
                        const std::shared_ptr<Cache>& cache, const PathCheck& check);

private:
    orvane::Guarded<std::vector<std::pair<std::filesystem::path, Receipt>>> placed_;
};

/// The receipt file's form: compact JSON, one member per path. Paths that are not UTF-8 and
/// receipts that cannot be written (a modification time before 1970) are left out.
std::string write_receipts(const ReceiptMap& receipts);
/// Reads the receipt file's form; anything malformed reads as no receipts.
ReceiptMap read_receipts(std::string_view text);

} // namespace orvane_core::verification

namespace orvane::json {

/// {"size", "modified": {"secs_since_epoch", "nanos_since_epoch"}, "identity": [4 numbers]}.
template <>
struct Codec<orvane_core::verification::Fingerprint> {
    static orvane_core::verification::Fingerprint read(const Value& value);
    /// Fails for a modification time before the Unix epoch.
    static Value write(const orvane_core::verification::Fingerprint& fingerprint);
};

} // namespace orvane::json
