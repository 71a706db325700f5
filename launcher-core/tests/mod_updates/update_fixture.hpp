/*
 * Builds the same starting point for the tests and for the child process. First prepare stores and
 * links the files and writes the managed list; then request reads that list and adds the
 * downloads. The two are tied together by content: request hashes the same byte strings that
 * prepare stored to find their objects, so a string changed in one place must be changed in the
 * other.
 */
#pragma once

// An instance with two managed mods, "a.jar" and the disabled "b.jar.disabled", and the stored
// objects of their next versions and of a newly required library: the update the transaction
// tests and their crash child apply.

#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "content/object_store.hpp"
#include "files/atomic_write.hpp"
#include "instances/store.hpp"
#include "mod_updates/transaction.hpp"
#include "support/digest.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace orvane_core::mod_updates::fixture {

// The file gets no checksum here; request adds it for the downloads, which are refused without
// one.
inline modrinth::Version version(const std::string& project, const std::string& id,
                                 const std::string& file) {
    modrinth::Version made;
    made.id = id;
    made.project_id = project;
    made.name = project + " " + id;
    made.version_number = id;
    made.game_versions = {"1.20.1"};
    made.loaders = {"fabric"};
    made.files.push_back({.filename = file, .primary = true});
    made.version_type = "release";
    made.date_published = "2024-01-01T00:00:00Z";
    return made;
}

/// Stores `bytes` as an object and returns its SHA-512.
inline std::string store_object(const std::filesystem::path& root, const std::string& bytes) {
    // The incoming file lies beside the data folder, not in it, so the parent folder must exist
    // and be writable. It is removed after the import, leaving just the stored object.
    const auto source = root.parent_path() / "incoming.jar";
    store::atomic_write(source, bytes);
    const auto object = content::import(root, source);
    std::filesystem::remove(source);
    return content::object_hash(object);
}

/// Creates the instance with its two managed old mods and stores the new objects.
inline model::Instance prepare(const std::filesystem::path& data) {
    auto store = store::Store::open(data);
    auto instance = store.create_version(
        "Game", "1.20.1", [](model::Instance& made) { made.loader = model::Fabric{"0.15.0"}; });
    store.save(instance, false);
    const struct {
        const char* project;
        const char* id;
        const char* name;
        const char* bytes;
    } old_mods[] = {{"a", "a-1", "a.jar", "old a"}, {"b", "b-1", "b.jar.disabled", "old b"}};
    for (const auto& mod : old_mods) {
        const auto sha512 = store_object(store.data_dir(), mod.bytes);
        const auto storage = content::link(content::object_path(store.data_dir(), sha512),
                                           instance.directory / "mods" / mod.name, false);
        // The recorded file name differs from the installed "a.jar" and "b.jar.disabled", so the
        // installed file cannot be found through the version record.
        auto record = version(mod.project, mod.id, "x.jar");
        // The entry's path drops the ".disabled" ending: "b.jar.disabled" is listed as
        // "mods/b.jar", the path that request looks for.
        modpack::record_shared(
            instance, {.kept = std::string(mod.id) == "b-1",
                       .path = modpack::bundled_path(instance_content::Kind::Mod, mod.name),
                       .sha512 = sha512,
                       .storage = storage,
                       .version = record});
    }
    // These objects are stored but neither linked nor listed, as after a finished download.
    for (const auto* bytes : {"new a", "new b", "library"}) store_object(store.data_dir(), bytes);
    return instance;
}

/// What the update is given: the inventory of the two mods, their selections and downloads.
struct Request {
    std::vector<Installed> installed;
    std::vector<Selection> selections;
    std::vector<transaction::Download> downloads;
};

inline Request request(const std::filesystem::path& root, const model::Instance& instance) {
    Request made;
    for (const auto& entry : modpack::shared_files(instance)) {
        // The list does not show that a mod is disabled, so the ending is put back here for b.
        // Taking off the five characters of "mods/" gives "b.jar", and then "b.jar.disabled", the
        // name on disk.
        const bool disabled = entry.path == "mods/b.jar";
        made.installed.push_back({.version = *entry.version,
                                  .filename = entry.path.substr(5) + (disabled ? ".disabled" : ""),
                                  .sha512 = entry.sha512,
                                  .kept = entry.kept});
    }
    // Two selections face three downloads: the library has no selection because it comes in as a
    // new dependency.
    made.selections = {{"a.jar", "a-1", "a-2"}, {"b.jar.disabled", "b-1", "b-2"}};
    const struct {
        const char* project;
        const char* id;
        const char* file;
        const char* bytes;
    } next[] = {{"a", "a-2", "a.jar", "new a"},
                {"b", "b-2", "b-2.jar", "new b"},
                {"lib", "lib-1", "lib.jar", "library"}};
    for (const auto& mod : next) {
        auto record = version(mod.project, mod.id, mod.file);
        const auto sha512 = orvane::digest_hex(orvane::DigestKind::sha512, mod.bytes);
        // The checksum has to be set before the next statement, which copies the file entry into
        // the download.
        record.files[0].hashes["sha512"] = sha512;
        made.downloads.push_back({.version = record,
                                  .file = record.files[0],
                                  .object = content::object_path(root, sha512)});
    }
    return made;
}

} // namespace orvane_core::mod_updates::fixture
