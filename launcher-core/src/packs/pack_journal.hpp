#pragma once

// The journal of a resumable modpack install: one folder "pack-installs/{id}" in the data
// directory holding the request that started it ("request.json"), the last progress checkpoint
// ("progress.json"), the staging folder of a pack update ("staging.json"), the record about to
// be committed ("profile.json") and a pack update's swap ("swap.json"). It lists the pending
// installs and, at start-up, settles what an interrupted run left behind.

#include "instances/store.hpp"
#include "packs/pack_install.hpp"
#include "support/json.hpp"
#include "support/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane_core::pack_journal {

inline constexpr std::string_view journals_folder = "pack-installs";
inline constexpr std::string_view request_name = "request.json";
inline constexpr std::string_view progress_name = "progress.json";
inline constexpr std::string_view staging_name = "staging.json";
inline constexpr std::string_view profile_name = "profile.json";
inline constexpr std::string_view swap_name = "swap.json";

/// Marks a request that replaces the pack of an existing instance; written {}.
struct Update {
    bool operator==(const Update&) const = default;
};

struct Request {
    orvane::Uuid id;
    std::optional<Update> update;
    std::string title;
    pack_install::Source source;
    std::optional<std::string> version;
    std::optional<std::string> icon;
};
BOOST_DESCRIBE_STRUCT(Request, (), (id, update, title, source, version, icon))

struct Pending {
    orvane::Uuid id;
    std::optional<Update> update;
    std::string title;
    pack_install::Source source;
    std::optional<std::string> version;
    std::optional<std::string> icon;
    std::optional<Checkpoint> checkpoint;
    std::uint64_t last_requested_ms = 0;
};
BOOST_DESCRIBE_STRUCT(Pending, (),
                      (id, update, title, source, version, icon, checkpoint, last_requested_ms))

/// "pack-installs/{id}" in the data directory; fails on a symbolic link on the way.
std::filesystem::path directory(const std::filesystem::path& root, const orvane::Uuid& id);
/// A file of the journal folder, checked the same way.
std::filesystem::path file(const std::filesystem::path& root, const orvane::Uuid& id,
                           std::string_view name);

/// "Restart the launcher to finish recovering this modpack update" while a swap of the id
/// awaits recovery.
void ensure_settled(const std::filesystem::path& root, const orvane::Uuid& id);

/// Deletes the journal folder; nothing to do when there is none. "request.json" goes last, so
/// that a deletion cut short leaves a journal that still lists and settles.
void remove(const std::filesystem::path& root, const orvane::Uuid& id);

void save(const std::filesystem::path& root, const Request& request);
void checkpoint(const std::filesystem::path& root, const orvane::Uuid& id, std::uint64_t bytes,
                std::uint64_t total);
/// The valid checkpoint, or none for a missing, unreadable or invalid one.
std::optional<Checkpoint> read_checkpoint(const std::filesystem::path& root,
                                          const orvane::Uuid& id);
/// Writes the commit record of a journaled install; nothing for an install without a request.
void before_commit(const std::filesystem::path& root, const model::Instance& instance);

/// The pending installs, in the order the folder lists them.
std::vector<Pending> list(const std::filesystem::path& root);

/// Settles every journal an interrupted run left: registers a commit that was cut short,
/// finishes or undoes a pack update's swap, deletes staging folders, and keeps what can still
/// be resumed.
void recover(store::Store& store);

} // namespace orvane_core::pack_journal

namespace orvane::json {

template <>
struct Codec<orvane_core::pack_journal::Update> {
    static orvane_core::pack_journal::Update read(const Value& value);
    static Value write(const orvane_core::pack_journal::Update&) { return Object(); }
};

} // namespace orvane::json
