#pragma once

#include "support/json.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace orvane_core::playtime {

/// What "playtime.json" records of one instance.
struct Entry {
    std::uint64_t seconds = 0;
    std::int64_t last_played = 0; // Unix milliseconds of the latest start
};
BOOST_DESCRIBE_STRUCT(Entry, (), (seconds, last_played))

/// The play-time records, keyed by instance id text. Not thread-safe: the process manager
/// keeps it behind its own lock.
class Tracker {
public:
    /// Reads "playtime.json" in `data_directory` (absent: no records). An unreadable file is
    /// left untouched and fails.
    static Tracker open(const std::filesystem::path& data_directory);

    void started(const orvane::Uuid& instance, orvane::SystemTime when);
    /// Adds whole seconds of play; fractions are carried to the next call.
    void add(const orvane::Uuid& instance, std::chrono::nanoseconds played);
    const Entry* find(const orvane::Uuid& instance) const;
    std::map<orvane::Uuid, std::int64_t> last_played() const;
    /// Writes "playtime.json" when something changed since the last save.
    void save();

private:
    std::filesystem::path file_;
    std::map<std::string, Entry> entries_;
    std::map<std::string, std::chrono::nanoseconds> carried_;
    bool changed_ = false;
};

} // namespace orvane_core::playtime
