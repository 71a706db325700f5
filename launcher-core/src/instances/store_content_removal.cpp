#include "content/content_removal.hpp"
#include "content/linking.hpp"
#include "content/mod_cache.hpp"
#include "content/object_store.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "instances/store.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"
#include "support/unicode.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

namespace orvane_core::store {

namespace fs = std::filesystem;
using content_removal::Move;
using content_removal::RemovalReceipt;
using instance_content::Kind;
using modpack::SharedFile;
using orvane::Error;
using orvane::Uuid;

namespace {

constexpr std::string_view disabled_suffix = ".disabled";

/// False when nothing is at `path`; the system error when that cannot be told.
bool exists_or_fails(const fs::path& path) {
    struct stat status {};
    if (::lstat(orvane::system_path(path), &status) == 0) return true;
    if (errno == ENOENT) return false;
    throw orvane::errno_error();
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::ranges::sort(names);
    return names;
}

std::string moved_name(const Uuid& batch, std::string_view name) {
    return fmt::format("{}-{}", orvane::to_string(batch), name);
}

std::string receipt_name(const Uuid& batch) {
    return orvane::to_string(batch) + ".json";
}

/// A name a receipt may carry: a plain name in the content folder, once. Every name a removal
/// takes passes, hidden names and names that differ only by case among them.
void check_receipt_name(std::string_view name, std::set<std::string, std::less<>>& seen) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/:\\") != std::string_view::npos || !seen.emplace(name).second)
        throw Error("Invalid removal receipt");
}

bool finishable_mod_name(std::string_view name) {
    const auto base = instance_content::base_name(name);
    return name.find_first_of("/:\\") == std::string_view::npos && base.size() >= 4 &&
           base.ends_with(".jar");
}

/// True when something is at `path` or that cannot be told.
bool still_present(const fs::path& path) {
    try {
        return exists_or_fails(path);
    } catch (const Error&) {
        return true;
    }
}

/// True when the file or its disabled form is in the game directory; a failure to tell keeps
/// the entry as if it were.
bool still_present(const fs::path& directory, const std::string& path) {
    try {
        return still_present(lexical_join(directory, path)) ||
               still_present(lexical_join(directory, path + std::string(disabled_suffix)));
    } catch (const Error&) {
        return true;
    }
}

/// The files one removal moves, the requested file first: with its dependents when asked, and
/// the clean-up dependencies. The page's view of both lists must still hold, and nothing the
/// modpack supplies may be among them.
std::vector<std::string> names_to_remove(const std::vector<model::ModFile>& rows,
                                         std::string_view name, bool include_dependents,
                                         const std::vector<std::string>& expected_dependents,
                                         const std::vector<std::string>& cleanup) {
    const auto dependents = content_removal::dependents(rows, name);
    if (dependents != expected_dependents)
        throw Error("Required mods changed. Review the updated list before removing this content.");
    std::vector<std::string> names{std::string(name)};
    if (include_dependents) names.insert(names.end(), dependents.begin(), dependents.end());
    if (!cleanup.empty()) {
        if (content_removal::unused_managed_dependencies(rows, names) != cleanup)
            throw Error("Unused dependencies changed. Review the updated list before removing "
                        "this content.");
        names.insert(names.end(), cleanup.begin(), cleanup.end());
    }
    for (const auto& row : rows) {
        if (row.bundled && std::ranges::find(names, row.filename) != names.end())
            throw Error("This selection includes content supplied by the modpack");
    }
    return names;
}

/// The receipt of a batch: the moved names and their managed-content entries. Mods end with
/// the undo notice.
std::set<std::string> content_keys(Kind kind, const std::vector<std::string>& names) {
    std::set<std::string> keys;
    for (const auto& name : names) keys.insert(instance_content::content_key(kind, name));
    return keys;
}

RemovalReceipt removal_receipt(Kind kind, const std::vector<std::string>& names,
                               const std::vector<SharedFile>& managed) {
    const auto keys = content_keys(kind, names);
    RemovalReceipt receipt{
        .expire_with_toast = kind == Kind::Mod, .filenames = names, .records = {}};
    for (const auto& file : managed) {
        if (keys.contains(file.path)) receipt.records.push_back(file);
    }
    return receipt;
}

/// After a failed removal: a receipt that names just the files still in ".removed", so that an
/// undo or the next start can deal with them, or none when every file is back. A file that
/// cannot be looked at counts as still moved; when the shorter receipt cannot be written the
/// whole one stays, which still names every moved file.
void settle_failed_removal(const fs::path& path, Kind kind, RemovalReceipt receipt,
                           const std::vector<Move>& moves) {
    std::vector<std::string> moved;
    for (std::size_t index = 0; index < moves.size(); ++index) {
        if (still_present(moves[index].destination)) moved.push_back(receipt.filenames[index]);
    }
    if (moved.empty()) {
        ::unlink(orvane::system_path(path)); // nothing left to name
        return;
    }
    if (moved.size() == receipt.filenames.size()) return; // written before the first move
    const auto keys = content_keys(kind, moved);
    std::erase_if(receipt.records,
                  [&](const SharedFile& file) { return !keys.contains(file.path); });
    receipt.filenames = std::move(moved);
    try {
        atomic_write(path, orvane::json::write(receipt));
    } catch (const Error&) {
    }
}

/// The moves that bring a batch's files back to their names in the content folder; refused
/// while such a name, enabled or disabled, is taken again or a removed file is gone.
std::vector<Move> moves_back(const fs::path& data_dir, const fs::path& folder, const Uuid& batch,
                             const std::vector<std::string>& names) {
    const auto removed = folder / content_removal::removed_folder;
    std::vector<Move> moves;
    std::set<std::string, std::less<>> seen;
    for (const auto& name : names) {
        check_receipt_name(name, seen);
        const auto target = lexical_join(folder, name);
        const auto base = std::string(instance_content::base_name(name));
        if (entry_exists(folder / base) || entry_exists(folder / (base + ".disabled")))
            throw Error(
                fmt::format("{} already exists. Remove it before undoing this removal.", base));
        const auto source = removed / moved_name(batch, name);
        if (!entry_exists(source)) throw Error("Removed file is missing: " + name);
        // A broken link comes back as it went; a live one must still be a stored object's.
        content::check_mod_path_unless_broken(data_dir, source);
        moves.push_back({source, target});
    }
    return moves;
}

/// Content key → SHA-512 of the mods a finished batch deleted for good.
using FinishedMods = std::map<std::string, std::string>;

bool is_finished(const FinishedMods& finished, const SharedFile& file) {
    const auto found = finished.find(file.path);
    return found != finished.end() && found->second == file.sha512;
}

/// Deletes the batch's moved mods whose source is remembered, so that they can be downloaded
/// again, and that are still as they were installed. A mod whose moved file is gone counts as
/// finished too.
FinishedMods delete_recoverable_mods(const fs::path& data_dir, const fs::path& removed,
                                     const Uuid& batch, const RemovalReceipt& receipt) {
    FinishedMods finished;
    for (const auto& name : receipt.filenames) {
        if (!finishable_mod_name(name)) continue;
        const auto key = instance_content::content_key(Kind::Mod, name);
        const auto record = std::ranges::find(receipt.records, key, &SharedFile::path);
        if (record == receipt.records.end()) continue;
        if (!mod_cache::remember_record(data_dir, *record)) continue; // it could not come back
        const auto file = removed / moved_name(batch, name);
        if (exists_or_fails(file)) {
            if (content::check_mod_path_unless_broken(data_dir, file)) {
                // A link to the recorded object that is gone holds nothing; any other stays.
                std::error_code code;
                const auto target = fs::read_symlink(file, code);
                if (code) throw orvane::system_error(code);
                if (target != content::object_path(data_dir, record->sha512)) continue;
            } else if (!orvane::same_hex(content::digest(file), record->sha512)) {
                continue;
            }
            if (::unlink(orvane::system_path(file)) != 0) throw orvane::errno_error();
        }
        finished.insert_or_assign(key, record->sha512);
    }
    return finished;
}

/// Drops the managed entries of finished mods that are not back in the game directory.
void forget_finished_mods(const model::Instance& instance, const FinishedMods& finished) {
    auto files = modpack::shared_files(instance);
    const auto before = files.size();
    std::erase_if(files, [&](const SharedFile& file) {
        return is_finished(finished, file) && !still_present(instance.directory, file.path);
    });
    if (files.size() != before) modpack::write_shared_files(instance, files);
}

/// Deletes the receipt once every name is finished; otherwise keeps the rest undoable for
/// good, no longer ending with the undo notice.
void settle_receipt(const fs::path& path, RemovalReceipt receipt, const FinishedMods& finished) {
    std::erase_if(receipt.filenames, [&](const std::string& name) {
        return finished.contains(instance_content::content_key(Kind::Mod, name));
    });
    std::erase_if(receipt.records,
                  [&](const SharedFile& file) { return is_finished(finished, file); });
    if (receipt.filenames.empty()) {
        if (::unlink(orvane::system_path(path)) != 0) throw orvane::errno_error();
        return;
    }
    receipt.expire_with_toast = false;
    atomic_write(path, orvane::json::write(receipt));
}

} // namespace

content_removal::RemovedContent Store::remove_content(const Uuid& id, Kind kind,
                                                      std::string_view name,
                                                      bool include_dependents,
                                                      std::vector<std::string> expected_dependents,
                                                      std::vector<std::string> cleanup) {
    const auto inventory = content_inventory(id, kind, std::nullopt);
    const auto& rows = inventory.rows;
    if (std::ranges::find(rows, name, &model::ModFile::filename) == rows.end())
        throw Error("Content not found");

    cleanup = sorted(std::move(cleanup));
    const auto names = names_to_remove(rows, name, include_dependents,
                                       sorted(std::move(expected_dependents)), cleanup);

    const auto folder = content_dir(id, kind);
    const auto removed = folder / content_removal::removed_folder;
    reject_symlinks(removed);
    create_folders(removed);
    const auto batch = orvane::random_uuid();

    std::vector<Move> moves;
    for (const auto& moved : names) {
        const auto source = lexical_join(folder, moved);
        // A broken link is moved like any file; a live one must still be a stored object's.
        content::check_mod_path_unless_broken(data_dir_, source);
        const auto destination = removed / moved_name(batch, moved);
        if (entry_exists(destination)) throw Error("Recovery destination already exists");
        moves.push_back({source, destination});
    }

    auto receipt = removal_receipt(kind, names, modpack::shared_files(get(id)));
    // The receipt is written before the first move as well, so that a crash part way leaves
    // every file either in place or named by a receipt that finishes or undoes it.
    const auto receipt_path = removed / receipt_name(batch);
    const auto commit = content_removal::write_receipt(receipt_path, receipt);
    commit();
    try {
        content_removal::move_transaction(moves, commit);
    } catch (const Error&) {
        settle_failed_removal(receipt_path, kind, std::move(receipt), moves);
        throw;
    }
    return {batch, names, std::move(cleanup)};
}

std::vector<std::string> Store::undo_content_removal(const Uuid& id, Kind kind, const Uuid& batch) {
    const auto folder = content_dir(id, kind);
    const auto removed = folder / content_removal::removed_folder;
    const auto receipt_path = removed / receipt_name(batch);
    reject_symlinks(removed);
    reject_symlinks(receipt_path);
    const auto text = orvane::with_context("This removal can no longer be undone",
                                           [&] { return read_file(receipt_path); });
    const auto receipt = orvane::json::parse<RemovalReceipt>(text);

    const auto moves = moves_back(data_dir_, folder, batch, receipt.filenames);
    const auto keys = content_keys(kind, receipt.filenames);
    for (const auto& name : receipt.filenames) ensure_extra_content(instances(), id, kind, name);
    for (const auto& record : receipt.records) {
        if (!keys.contains(record.path)) throw Error("Invalid recovery metadata");
    }

    const auto instance = get(id);
    auto files = modpack::shared_files(instance);
    std::erase_if(files, [&](const SharedFile& file) { return keys.contains(file.path); });
    files.insert(files.end(), receipt.records.begin(), receipt.records.end());
    content_removal::move_transaction(
        moves, content_removal::write_managed_list(instance, std::move(files)));
    ::unlink(receipt_path.c_str()); // a receipt left behind names files that are gone: harmless
    return receipt.filenames;
}

void Store::finish_mod_removal(const Uuid& id, const Uuid& batch) {
    const auto instance = get(id);
    const auto removed = lexical_join(content_dir(id, Kind::Mod), content_removal::removed_folder);
    reject_symlinks(removed);
    const auto receipt_path = lexical_join(removed, receipt_name(batch));
    reject_symlinks(receipt_path);
    if (!exists_or_fails(receipt_path)) return; // finished or undone before
    auto receipt = orvane::json::parse<RemovalReceipt>(read_file(receipt_path));
    if (!receipt.expire_with_toast) return;

    const auto finished = delete_recoverable_mods(data_dir_, removed, batch, receipt);
    forget_finished_mods(instance, finished);
    settle_receipt(receipt_path, std::move(receipt), finished);
}

void Store::finish_previous_mod_removals() {
    for (const auto& instance : library_.instances) {
        try {
            const auto removed = lexical_join(instance.directory, "mods/.removed");
            reject_symlinks(removed);
            if (!exists_or_fails(removed)) continue;
            std::vector<Uuid> batches;
            for (const auto& entry : fs::directory_iterator(removed)) {
                const auto name = entry.path().filename().string();
                if (!orvane::is_utf8(name) || name.size() <= 5 || !name.ends_with(".json"))
                    continue;
                if (const auto batch =
                        orvane::parse_uuid(std::string_view(name).substr(0, name.size() - 5)))
                    batches.push_back(*batch);
            }
            for (const auto& batch : batches) finish_mod_removal(instance.id, batch);
        } catch (const std::exception& error) {
            fmt::print(stderr, "Could not finalize removed mods for {}: {}\n",
                       orvane::to_string(instance.id), error.what());
        }
    }
}

} // namespace orvane_core::store
