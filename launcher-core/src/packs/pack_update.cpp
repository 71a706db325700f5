#include "packs/pack_update.hpp"

#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "content/object_store.hpp"
#include "files/atomic_write.hpp"
#include "files/ownership.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "packs/pack_journal.hpp"
#include "support/error.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <system_error>

namespace orvane_core::pack_update {

namespace fs = std::filesystem;
using model::Instance;
using orvane::Error;
using orvane::with_context;

namespace {

constexpr std::array own_files{".orvane-instance", ".orvane-content.json", ".orvane-pack-revision",
                               ".orvane-pack-base.json", ".orvane-pack-files.json"};
constexpr std::array preserved{"logs",        "saves",       "backups",
                               "screenshots", "options.txt", "servers.dat"};
constexpr std::array content_folders{"mods", "datapacks", "shaderpacks", "resourcepacks"};

enum class Class { preserved, content, other };

Class classify(std::string_view relative) {
    const auto first = relative.substr(0, relative.find('/'));
    if (std::ranges::find(preserved, first) != preserved.end()) return Class::preserved;
    if (std::ranges::find(content_folders, first) != content_folders.end()) return Class::content;
    return Class::other;
}

fs::file_status status_of(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error);
}

bool folder_at(const fs::path& path) {
    return fs::is_directory(status_of(path));
}

/// True when the folder of `path` holds an entry whose name equals `path`'s ignoring case: a
/// content file of the new version that would shadow the player's on a case-blind system.
bool exists_ignoring_case(const fs::path& path) {
    if (store::entry_exists(path)) return true;
    std::error_code error;
    const auto wanted = orvane::ascii_lower(path.filename().native());
    for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        if (orvane::ascii_lower(it->path().filename().native()) == wanted) return true;
    }
    return false;
}

/// True when the folder of `path` holds a regular file, or a link to one (the pack's mods are
/// links onto the store), whose name equals `path`'s ignoring case.
bool regular_ignoring_case(const fs::path& path) {
    std::error_code error;
    if (fs::is_regular_file(fs::status(path, error))) return true;
    const auto wanted = orvane::ascii_lower(path.filename().native());
    for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code broken;
        if (orvane::ascii_lower(it->path().filename().native()) == wanted &&
            it->status(broken).type() == fs::file_type::regular) {
            return true;
        }
    }
    return false;
}

void remove_tree(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    if (error && !orvane::is_not_found(error)) throw orvane::system_error(error);
}

void delete_for(const fs::path& target, const std::string& relative) {
    with_context(fmt::format("Cannot preserve {}", relative), [&] { remove_tree(target); });
}

/// Places the player's file at its new path: a managed link keeps pointing at its object, any
/// other file is hard-linked, or copied (writable) where links cannot be made.
void carry(const fs::path& old_path, const fs::path& target, const std::string& relative) {
    if (fs::is_symlink(status_of(old_path))) {
        content::link(fs::read_symlink(old_path), target, false);
        return;
    }
    std::error_code error;
    fs::create_hard_link(old_path, target, error);
    if (!error) return;
    with_context(fmt::format("Could not preserve {}", relative), [&] {
        fs::copy_file(old_path, target);
        fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
        store::sync_file(target); // the copy outlives the player's own once the backup goes
    });
}

std::map<std::string, std::string> read_pack_files(const fs::path& folder) {
    const auto path = store::safe_join(folder, modpack::pack_files_name);
    return orvane::json::parse<std::map<std::string, std::string>>(store::read_file(path));
}

/// Deletes the pack's worlds whose names the player's own worlds take.
void clear_replaced_worlds(const fs::path& old_folder, const fs::path& new_folder) {
    const auto old_saves = store::safe_join(old_folder, "saves");
    const auto new_saves = store::safe_join(new_folder, "saves");
    if (!folder_at(old_saves) || !folder_at(new_saves)) return;
    for (const auto& world : fs::directory_iterator(old_saves)) {
        if (world.symlink_status().type() != fs::file_type::directory) continue;
        const auto shipped = new_saves / world.path().filename();
        if (folder_at(shipped)) remove_tree(shipped);
    }
}

struct Merge {
    const fs::path& root;
    const fs::path& old_folder;
    const fs::path& new_folder;
    std::map<std::string, std::string> pack_files;
    std::set<std::string> carried;

    [[noreturn]] static void conflict(const std::string& relative) {
        throw Error(fmt::format("The new pack conflicts with your added or modified file {}. Move "
                                "it before changing versions.",
                                relative));
    }

    bool unchanged_pack_file(const fs::path& old_path, const std::string& relative) const {
        const auto listed = pack_files.find(relative);
        return listed != pack_files.end() && orvane::ascii_lower(content::digest(old_path)) ==
                                                 orvane::ascii_lower(listed->second);
    }

    void file(const fs::path& old_path, const fs::path& target, const std::string& relative) {
        const auto kind = classify(relative);
        const bool occupied =
            kind == Class::content ? exists_ignoring_case(target) : store::entry_exists(target);
        content::check_mod_path(root, old_path);
        if (!fs::is_regular_file(fs::status(old_path))) {
            throw Error(fmt::format("Unsupported file in instance: {}", relative));
        }
        if (kind == Class::preserved) {
            if (occupied) delete_for(target, relative);
        } else if (unchanged_pack_file(old_path, relative)) {
            return;
        } else if (occupied) {
            if (kind == Class::content) conflict(relative);
            delete_for(target, relative);
        } else if (kind == Class::content && relative.ends_with(".disabled")) {
            auto enabled = target;
            enabled.replace_extension();
            if (regular_ignoring_case(enabled)) conflict(relative);
        }
        carry(old_path, target, relative);
        carried.insert(relative);
    }

    /// A file the new version ships where the player has a folder: a preserved folder (a
    /// world) wins over it; elsewhere that is a conflict.
    void folder(const fs::path& target, const std::string& relative) const {
        const auto there = status_of(target);
        if (fs::is_symlink(there)) store::reject_symlinks(target);
        if (fs::exists(there) && !fs::is_directory(there)) {
            if (classify(relative) != Class::preserved) conflict(relative);
            delete_for(target, relative);
        }
        with_context(fmt::format("Could not preserve {}", relative), [&] {
            std::error_code error;
            fs::create_directories(target, error);
            if (error) throw orvane::system_error(error);
        });
    }

    void entry(const fs::directory_entry& entry) {
        const auto& native = entry.path().native();
        const auto raw = native.substr(old_folder.native().size() + 1);
        const auto relative = orvane::utf8_lossy(raw);
        if (std::ranges::find(own_files, relative) != own_files.end()) return;
        const auto target = new_folder / raw;
        if (!target.has_parent_path()) throw Error("Invalid game path");
        store::reject_symlinks(target.parent_path());
        if (entry.symlink_status().type() == fs::file_type::directory) {
            folder(target, relative);
            return;
        }
        file(entry.path(), target, relative);
    }
};

void write_merged_list(const Instance& instance, const fs::path& staged,
                       const std::set<std::string>& carried) {
    auto next = instance;
    next.directory = staged;
    auto merged = modpack::shared_files(next);
    std::erase_if(merged, [&](const auto& file) { return carried.contains(file.path); });
    // One entry describes one path. A disabled file carried beside the new version's own file
    // of that name keeps the new version's entry, which describes the enabled file in place.
    std::set<std::string> kept;
    for (const auto& file : merged) kept.insert(file.path);
    for (const auto& file : modpack::shared_files(instance)) {
        if (carried.contains(file.path) ||
            (carried.contains(file.path + ".disabled") && !kept.contains(file.path))) {
            merged.push_back(file);
        }
    }
    modpack::write_shared_files(next, merged, false);
}

bool same_link(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a == b;
}

/// The stored record the update may replace, after the checks that it is this pack's.
Instance updatable(orvane::Guarded<store::Store>& store, const modpack::StagedPack& staged) {
    const auto stored =
        store.with([&](const store::Store& opened) { return opened.get(staged.instance.id); });
    if (!stored.pack) throw Error("Instance is no longer linked");
    if (!staged.instance.pack) throw Error("Not a modpack");
    const auto& old_link = *stored.pack;
    const auto& new_link = *staged.instance.pack;
    if (!same_link(old_link.provider, new_link.provider) ||
        !same_link(old_link.project_id, new_link.project_id)) {
        throw Error("Choose a version of the linked modpack");
    }
    if (!old_link.provider &&
        orvane::ascii_lower(old_link.name) != orvane::ascii_lower(new_link.name)) {
        throw Error(fmt::format("Choose an archive for {}", old_link.name));
    }
    const auto marker = store::read_file(store::safe_join(stored.directory, store::marker_name));
    if (marker != orvane::to_string(stored.id)) throw Error("Instance directory ownership changed");
    return stored;
}

/// Deletes the old folder of a finished swap. The swapped-in folder is on disk before its other
/// copy goes, and the deletion before the journal that would finish it: a failed sync is the
/// error, and the journal stays for the next start.
void remove_backup(const fs::path& backup) {
    const auto parent = backup.parent_path();
    store::sync_folder(parent);
    remove_tree(backup);
    store::sync_folder(parent);
}

/// Deletes the journal of an undone swap once the old folder's return is on disk: without the
/// journal, nothing would bring it back after a power cut.
void remove_swap_journal(const fs::path& journal, const fs::path& folder) {
    store::sync_folder(folder.parent_path());
    fs::remove(journal);
    store::sync_folder_after_commit(journal.parent_path());
}

void move_folder(const fs::path& from, const fs::path& to) {
    fs::rename(from, to);
    store::sync_folder_after_commit(to.parent_path());
}

} // namespace

fs::path Swap::journal(const fs::path& root) const {
    return pack_journal::file(root, profile.id, pack_journal::swap_name);
}

fs::path Swap::backup() const {
    const auto parent = profile.directory.parent_path();
    if (parent.empty() || parent == profile.directory) throw Error("Missing instance parent");
    return store::safe_join(parent, fmt::format(".pack-backup-{}", orvane::to_string(token)));
}

void merge_files(const fs::path& root, const Instance& instance, const fs::path& staged) {
    const auto& old_folder = instance.directory;
    Merge merge{.root = root,
                .old_folder = old_folder,
                .new_folder = staged,
                .pack_files = read_pack_files(old_folder),
                .carried = {}};
    clear_replaced_worlds(old_folder, staged);
    for (const auto& entry : fs::recursive_directory_iterator(old_folder)) merge.entry(entry);
    write_merged_list(instance, staged, merge.carried);
}

Instance apply(orvane::Guarded<store::Store>& store, const fs::path& root,
               modpack::StagedPack staged) {
    const auto stored = updatable(store, staged);
    const auto folder = staged.folder.path();
    merge_files(root, stored, folder);
    // The player's files arrive as links in new folders: all must be on disk before the swap
    // makes the folder the instance and the backup, their other copy, goes.
    store::sync_tree(folder);

    auto next = stored;
    next.pack = staged.instance.pack;
    next.game_version = staged.instance.game_version;
    next.loader = staged.instance.loader;
    next.recommended_memory_mb = staged.recommended_memory;
    next.validate();

    const Swap swap{.token = orvane::random_uuid(), .profile = next};
    const auto journal = swap.journal(root);
    const auto backup = swap.backup();
    if (store::entry_exists(journal)) {
        throw Error("Restart the launcher to finish the previous modpack update");
    }
    if (store::entry_exists(backup)) throw Error("Modpack backup directory already exists");

    store::atomic_write(store::safe_join(folder, revision_name), orvane::to_string(swap.token));
    store::atomic_write(journal, orvane::json::write(swap));
    // Only the two let the next start finish or undo the swap: it waits until both are on disk,
    // even when the sync after a write failed.
    store::sync_folder(folder);
    store::sync_folder(journal.parent_path());
    move_folder(stored.directory, backup);
    try {
        move_folder(folder, stored.directory);
    } catch (...) {
        const auto failure = std::current_exception();
        move_folder(backup, stored.directory);
        remove_swap_journal(journal, stored.directory);
        std::rethrow_exception(failure);
    }
    store.with([&](store::Store& opened) {
        try {
            opened.replace_pack_profile(next);
        } catch (...) {
            // Back to the staged path, which the staged pack deletes when it is dropped.
            const auto failure = std::current_exception();
            move_folder(stored.directory, folder);
            move_folder(backup, stored.directory);
            remove_swap_journal(journal, stored.directory);
            std::rethrow_exception(failure);
        }
    });
    staged.folder.release();
    remove_backup(backup);
    return next;
}

bool recover(store::Store& store, const Instance& instance) {
    const auto journal = pack_journal::file(store.data_dir(), instance.id, pack_journal::swap_name);
    if (!store::entry_status(journal)) return false;
    const auto swap = orvane::json::parse<Swap>(store::read_file(journal));
    if (swap.profile.id != instance.id || swap.profile.directory != instance.directory) {
        throw Error("Invalid pack update receipt");
    }
    const auto backup = swap.backup();
    const auto revision_path = store::safe_join(instance.directory, revision_name);
    std::optional<std::string> revision;
    try {
        revision = store::read_file(revision_path);
    } catch (const std::exception&) {
    }
    if (revision == orvane::to_string(swap.token)) {
        store.replace_pack_profile(swap.profile);
        if (store::entry_exists(backup)) remove_backup(backup);
        return true;
    }
    if (store::entry_exists(backup)) {
        if (store::entry_exists(instance.directory)) {
            throw Error("Instance directory changed during update recovery");
        }
        move_folder(backup, instance.directory);
    }
    remove_swap_journal(journal, instance.directory);
    return false;
}

} // namespace orvane_core::pack_update
