#include "packs/pack_journal.hpp"

#include "files/atomic_write.hpp"
#include "files/ownership.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "packs/pack_update.hpp"
#include "support/error.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <chrono>
#include <system_error>

namespace orvane_core::pack_journal {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

bool present(const fs::path& path) {
    return store::entry_status(path).has_value();
}

bool regular_at(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error));
}

bool folder_at(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

std::uint64_t modified_ms(const fs::path& path) {
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error) return 0;
    const auto since = std::chrono::file_clock::to_sys(time);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(since.time_since_epoch()).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

void remove_tree(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error && !orvane::is_not_found(error)) throw orvane::system_error(error);
}

/// The name a journal folder takes while it is deleted.
constexpr std::string_view removed_prefix = ".removed-";

std::string staging_prefix(const orvane::Uuid& id) {
    return fmt::format(".pack-{}-", orvane::to_string(id));
}

/// Deletes the staging folders of interrupted fresh installs of `id` in "games".
void remove_fresh_staging(const fs::path& root, const orvane::Uuid& id) {
    const auto games = store::safe_join(root, "games");
    if (!folder_at(games)) return;
    const auto prefix = staging_prefix(id);
    for (const auto& entry : fs::directory_iterator(games)) {
        const auto name = orvane::utf8_lossy(entry.path().filename().native());
        if (name.starts_with(prefix) && entry.symlink_status().type() == fs::file_type::directory) {
            remove_tree(entry.path());
        }
    }
}

/// Registers an instance whose folder was moved into place before a crash kept it out of the
/// store.
/// A folder without its marker was being deleted (the marker goes last), so it is no commit:
/// false, and the install stays pending until it is dismissed.
bool register_interrupted_commit(store::Store& store, const fs::path& record,
                                 const fs::path& folder, const orvane::Uuid& id) {
    auto instance = orvane::json::parse<model::Instance>(store::read_file(record));
    const auto marker = store::read_if_exists(store::safe_join(folder, store::marker_name));
    if (!marker) return false;
    if (instance.id != id || instance.directory != folder || *marker != orvane::to_string(id)) {
        throw Error("Invalid interrupted pack commit");
    }
    // The crashed run may not have synced the rename; the library may only name it on disk.
    store::sync_folder(folder.parent_path());
    store.save(std::move(instance), true);
    return true;
}

void recover_fresh(store::Store& store, const Pending& pending) {
    const auto& root = store.data_dir();
    remove_fresh_staging(root, pending.id);
    const auto& instances = store.instances();
    if (std::ranges::find(instances, pending.id, &model::Instance::id) != instances.end()) {
        remove(root, pending.id);
        return;
    }
    const auto folder =
        store::safe_join(store::safe_join(root, "games"), orvane::to_string(pending.id));
    const auto record = file(root, pending.id, profile_name);
    if (regular_at(record) && folder_at(folder)) {
        if (register_interrupted_commit(store, record, folder, pending.id)) {
            remove(root, pending.id);
        }
    }
}

/// Deletes the staging folder that "staging.json" names beside the instance being updated.
void remove_update_staging(const fs::path& root, const model::Instance& instance) {
    const auto parent = instance.directory.parent_path();
    const auto named = file(root, instance.id, staging_name);
    if (parent.empty() || parent == instance.directory || !regular_at(named)) return;
    const auto name = orvane::json::parse<std::string>(store::read_file(named));
    if (!name.starts_with(staging_prefix(instance.id)) || name.find('/') != std::string::npos) {
        throw Error("Invalid update staging folder");
    }
    const auto staging = store::safe_join(parent, name);
    if (staging == instance.directory) throw Error("Invalid update staging folder");
    if (folder_at(staging)) remove_tree(staging);
}

void recover_update(store::Store& store, const Pending& pending) {
    const auto& root = store.data_dir();
    const auto& instances = store.instances();
    const auto stored = std::ranges::find(instances, pending.id, &model::Instance::id);
    if (stored == instances.end()) {
        remove(root, pending.id);
        return;
    }
    const auto instance = *stored;
    if (pack_update::recover(store, instance)) {
        remove(root, pending.id);
        return;
    }
    remove_update_staging(root, instance);
}

} // namespace

fs::path directory(const fs::path& root, const orvane::Uuid& id) {
    return store::safe_join(root, fmt::format("{}/{}", journals_folder, orvane::to_string(id)));
}

fs::path file(const fs::path& root, const orvane::Uuid& id, std::string_view name) {
    return store::safe_join(directory(root, id), name);
}

void ensure_settled(const fs::path& root, const orvane::Uuid& id) {
    if (present(file(root, id, swap_name))) {
        throw Error("Restart the launcher to finish recovering this modpack update");
    }
}

void remove(const fs::path& root, const orvane::Uuid& id) {
    const auto folder = directory(root, id);
    if (!present(folder)) return;
    // The journal finishes a commit into the library, so the library goes to disk first.
    store::sync_folder(root);
    // One rename takes the whole journal away, so that a crash never leaves a request without
    // the swap journal or commit record beside it; the next start deletes what is left. The
    // files go only once the rename is on disk, else a power cut could bring back part of it.
    const auto removed = store::safe_join(
        folder.parent_path(),
        fmt::format("{}{}", removed_prefix, orvane::to_string(orvane::random_uuid())));
    fs::rename(folder, removed);
    store::sync_folder(folder.parent_path());
    remove_tree(removed);
}

void save(const fs::path& root, const Request& request) {
    store::atomic_write(file(root, request.id, request_name), orvane::json::write(request));
}

void checkpoint(const fs::path& root, const orvane::Uuid& id, std::uint64_t bytes,
                std::uint64_t total) {
    store::atomic_write(file(root, id, progress_name),
                        orvane::json::write(Checkpoint{.bytes = bytes, .total = total}));
}

std::optional<Checkpoint> read_checkpoint(const fs::path& root, const orvane::Uuid& id) {
    const auto path = file(root, id, progress_name);
    try {
        const auto point = orvane::json::parse<Checkpoint>(store::read_file(path));
        if (point.total == 0 || point.bytes > point.total) return std::nullopt;
        return point;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void before_commit(const fs::path& root, const model::Instance& instance) {
    if (!regular_at(file(root, instance.id, request_name))) return;
    const auto record = file(root, instance.id, profile_name);
    store::atomic_write(record, orvane::json::write(instance));
    // The folder moves into place next, and only this record lets the next start register it:
    // it is on disk first, even when the sync after the write failed.
    store::sync_folder(record.parent_path());
}

std::vector<Pending> list(const fs::path& root) {
    const auto folder = store::safe_join(root, journals_folder);
    if (!present(folder)) return {};
    std::vector<Pending> pending;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto id = orvane::parse_uuid(orvane::utf8_lossy(entry.path().filename().native()));
        if (!id) continue;
        const auto path = file(root, *id, request_name);
        if (!regular_at(path)) continue;
        const auto requested = modified_ms(path);
        // An install that ends meanwhile takes its journal away; it is no longer pending.
        const auto text = store::read_if_exists(path);
        if (!text) continue;
        auto request = orvane::json::parse<Request>(*text);
        if (request.id != *id) throw Error("Mismatched pending install ID");
        pending.push_back({.id = request.id,
                           .update = request.update,
                           .title = std::move(request.title),
                           .source = std::move(request.source),
                           .version = std::move(request.version),
                           .icon = std::move(request.icon),
                           .checkpoint = read_checkpoint(root, *id),
                           .last_requested_ms = requested});
    }
    return pending;
}

void recover(store::Store& store) {
    const auto folder = store::safe_join(store.data_dir(), journals_folder);
    if (present(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with(removed_prefix))
                remove_tree(entry.path());
        }
    }
    for (const auto& pending : list(store.data_dir())) {
        if (pending.update) {
            recover_update(store, pending);
        } else {
            recover_fresh(store, pending);
        }
    }
}

} // namespace orvane_core::pack_journal

namespace orvane::json {

orvane_core::pack_journal::Update
Codec<orvane_core::pack_journal::Update>::read(const Value& value) {
    if (value.is_object() || (value.is_array() && value.get_array().empty())) return {};
    invalid_type(value, "struct Update");
}

} // namespace orvane::json
