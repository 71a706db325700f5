/*
 * Keeps the play time and last start of each instance in memory and writes them to "playtime.json"
 * on request. open loads the records; started and add change them and set `changed_`, without
 * which save does nothing.
 */
#include "session/playtime.hpp"

#include "files/atomic_write.hpp"
#include "files/reading.hpp"

namespace orvane_core::playtime {

Tracker Tracker::open(const std::filesystem::path& data_directory) {
    Tracker tracker;
    tracker.file_ = data_directory / "playtime.json";
    orvane::with_context("Could not read playtime.json; it was left untouched", [&] {
        if (const auto text = store::read_if_exists(tracker.file_)) {
            tracker.entries_ = orvane::json::parse<std::map<std::string, Entry>>(*text);
        }
    });
    return tracker;
}

void Tracker::started(const orvane::Uuid& instance, orvane::SystemTime when) {
    // A time before 1970 is stored as 0, and last_played leaves such entries out.
    entries_[orvane::to_string(instance)].last_played =
        std::max<std::int64_t>(orvane::unix_millis(when), 0);
    changed_ = true;
}

void Tracker::add(const orvane::Uuid& instance, std::chrono::nanoseconds played) {
    if (played <= std::chrono::nanoseconds::zero()) return;
    const auto key = orvane::to_string(instance);
    auto& carried = carried_[key];
    carried += played;
    // Two calls of 1.7 s and 0.6 s: the first records 1 s and carries 0.7 s; the second reaches
    // 1.3 s, records 1 s and carries 0.3 s.
    const auto whole = std::chrono::floor<std::chrono::seconds>(carried);
    carried -= whole;
    if (whole.count() == 0) return;
    entries_[key].seconds += static_cast<std::uint64_t>(whole.count());
    changed_ = true;
}

const Entry* Tracker::find(const orvane::Uuid& instance) const {
    const auto found = entries_.find(orvane::to_string(instance));
    return found == entries_.end() ? nullptr : &found->second;
}

std::map<orvane::Uuid, std::int64_t> Tracker::last_played() const {
    std::map<orvane::Uuid, std::int64_t> result;
    for (const auto& [key, entry] : entries_) {
        if (const auto id = orvane::parse_uuid(key); id && entry.last_played > 0) {
            result.emplace(*id, entry.last_played);
        }
    }
    return result;
}

void Tracker::save() {
    if (!changed_) return;
    store::atomic_write(file_, orvane::json::pretty(entries_));
    // Cleared after the write, so a write that throws leaves the change pending for the next save.
    changed_ = false;
}

} // namespace orvane_core::playtime
