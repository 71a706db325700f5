/*
 * Opens the instance library of a data directory, looks up its records and writes changes back as
 * one whole file. Opening has a fixed order: the folder is created and made canonical, its lock is
 * taken, and only then is the library read, so another process that honours the lock cannot change
 * the file in between. Saving checks a record against the stored ones, claims its game directory
 * with a marker file and hands a complete new list to the commit. Internal lookups return pointers
 * and references into the current list, so they hold only until the next commit replaces it.
 */
#include "instances/store.hpp"

#include "files/atomic_write.hpp"
#include "files/ownership.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "support/error.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvane_core::store {

namespace fs = std::filesystem;
using model::Instance;
using orvane::Error;
using orvane::with_context;
namespace json = orvane::json;

namespace {

constexpr std::uint32_t current_schema = 1;
constexpr std::string_view library_name = "instances.json";
constexpr std::string_view lock_name = "launcher.lock";

/// The part of the library that every format has, read before the rest.
struct Header {
    std::uint32_t schema = 0;
};
BOOST_DESCRIBE_STRUCT(Header, (), (schema))

/// The folder, created durably when missing: the library names only folders on disk.
fs::path canonical_folder(const fs::path& folder) {
    // `fs::canonical` fails on a path that does not exist, so the folder has to be created first.
    create_folders(folder);
    std::error_code code;
    auto canonical = fs::canonical(folder, code);
    if (code) throw orvane::system_error(code);
    return canonical;
}

/// The data directory, created when missing, and its lock file: a failure names the folder.
std::pair<fs::path, orvane::platform::FileLock> open_data_dir(const fs::path& data_dir) {
    // The absolute path serves only the error text; when it cannot be formed the text shows an
    // empty path and opening goes on.
    std::error_code ignored;
    const auto shown = fs::absolute(data_dir, ignored);
    return with_context(fmt::format("Could not open the data directory {}", shown.string()), [&] {
        auto canonical = canonical_folder(data_dir);
        auto lock = orvane::platform::FileLock::open(canonical / lock_name);
        return std::pair{std::move(canonical), std::move(lock)};
    });
}

void lock_data_dir(orvane::platform::FileLock& lock) {
    if (const auto refused = lock.try_lock_exclusive()) {
        throw Error("Another Project Orvane process is using this data directory",
                    std::make_exception_ptr(orvane::system_error(refused)));
    }
}

// Works in two steps so that the format number is judged before any record is converted: a file
// with schema 2 gets the message naming format 2, not an error about a field this code does not
// know.
Database parse_library(std::string_view text) {
    const auto document = with_context(
        "Could not read the instance library. Restore instances.json from a backup. The "
        "original file has been preserved",
        [&] {
            auto value = json::parse_value(text);
            return std::pair{json::from_value<Header>(value), std::move(value)};
        });
    if (document.first.schema != current_schema) {
        throw Error(fmt::format("This instance library requires a different Project Orvane "
                                "version (format {}). Install the latest launcher. Your instance "
                                "file has been preserved",
                                document.first.schema));
    }
    return with_context("This launcher cannot read the instance library. If you used a newer "
                        "build, install the latest Project Orvane version. Your instance file "
                        "has been preserved",
                        [&] { return json::from_value<Database>(document.second); });
}

// A missing file gives a default database, with schema 1 and no instances. Nothing is written
// here; the file first appears with the first commit.
Database load_library(const fs::path& file) {
    const auto text = with_context(fmt::format("Could not read {}", file.string()),
                                   [&] { return read_if_exists(file); });
    if (!text) return {};
    return parse_library(*text);
}

// Compares whole path components, so "a/../b" matches while "a..b" does not.
bool any_component_is_parent(const fs::path& path) {
    return std::ranges::any_of(path, [](const fs::path& part) { return part == ".."; });
}

// A folder that cannot be opened throws instead of counting as empty, because an empty folder is
// one that `claim_folder` takes over.
bool folder_has_entries(const fs::path& folder) {
    std::error_code code;
    const fs::directory_iterator entries(folder, code);
    if (code) throw orvane::system_error(code);
    return entries != fs::directory_iterator();
}

/// Makes sure the folder is this instance's: it holds its marker, or is empty and gets one.
void claim_folder(const fs::path& folder, const orvane::Uuid& id) {
    // The marker is read before the folder is tested for entries: an instance's own folder usually
    // holds game files, and the emptiness test would refuse it on the next save.
    if (const auto marker = read_if_exists(folder / marker_name)) {
        if (*marker != orvane::to_string(id)) throw Error("Directory belongs to another instance");
        return;
    }
    if (folder_has_entries(folder))
        throw Error(
            "Choose an empty directory; existing game files will not be adopted or overwritten");
    write_marker(folder, id);
}

} // namespace

Store Store::open(const fs::path& data_dir) {
    auto [canonical, lock] = open_data_dir(data_dir);
    lock_data_dir(lock);
    auto library = load_library(canonical / library_name);
    return Store(std::move(canonical), std::move(library), std::move(lock));
}

const Instance* Store::find(const orvane::Uuid& id) const {
    const auto found = std::ranges::find(library_.instances, id, &Instance::id);
    return found == library_.instances.end() ? nullptr : &*found;
}

const Instance& Store::stored(const orvane::Uuid& id) const {
    const auto* found = find(id);
    if (!found) throw Error("Instance not found");
    return *found;
}

Instance Store::get(const orvane::Uuid& id) const {
    return stored(id);
}

void Store::commit(std::vector<Instance> instances) {
    Database next{current_schema, std::move(instances)};
    // Must come before the assignment below: if the write throws, `library_` still matches the
    // file on disk.
    atomic_write(data_dir_ / library_name, json::pretty(next));
    library_ = std::move(next);
}

void Store::check_directory_free(const Instance& instance) const {
    // Only this direction is refused. A game directory inside the data directory is allowed, as
    // `create_version` puts its own under "games".
    if (is_within(data_dir_, instance.directory))
        throw Error("Game directory cannot contain launcher data");
    for (const auto& other : library_.instances) {
        if (other.id == instance.id) continue;
        // Tested both ways round, so "/g/a" and "/g/a/b" conflict whichever of them was stored
        // first.
        if (is_within(other.directory, instance.directory) ||
            is_within(instance.directory, other.directory))
            throw Error("Instance directories must not overlap");
    }
}

Instance Store::save(Instance instance, bool is_new) {
    bool renamed = false;
    if (!is_new) {
        const auto& current = stored(instance.id);
        if (current.pack &&
            (instance.game_version != current.game_version || instance.loader != current.loader))
            throw Error("Minecraft and loader versions are set by the modpack");
        instance.pack = current.pack;
        renamed = instance.name != current.name;
    }
    // Runs after the stored pack is put back, so the record is validated with the pack it will be
    // stored with.
    instance.validate();
    // A new record's name is held to the rule where it is given: on creation and when its pack
    // is staged. Recovery registers a staged record as it stands.
    if (renamed) model::check_given_name(instance.name);
    // Has to precede `canonical_folder`, which creates the folder and resolves ".." away, leaving
    // nothing to find.
    if (any_component_is_parent(instance.directory)) throw Error("Directory must not contain ..");
    instance.directory = canonical_folder(instance.directory);
    check_directory_free(instance);
    // The marker is written only after the overlap checks have passed, so a refused directory is
    // not marked. If the commit then fails, the marker stays, and saving the same id again accepts
    // it.
    claim_folder(instance.directory, instance.id);

    // Edits a copy, so a failed commit leaves the stored list alone. Saving A in [A, B, C] gives
    // [B, C, A]; a new id erases nothing and is appended.
    auto next = library_.instances;
    std::erase_if(next, [&](const Instance& kept) { return kept.id == instance.id; });
    next.push_back(instance);
    commit(std::move(next));
    return instance;
}

Instance Store::create_version(std::string name, std::string game_version,
                               const std::function<void(Instance&)>& apply_settings) {
    model::check_given_name(name);
    Instance instance(std::move(name), {});
    instance.game_version = std::move(game_version);
    instance.directory = data_dir_ / "games" / orvane::to_string(instance.id);
    // Called once version and directory are set, so the callback can read or replace them; `save`
    // checks whatever it leaves behind.
    apply_settings(instance);
    return save(std::move(instance), true);
}

} // namespace orvane_core::store
