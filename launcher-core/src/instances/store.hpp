#pragma once

#include "content/content_removal.hpp"
#include "content/managed_list.hpp"
#include "files/verification.hpp"
#include "model/content_kind.hpp"
#include "model/instance.hpp"
#include "platform/file_lock.hpp"
#include "support/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::store {

/// The content of "instances.json".
struct Database {
    std::uint32_t schema = 1;
    std::vector<model::Instance> instances;
};
BOOST_DESCRIBE_STRUCT(Database, (), (schema, instances))

/// One entry of a content folder: a content file or an unpacked pack folder.
struct ContentEntry {
    std::filesystem::path path;
    /// The name as text, bytes that are not UTF-8 replaced.
    std::string name;
    bool is_directory = false;
};

/// The rows of a content folder and the instance's managed-content list.
struct ContentInventory {
    std::vector<model::ModFile> rows;
    std::vector<modpack::SharedFile> managed;
};

/// The instance library of one data directory, which it holds locked against other launcher
/// processes for as long as it lives. The in-memory list always equals the last library that
/// was written successfully; a failed write changes neither. Not thread-safe: the caller
/// serialises every call.
class Store {
public:
    /// Creates the data directory when missing, locks it and reads "instances.json" (a missing
    /// file is an empty library). A library it cannot read is refused and left untouched.
    static Store open(const std::filesystem::path& data_dir);

    const std::filesystem::path& data_dir() const { return data_dir_; }
    /// The library in its stored order.
    const std::vector<model::Instance>& instances() const { return library_.instances; }

    /// A copy of the stored instance; "Instance not found" when there is none.
    model::Instance get(const orvane::Uuid& id) const;

    /// Validates and stores `instance` (a new one when `is_new`), moving it to the end of the
    /// library. Its game directory is created and stored in canonical form; it must be empty
    /// or already hold this instance's marker, must not hold the data directory and must not
    /// overlap another instance's. The pack origin of an existing instance is never changed.
    model::Instance save(model::Instance instance, bool is_new);

    /// Writes `instances` as the whole library.
    void commit(std::vector<model::Instance> instances);

    /// Creates and saves a new instance of `game_version` in its default game directory, after
    /// `apply_settings` has given it the launcher's defaults.
    model::Instance create_version(std::string name, std::string game_version,
                                   const std::function<void(model::Instance&)>& apply_settings);

    /// Clears the pack origin and recommended memory of a pack-linked instance.
    model::Instance unlink_pack(const orvane::Uuid& id);

    /// `name`, or `name` followed by " (2)", " (3)", … cut to fit the name limit, so that no
    /// instance has the same name ignoring case.
    std::string unique_pack_name(std::string_view name) const;

    /// Replaces the stored record in its place after a modpack update or unlink; the game
    /// directory must not change.
    model::Instance replace_pack_profile(model::Instance instance);

    /// Moves the instance's folder to the trash (or deletes it when the trash refuses) and
    /// removes its record. Only a folder whose marker names the instance is touched.
    void remove(const orvane::Uuid& id);

    /// The checksum receipts that content changes publish into.
    const std::shared_ptr<verification::Cache>& verification() const { return verification_; }

    // ---- Content folders and single-file changes ----

    /// The kind's folder in the instance's game directory, created when missing. Fails with
    /// "Instance directory ownership changed" unless the folder's marker names the instance.
    std::filesystem::path content_dir(const orvane::Uuid& id, instance_content::Kind kind) const;

    /// The content files and pack folders of the kind's folder, in listing order.
    std::vector<ContentEntry> content_entries(const orvane::Uuid& id,
                                              instance_content::Kind kind) const;

    /// The rows of the kind's folder sorted by file name, with the managed-content list. With a
    /// `bundled` filter and no row of that state, both are empty. A link whose target is gone is
    /// listed with size 0, so that one broken file never hides the others; a link to something
    /// that is there fails the whole listing unless it points at its own stored object.
    ContentInventory content_inventory(const orvane::Uuid& id, instance_content::Kind kind,
                                       std::optional<bool> bundled) const;

    /// The rows of `content_inventory` without filter.
    std::vector<model::ModFile> content_files(const orvane::Uuid& id,
                                              instance_content::Kind kind) const;
    /// The rows of the mods folder, as `content_files` gives them.
    std::vector<model::ModFile> mods(const orvane::Uuid& id) const;

    /// "enable", "disable" or "remove" one file (a pack folder can only be removed). A single
    /// removal moves the file into ".removed" and records nothing.
    void change_content(const orvane::Uuid& id, instance_content::Kind kind, std::string_view name,
                        std::string_view action);
    void change_mod(const orvane::Uuid& id, std::string_view name, std::string_view action);

    /// Marks a managed file as a managed dependency (`managed`) or as kept as it is.
    void set_content_managed(const orvane::Uuid& id, instance_content::Kind kind,
                             std::string_view name, bool managed);

    /// Copies a file chosen on disk into the content store, places it in the kind's folder and
    /// records it as managed content without a version. A file of that name, enabled or
    /// disabled, refuses the import unless it is a broken link, which the fresh copy replaces.
    void import_content(const orvane::Uuid& id, instance_content::Kind kind,
                        const std::filesystem::path& source);

    /// Fails with "This file is supplied by the modpack" when the instance's modpack supplies
    /// the file `name` of the kind.
    static void ensure_extra_content(const std::vector<model::Instance>& instances,
                                     const orvane::Uuid& id, instance_content::Kind kind,
                                     std::string_view name);

    // ---- Removal with undo ----

    /// Moves `name`, its dependents when `include_dependents`, and the confirmed clean-up
    /// dependencies into the kind's ".removed" area as one batch with a receipt. The two lists
    /// are what the player was shown; a removal never acts on a stale view of them.
    content_removal::RemovedContent remove_content(const orvane::Uuid& id,
                                                   instance_content::Kind kind,
                                                   std::string_view name, bool include_dependents,
                                                   std::vector<std::string> expected_dependents,
                                                   std::vector<std::string> cleanup);

    /// Moves a batch back and restores its managed-content entries; the restored names.
    std::vector<std::string> undo_content_removal(const orvane::Uuid& id,
                                                  instance_content::Kind kind,
                                                  const orvane::Uuid& batch);

    /// Ends the undo window of a mod batch: deletes the moved mods whose source is remembered
    /// and keeps the rest undoable without expiry.
    void finish_mod_removal(const orvane::Uuid& id, const orvane::Uuid& batch);

    /// Finishes every mod batch left from an earlier run; failures are printed, never thrown.
    void finish_previous_mod_removals();

private:
    Store(std::filesystem::path data_dir, Database library, orvane::platform::FileLock lock)
        : data_dir_(std::move(data_dir)), library_(std::move(library)), lock_(std::move(lock)),
          verification_(std::make_shared<verification::Cache>()) {}

    const model::Instance* find(const orvane::Uuid& id) const;
    const model::Instance& stored(const orvane::Uuid& id) const;
    void check_directory_free(const model::Instance& instance) const;
    void remove_folder(const model::Instance& instance) const;

    std::filesystem::path data_dir_;
    Database library_;
    orvane::platform::FileLock lock_;
    std::shared_ptr<verification::Cache> verification_;
};

} // namespace orvane_core::store
