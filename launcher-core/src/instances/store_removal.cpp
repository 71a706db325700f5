/*
 * Removes an instance by moving its folder to the Trash, or deleting it permanently if that fails,
 * and then dropping its entry from the library. The sources of its managed mods are recorded while
 * the folder still exists. The entry goes last, so a failed deletion leaves the instance listed
 * and the removal can be repeated.
 */
#include "content/managed_list.hpp"
#include "content/mod_cache.hpp"
#include "files/deletion.hpp"
#include "files/paths.hpp"
#include "instances/store.hpp"
#include "support/error.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvane_core::store {

namespace fs = std::filesystem;
using model::Instance;
using orvane::Error;

namespace {

/// Keeps where the instance's managed mods came from, so that objects other instances still link
/// to can be fetched again after a cleanup. A list that cannot be read is passed over.
void remember_sources(const fs::path& root, const Instance& instance) {
    std::vector<modpack::SharedFile> files;
    try {
        files = modpack::shared_files(instance);
    } catch (const std::exception&) {
        return;
    }
    for (const auto& file : files) {
        if (file.version) mod_cache::remember_record(root, file);
    }
}

} // namespace

void Store::remove_folder(const Instance& instance) const {
    const auto& folder = instance.directory;
    try {
        deletion::move_to_trash(folder);
        return;
    } catch (const Error& trash_failure) {
        // If the owned folder is gone despite the reported failure, there is nothing left to
        // delete and the removal counts as done.
        if (!deletion::owned_directory_exists(folder, instance.id)) return;
        try {
            deletion::delete_permanently(folder, instance.id);
        } catch (const Error&) {
            orvane::rethrow_with_context(
                fmt::format("Could not move {} to Trash ({}) or permanently delete it",
                            folder.string(), trash_failure.text()));
        }
    }
}

void Store::remove(const orvane::Uuid& id) {
    const auto& instance = stored(id);
    const auto& folder = instance.directory;
    const auto overlaps = std::ranges::any_of(library_.instances, [&](const Instance& other) {
        return other.id != id &&
               (is_within(other.directory, folder) || is_within(folder, other.directory));
    });
    // Nesting is refused in both directions: with instances at /games/a and /games/a/b, neither
    // can be removed, since deleting the outer one would take the inner one along. A folder that
    // contains the data directory is refused for the same reason.
    if (!folder.is_absolute() || is_within(data_dir_, folder) || overlaps)
        throw Error("Instance directory overlaps another managed directory");

    // When no owned folder exists, this block is skipped and just the library entry is dropped.
    if (deletion::owned_directory_exists(folder, id)) {
        std::error_code code;
        const auto canonical = fs::canonical(folder, code);
        if (code) throw orvane::system_error(code);
        if (canonical != folder) throw Error("Instance directory changed");
        remember_sources(data_dir_, instance);
        remove_folder(instance);
    }

    auto next = library_.instances;
    std::erase_if(next, [&](const Instance& kept) { return kept.id == id; });
    commit(std::move(next));
}

} // namespace orvane_core::store
