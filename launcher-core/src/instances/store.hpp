#pragma once

#include "model/instance.hpp"
#include "platform/file_lock.hpp"
#include "support/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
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

private:
    Store(std::filesystem::path data_dir, Database library, orvane::platform::FileLock lock)
        : data_dir_(std::move(data_dir)), library_(std::move(library)), lock_(std::move(lock)) {}

    const model::Instance* find(const orvane::Uuid& id) const;
    const model::Instance& stored(const orvane::Uuid& id) const;
    void check_directory_free(const model::Instance& instance) const;
    void remove_folder(const model::Instance& instance) const;

    std::filesystem::path data_dir_;
    Database library_;
    orvane::platform::FileLock lock_;
};

} // namespace orvane_core::store
