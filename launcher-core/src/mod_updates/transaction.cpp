/*
 * Replaces mod files as a journalled transaction that a later start can finish or undo. The apply
 * function checks the old files, places the downloads in a staging folder inside the mods folder,
 * writes the journal, and only then renames files and writes the managed list. That list decides
 * the outcome: the journal holds the SHA-512 of its new text, and recover_interrupted commits when
 * the list on disk matches it and rolls back otherwise. Both paths end in Journal::finish, which
 * removes the journal last, so a finish that was cut short can be run again.
 */
#include "mod_updates/transaction.hpp"

#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "content/mod_cache.hpp"
#include "content/object_store.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "model/content_kind.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace orvane_core::mod_updates::transaction {

namespace fs = std::filesystem;
using instance_content::Kind;
using orvane::Error;

namespace {

// Recovery rebuilds the journal and staging paths from these names, so changing one would leave
// updates already interrupted under the old name unfound.
constexpr std::string_view journal_folder = "mod-updates";
constexpr std::string_view stage_prefix = ".orvane-mod-update-";
constexpr std::string_view disabled_suffix = ".disabled";

fs::path mods_folder(const model::Instance& instance) {
    return store::safe_join(instance.directory, "mods");
}

// The index ties a staged file to its journal entry: "old-0" is current[0] and "new-0" is next[0].
// Which of these files exist is the only record of how far the moves got.
fs::path staged(const fs::path& stage, std::string_view kind, std::size_t index) {
    return stage / (std::string(kind) + std::to_string(index));
}

bool present(const fs::path& path) {
    return store::entry_exists(path);
}

// A rename replaces an existing file without asking, so moves into the mods folder check their
// target first.
void move_entry(const fs::path& from, const fs::path& to) {
    if (::rename(orvane::system_path(from), orvane::system_path(to)) != 0)
        throw orvane::errno_error();
}

void remove_tree(const fs::path& path) {
    std::error_code code;
    fs::remove_all(path, code);
    if (code) throw orvane::system_error(code);
}

// A file that is already gone is no error, which lets an interrupted finish be repeated.
void remove_file(const fs::path& path) {
    std::error_code code;
    fs::remove(path, code);
    if (code) throw orvane::system_error(code);
}

/// Checks that `path` is the file recorded with `hash`: a valid managed link and equal bytes.
bool holds(const fs::path& root, const fs::path& path, std::string_view hash) {
    content::check_mod_path(root, path);
    // The recorded hash is lower-cased first, so one written in capitals still matches.
    return content::digest(path) == orvane::ascii_lower(hash);
}

/// The transaction being built: the entries, the managed list and the names taken.
struct Plan {
    Journal journal;
    std::vector<modpack::SharedFile> list;
    // The pointers lead into the caller's installed vector, which must stay unchanged while the
    // plan is in use.
    std::map<std::string, const Installed*> replaced; // by target version id
};

// Only reads the disk: it turns each selection into a journal entry for the old file and takes
// that file out of the planned list, to which stage_downloads later adds the replacement.
Plan plan_current(const fs::path& root, const fs::path& mods, const model::Instance& instance,
                  const std::set<std::string>& bundled, const std::vector<Installed>& installed,
                  const std::vector<Selection>& selections) {
    Plan plan{
        .journal = {.token = orvane::random_uuid(), .current = {}, .next = {}, .manifest_hash = {}},
        .list = modpack::shared_files(instance),
        .replaced = {}};
    for (const auto& selection : selections) {
        // Name and version must both match, so a selection made before the file changed version is
        // refused.
        const auto mod = std::ranges::find_if(installed, [&](const Installed& candidate) {
            return candidate.filename == selection.filename &&
                   candidate.version.id == selection.from;
        });
        if (mod == installed.end()) throw Error("Mod is no longer installed");
        if (bundled.contains(modpack::bundled_path(Kind::Mod, mod->filename)))
            throw Error("This file is supplied by the modpack");
        FileEntry entry{.name = mod->filename, .hash = mod->sha512};
        // The bytes are checked again right before the update, so a file edited since it was
        // identified is not replaced.
        if (!holds(root, entry.path(mods), entry.hash))
            throw Error(mod->filename + " changed before updating");
        plan.journal.current.push_back(std::move(entry));
        plan.replaced[selection.to] = &*mod;
        const auto path = instance_content::enabled_key(Kind::Mod, mod->filename);
        std::erase_if(plan.list, [&](const auto& file) { return file.path == path; });
    }
    return plan;
}

/// The normalised names in the mods folder, apart from the files being replaced.
std::set<std::string> taken_names(const fs::path& mods, const std::vector<FileEntry>& current) {
    std::set<std::string> taken;
    std::error_code code;
    fs::directory_iterator entries(mods, code);
    if (code) throw orvane::system_error(code);
    for (const auto& entry : entries) {
        const auto name = orvane::utf8_lossy(entry.path().filename().string());
        // Names about to be freed do not count, so a new version may reuse the file name of the
        // one it replaces.
        const bool replaced =
            std::ranges::any_of(current, [&](const FileEntry& file) { return file.name == name; });
        if (!replaced) taken.insert(modpack::bundled_path(Kind::Mod, name));
    }
    return taken;
}

/// Places every download in the staging folder and records it in the plan's list.
void stage_downloads(const fs::path& root, const fs::path& stage, Plan& plan,
                     const std::set<std::string>& bundled, std::set<std::string> taken,
                     const std::vector<Download>& downloads) {
    for (std::size_t index = 0; index < downloads.size(); ++index) {
        const auto& download = downloads[index];
        const auto& file_name = download.file.filename;
        const auto normalised = modpack::bundled_path(Kind::Mod, file_name);
        // The insertion also catches two downloads of this same plan: a second "a.jar" finds the
        // name taken by the first.
        if (bundled.contains(normalised) || !taken.insert(normalised).second)
            throw Error(file_name + " collides with another installed mod");
        const auto replaced = plan.replaced.find(download.version.id);
        // A version that no selection chose replaces nothing, so it is an added dependency and old
        // stays null.
        const Installed* old = replaced == plan.replaced.end() ? nullptr : replaced->second;
        const bool disabled = old && old->filename.ends_with(disabled_suffix);
        const auto sha512 = download.file.hashes.find("sha512");
        if (sha512 == download.file.hashes.end()) throw Error("Missing verified mod checksum");
        const auto expected = orvane::ascii_lower(sha512->second);
        // A disabled mod stays disabled: when "a.jar.disabled" is replaced by "b.jar", the new
        // file is named "b.jar.disabled".
        FileEntry entry{.name = file_name + (disabled ? std::string(disabled_suffix) : ""),
                        .hash = expected};
        // Called only for its check: an unusable name such as "b.zip" throws here, before this
        // download is placed.
        entry.path(stage.parent_path());

        const auto placed = staged(stage, "new-", index);
        const auto storage = content::link(download.object, placed, false);
        // Hashes the placed file itself, so what is later moved into the mods folder has been
        // compared with the version record's checksum.
        if (content::digest(placed) != expected) throw Error("Downloaded mod failed verification");
        if (const auto source =
                mod_cache::Source::from_version(download.version, file_name, expected))
            source->remember(root, expected);

        // The list uses the name without ".disabled", so a disabled "b.jar.disabled" is recorded
        // as "mods/b.jar".
        const auto path = "mods/" + file_name;
        std::erase_if(plan.list, [&](const auto& file) { return file.path == path; });
        // A replacement inherits the flags of the old file; an added mod is marked as a dependency
        // and not as kept.
        plan.list.push_back({.dependency = old ? old->dependency : true,
                             .kept = old ? old->kept : false,
                             .path = path,
                             .sha512 = expected,
                             .storage = storage,
                             .version = download.version});
        // Each download adds exactly one entry or throws, which keeps next[i] in step with
        // "new-i".
        plan.journal.next.push_back(std::move(entry));
    }
}

/// Moves the old files out and the new ones in, then writes the list: the commit point. The
/// folders are synced first, so that a list on disk always means the files moved.
void switch_files(const fs::path& mods, const fs::path& stage, const model::Instance& instance,
                  const Journal& journal, const std::string& list) {
    // All old files leave before any new one arrives, since a new file may take the name of an old
    // one.
    for (std::size_t index = 0; index < journal.current.size(); ++index)
        move_entry(journal.current[index].path(mods), staged(stage, "old-", index));
    for (std::size_t index = 0; index < journal.next.size(); ++index) {
        const auto& name = journal.next[index].name;
        const auto target = journal.next[index].path(mods);
        // Catches a file that appeared after the names were collected, which the rename would
        // otherwise overwrite.
        if (present(target)) throw Error(name + " already exists");
        move_entry(staged(stage, "new-", index), target);
    }
    store::sync_folder(stage);
    store::sync_folder(mods);
    store::atomic_write(store::safe_join(instance.directory, modpack::managed_list_name), list);
}

// Treats "Mod.jar" and "mod.jar" as one name, as a file system that ignores case does.
bool same_name(std::string_view a, std::string_view b) {
    return orvane::ascii_lower(a) == orvane::ascii_lower(b);
}

// Works out from the staging folder which moves happened and reverses them: new files are removed
// first, because they may occupy the names the old ones return to. It can run again after being
// interrupted, as steps already undone are skipped.
void roll_back(const fs::path& root, const fs::path& mods, const fs::path& stage,
               const Journal& journal) {
    for (std::size_t index = 0; index < journal.next.size(); ++index) {
        const auto& entry = journal.next[index];
        // Still staged, so it never reached the mods folder and whatever has its name there is not
        // ours to remove.
        if (present(staged(stage, "new-", index))) continue;
        const auto old = std::ranges::find_if(journal.current, [&](const FileEntry& current) {
            return same_name(current.name, entry.name);
        });
        // An old file of the same name that is no longer staged is already back. If "a.jar"
        // replaced "a.jar" and an earlier rollback restored "old-0", both "new-0" and "old-0" are
        // gone and the "a.jar" in place is the old one, which must stay.
        if (old != journal.current.end() &&
            !present(
                staged(stage, "old-", static_cast<std::size_t>(old - journal.current.begin()))))
            continue;
        const auto path = entry.path(mods);
        if (!present(path)) continue;
        // A file whose bytes differ from the journal's hash was changed by someone else, so the
        // rollback stops and does not delete it.
        if (!holds(root, path, entry.hash))
            throw Error("Updated file " + entry.name + " changed during recovery");
        remove_file(path);
    }
    for (std::size_t index = 0; index < journal.current.size(); ++index) {
        const auto moved = staged(stage, "old-", index);
        // Either it was never moved out or an earlier rollback has already put it back.
        if (!present(moved)) continue;
        const auto& name = journal.current[index].name;
        const auto path = journal.current[index].path(mods);
        if (present(path)) throw Error("Cannot restore " + name + " over an existing file");
        move_entry(moved, path);
    }
}

bool is_folder(const fs::path& path) {
    // Does not follow links, so a link to a folder does not count; neither does a path that cannot
    // be examined.
    std::error_code code;
    return fs::is_directory(fs::symlink_status(path, code));
}

} // namespace

// Every use of an entry passes this check, including entries read back from a journal. The suffix
// is dropped only for the test: "a.jar.disabled" is accepted for its "a.jar" part, and the
// returned path keeps the full name.
fs::path FileEntry::path(const fs::path& mods) const {
    std::string_view base = name;
    if (base.ends_with(disabled_suffix)) base.remove_suffix(disabled_suffix.size());
    if (name.empty() || name.find('/') != std::string::npos || !base.ends_with(".jar"))
        throw Error("Invalid mod update filename");
    return store::lexical_join(mods, name);
}

// The token is stored in the journal, so recovery arrives at the same folder. Lying inside the
// mods folder, it can exchange files with it by rename.
fs::path Journal::stage(const fs::path& mods) const {
    return store::safe_join(mods, std::string(stage_prefix) + orvane::to_string(token));
}

// The name depends only on the instance id, so an instance has at most one journal at a time.
fs::path journal_path(const fs::path& root, const orvane::Uuid& id) {
    return store::safe_join(root,
                            std::string(journal_folder) + "/" + orvane::to_string(id) + ".json");
}

bool pending(const fs::path& root, const orvane::Uuid& id) {
    return present(journal_path(root, id));
}

// If the rollback throws, the staging folder and the journal both stay, and the next recovery can
// try again. A missing folder means there is nothing left to move back, and only the journal is
// removed.
void Journal::finish(const fs::path& root, const model::Instance& instance, bool commit) const {
    const auto mods = mods_folder(instance);
    const auto folder = stage(mods);
    if (!commit && is_folder(folder)) {
        roll_back(root, mods, folder, *this);
        // The restored names must be on disk before the journal that could redo them goes.
        store::sync_folder(mods);
    }
    // And the list that commits the update before the old files and the journal go, even when
    // the sync after its write failed.
    if (commit) store::sync_folder(instance.directory);
    if (present(folder)) remove_tree(folder);
    remove_file(journal_path(root, instance.id));
}

void apply(const fs::path& root, const model::Instance& instance,
           const std::vector<Installed>& installed, const std::vector<Selection>& selections,
           const std::vector<Download>& downloads) {
    const auto journal_file = journal_path(root, instance.id);
    // A new journal would overwrite the record needed to settle the earlier update, so that one
    // has to be finished first.
    if (present(journal_file))
        throw Error("Restart the launcher to recover the previous mod update");
    const auto mods = mods_folder(instance);
    const auto bundled = modpack::bundled_files(instance);
    auto plan = plan_current(root, mods, instance, bundled, installed, selections);
    // Without its download a selected mod would be moved out and nothing put in its place.
    for (const auto& replaced : plan.replaced) {
        const auto& target = replaced.first;
        const bool downloaded = std::ranges::any_of(
            downloads, [&](const Download& download) { return download.version.id == target; });
        if (!downloaded) throw Error("A selected release is missing from the download plan");
    }
    auto taken = taken_names(mods, plan.journal.current);

    const auto stage = plan.journal.stage(mods);
    // Creation fails if the folder already exists, so the staging always starts empty.
    if (::mkdir(orvane::system_path(stage), 0755) != 0) throw orvane::errno_error();
    std::string list;
    try {
        // The old files move into it: its own entry must be on disk first.
        store::sync_folder(mods);
        stage_downloads(root, stage, plan, bundled, std::move(taken), downloads);
        list = orvane::json::pretty(plan.list);
        // Hashes the very text that switch_files writes; recovery compares the bytes on disk with
        // it, so the two must not be formatted separately.
        plan.journal.manifest_hash = orvane::digest_hex(orvane::DigestKind::sha512, list);
        // Written once everything is staged and before the first move. Until then the mods in
        // place are untouched, and removing the staging folder is enough to undo the work.
        store::atomic_write(journal_file, orvane::json::write(plan.journal));
    } catch (...) {
        const auto error = std::current_exception();
        remove_tree(stage);
        std::rethrow_exception(error);
    }

    std::exception_ptr failure;
    try {
        switch_files(mods, stage, instance, plan.journal, list);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike, to clean up or to roll back. If it fails itself, its
    // error is the one reported, with advice to restart.
    orvane::with_context("Restart the launcher to finish recovering this mod update",
                         [&] { plan.journal.finish(root, instance, !failure); });
    if (failure) std::rethrow_exception(failure);
}

void recover_interrupted(const store::Store& store) {
    const auto root = store.data_dir();
    const auto folder = store::safe_join(root, journal_folder);
    if (!is_folder(folder)) return;
    std::vector<fs::path> journals;
    std::error_code code;
    // The paths are collected first because the loop below deletes journals from this folder.
    for (const auto& entry : fs::directory_iterator(folder, code)) journals.push_back(entry.path());
    if (code) throw orvane::system_error(code);
    for (const auto& path : journals) {
        const auto name = path.filename().string();
        if (!orvane::is_utf8(name) || !name.ends_with(".json")) continue;
        // The 5 characters cut off are ".json"; a name whose remainder is not an instance id is
        // left alone.
        const auto id = orvane::parse_uuid(std::string_view(name).substr(0, name.size() - 5));
        if (!id) continue;
        const auto& instances = store.instances();
        if (std::ranges::none_of(instances,
                                 [&](const auto& instance) { return instance.id == *id; })) {
            // The instance is no longer in the store, so there is no mods folder to settle and the
            // journal alone goes.
            remove_file(path);
            continue;
        }
        store.content_dir(*id, Kind::Mod);
        const auto instance = store.get(*id);
        const auto journal = orvane::json::parse<Journal>(store::read_file(path));
        const auto list =
            store::read_if_exists(store::safe_join(instance.directory, modpack::managed_list_name));
        // A matching hash means the list was written, which happens after all moves, so only
        // cleaning up remains. A missing list or any other text means the update did not get that
        // far and is rolled back.
        const bool commit =
            list && orvane::digest_hex(orvane::DigestKind::sha512, *list) == journal.manifest_hash;
        journal.finish(root, instance, commit);
    }
}

} // namespace orvane_core::mod_updates::transaction
