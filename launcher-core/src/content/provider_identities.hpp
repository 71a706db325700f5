#pragma once

// Which Modrinth version a content file is, by its SHA-512, remembered in
// "cache/modrinth-identities.json": a found version for 30 days, the answer that Modrinth knows
// none for an hour. Two callers never ask Modrinth about the same hash at the same time.

#include "content/verified_content.hpp"
#include "files/verification.hpp"
#include "model/instance.hpp"
#include "providers/modrinth.hpp"
#include "providers/modrinth_records.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane_core::provider_identities {

/// One answer of Modrinth about a hash.
struct Entry {
    /// When Modrinth was asked, in Unix seconds.
    std::uint64_t checked = 0;
    /// None when Modrinth knows no version for the hash.
    std::optional<modrinth::Version> version;
};
BOOST_DESCRIBE_STRUCT(Entry, (), (checked, version))

/// How long an answer is trusted.
inline constexpr std::uint64_t found_lifetime = 30 * 24 * 3600;
inline constexpr std::uint64_t unknown_lifetime = 3600;
inline constexpr std::size_t max_hashes = 10'000;
inline constexpr std::size_t hashes_per_request = 100;

/// True when the entry may answer at `now` (Unix seconds); never for one from the future.
bool fresh(const Entry& entry, std::uint64_t now);

/// Hash to version, for the hashes that were found.
using Versions = std::map<std::string, modrinth::Version>;
/// Asks the catalogue about at most 100 hashes.
using Fetch = std::function<Versions(const std::vector<std::string>& hashes)>;
using Clock = std::function<std::chrono::system_clock::time_point()>;

class Cache {
public:
    explicit Cache(Clock clock = std::chrono::system_clock::now) : clock_(std::move(clock)) {}

    /// The versions of the hashes (at most 10,000, each 128 hexadecimal digits: else "Invalid
    /// content hashes") that Modrinth knows, asking it only about hashes without a fresh answer,
    /// 100 at a time in byte order. The file is read on first use and written once after any
    /// new answers, also when a later request failed.
    Versions lookup(const std::filesystem::path& root, const modrinth::Modrinth& client,
                    const std::vector<std::string>& hashes);
    /// `lookup` with another way of asking.
    Versions lookup_with(const std::filesystem::path& root, const std::vector<std::string>& hashes,
                         const Fetch& fetch);

private:
    struct State {
        std::optional<std::map<std::string, Entry>> entries;
        std::set<std::string> in_flight;
    };
    /// One lookup's hashes still to answer, its answer so far, and whether it learnt anything.
    struct Request {
        std::set<std::string> pending;
        Versions found;
        bool changed = false;
    };

    std::uint64_t now() const;
    /// Answers the request from the entries, fetching what is missing or stale, until nothing
    /// is pending or a fetch fails.
    void resolve(const std::filesystem::path& file, Request& request, const Fetch& fetch);
    /// Fetches `batch` without the state mutex, marked in flight meanwhile; every waiter is
    /// woken when it ends, whether or not it succeeded.
    Versions fetch_claimed(std::unique_lock<std::mutex>& state,
                           const std::vector<std::string>& batch, const Fetch& fetch);
    void write(const std::filesystem::path& file);

    Clock clock_;
    std::mutex state_mutex_;
    State state_;
    std::condition_variable fetched_;
    std::mutex write_mutex_;
};

/// The path of the cache file under the data directory.
std::filesystem::path cache_file(const std::filesystem::path& root);

} // namespace orvane_core::provider_identities

namespace orvane_core::modrinth {

/// Maps a file to its SHA-512.
using Digest = std::function<std::string(const std::filesystem::path&)>;
/// Maps SHA-512 hashes to the versions found for them.
using Lookup = std::function<provider_identities::Versions(const std::vector<std::string>&)>;

/// The Modrinth versions of the instance's mods: the recorded ones of Modrinth-managed mods,
/// then those found by hash for CurseForge-managed mods and for ".jar" files the launcher did not
/// install.
std::vector<Version> identify_with_records(const model::Instance& instance,
                                           const std::filesystem::path& root,
                                           std::vector<InstalledMod> records,
                                           verification::Verification& verification,
                                           const Digest& digest, const Lookup& lookup);

} // namespace orvane_core::modrinth

namespace orvane::json {

template <>
struct Rules<orvane_core::provider_identities::Entry> : RecordRules {};

} // namespace orvane::json
