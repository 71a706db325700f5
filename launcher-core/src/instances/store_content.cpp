/*
 * Lists the content folders of an instance and enables, disables, removes, marks or imports single
 * files in them. Work on a folder begins by comparing the marker on disk with the instance id, and
 * only then is the folder used. A listing joins three sources by name: the entries on disk, the
 * managed-content list and the files the modpack supplies. Changes refuse modpack files before
 * they touch anything; enabling and disabling are plain renames, while an import goes through the
 * content store and ends as an entry in the managed list. The instance library is only read here,
 * never written.
 */
#include "content/install_plan.hpp"
#include "content/instance_content.hpp"
#include "content/linking.hpp"
#include "content/object_store.hpp"
#include "files/atomic_write.hpp"
#include "files/ownership.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "instances/store.hpp"
#include "support/error.hpp"
#include "support/text.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace orvane_core::store {

namespace fs = std::filesystem;
using instance_content::Kind;
using model::Instance;
using orvane::Error;

namespace {

constexpr std::string_view disabled_suffix = ".disabled";

// `stat` follows links, so a file linked into the content store shows the size of the stored
// object and not that of the link. A broken link would throw here, which is why `row_of` asks only
// for entries that are not broken.
std::uint64_t size_followed(const fs::path& path) {
    struct stat status {};
    if (::stat(orvane::system_path(path), &status) != 0) throw orvane::errno_error();
    return static_cast<std::uint64_t>(status.st_size);
}

/// The row of one entry; a broken link is listed with size 0, as the file it stood for is gone.
model::ModFile row_of(const ContentEntry& entry, bool broken, const modpack::SharedFile* managed,
                      bool bundled, std::vector<std::string> required_by) {
    model::ModFile row;
    row.bundled = bundled;
    row.dependency = managed && managed->dependency;
    row.kept = managed && managed->kept;
    row.required_by = std::move(required_by);
    row.is_directory = entry.is_directory;
    // A file without a managed entry keeps the row's defaults. One recorded without a version, as
    // an import is, still gets its hash and storage but no project id.
    if (managed) {
        if (managed->version) row.project_id = managed->version->project_id;
        row.sha512 = managed->sha512;
        row.storage = managed->storage;
    }
    row.filename = entry.name;
    row.enabled = !entry.name.ends_with(disabled_suffix);
    row.size = broken ? 0 : size_followed(entry.path);
    return row;
}

/// "jar" or "zip": the text after the last "." of a file name to import.
bool has_extension(const fs::path& file, Kind kind) {
    const auto name = file.filename().string();
    // The suffix is compared with its dot and from the last dot on: "a.b.jar" yields ".jar",
    // "a.jar.disabled" yields ".disabled" and is refused, and a name without a dot never matches.
    const auto dot = name.rfind('.');
    return dot != std::string::npos &&
           std::string_view(name).substr(dot) == instance_content::suffix(kind);
}

/// `remove` for a link that holds nothing; a link that has gone meanwhile is no error.
void remove_broken_link(const fs::path& link) {
    if (::unlink(orvane::system_path(link)) != 0 && errno != ENOENT) throw orvane::errno_error();
}

/// The broken links at `target` and at its disabled name; "Mod already exists" when either
/// name holds anything else.
std::vector<fs::path> broken_links_in_place_of(const fs::path& target) {
    std::vector<fs::path> broken;
    // `+=` appends text without a separator, so "a.jar" is paired with "a.jar.disabled". The
    // result holds no link, one or two.
    for (const auto& taken : {target, fs::path(target) += disabled_suffix}) {
        if (!entry_exists(taken)) continue;
        if (!content::is_broken_link(taken)) throw Error("Mod already exists");
        broken.push_back(taken);
    }
    return broken;
}

} // namespace

fs::path Store::content_dir(const orvane::Uuid& id, Kind kind) const {
    const auto& instance = stored(id);
    if (read_file(instance.directory / marker_name) != orvane::to_string(id))
        throw Error("Instance directory ownership changed");
    const auto folder = lexical_join(instance.directory, instance_content::folder(kind));
    // Checked before the folder is created, since creating it below a symlink would do so wherever
    // that link leads.
    reject_symlinks(folder);
    create_folders(folder);
    return folder;
}

std::vector<ContentEntry> Store::content_entries(const orvane::Uuid& id, Kind kind) const {
    const auto folder = content_dir(id, kind);
    std::vector<ContentEntry> entries;
    std::error_code code;
    // An error ends the loop and is thrown after it, so a caller never takes a partly read folder
    // for the full listing.
    for (fs::directory_iterator it(folder, code); !code && it != fs::directory_iterator();
         it.increment(code)) {
        // The link itself is examined, not its target. Files linked into the store therefore
        // arrive as symlinks, and a broken link does not fail the scan.
        const auto type = it->symlink_status(code).type();
        if (code) break;
        const auto& path = it->path();
        const auto raw = path.filename().string();
        // `path` keeps the exact bytes for later file calls; only `name` is turned into valid
        // text.
        ContentEntry entry{path, orvane::utf8_lossy(raw), false};
        if (type == fs::file_type::directory) {
            if (!instance_content::accepts_directory(kind, path)) continue;
            entry.is_directory = true;
        } else if (type != fs::file_type::regular && type != fs::file_type::symlink) {
            continue;
        } else if (!instance_content::accepts(kind, raw)) {
            continue;
        }
        entries.push_back(std::move(entry));
    }
    if (code) throw orvane::system_error(code);
    return entries;
}

ContentInventory Store::content_inventory(const orvane::Uuid& id, Kind kind,
                                          std::optional<bool> bundled) const {
    const auto instance = get(id);
    const auto entries = content_entries(id, kind);
    const auto supplied = modpack::bundled_files(instance);
    const auto is_bundled = [&](const ContentEntry& entry) {
        return supplied.contains(modpack::bundled_path(kind, entry.name));
    };
    // An empty folder also returns an empty managed list, whatever the list on disk holds.
    if (entries.empty()) return {};
    // The filter only decides whether the costlier work below is done; it does not drop rows. With
    // three entries of which one is bundled, a filter of true still returns all three.
    if (bundled &&
        std::ranges::none_of(entries, [&](const auto& e) { return is_bundled(e) == *bundled; }))
        return {};

    auto managed = modpack::shared_files(instance);
    // The map points into `managed`, which must not grow or shrink until the rows are built. When
    // a path is listed twice, the later entry wins.
    std::map<std::string, const modpack::SharedFile*> by_path;
    for (const auto& file : managed) by_path.insert_or_assign(file.path, &file);
    auto required = install_plan::required_by(instance, managed, kind);

    std::vector<model::ModFile> rows;
    for (const auto& entry : entries) {
        const bool broken = content::check_mod_path_unless_broken(data_dir_, entry.path);
        const auto found = by_path.find(instance_content::content_key(kind, entry.name));
        // Requirers are looked up by base name, so a disabled mod still shows what requires it.
        const auto requirers = required.find(std::string(instance_content::base_name(entry.name)));
        rows.push_back(row_of(
            entry, broken, found == by_path.end() ? nullptr : found->second, is_bundled(entry),
            requirers == required.end() ? std::vector<std::string>{} : requirers->second));
    }
    // Names are compared byte by byte, so "B.jar" comes before "a.jar"; rows with equal names keep
    // their listing order.
    std::ranges::stable_sort(rows, {}, &model::ModFile::filename);
    return {std::move(rows), std::move(managed)};
}

std::vector<model::ModFile> Store::content_files(const orvane::Uuid& id, Kind kind) const {
    return content_inventory(id, kind, std::nullopt).rows;
}

std::vector<model::ModFile> Store::mods(const orvane::Uuid& id) const {
    return content_files(id, Kind::Mod);
}

void Store::ensure_extra_content(const std::vector<Instance>& instances, const orvane::Uuid& id,
                                 Kind kind, std::string_view name) {
    const auto instance = std::ranges::find(instances, id, &Instance::id);
    if (instance == instances.end()) throw Error("Instance not found");
    if (modpack::bundled_files(*instance).contains(modpack::bundled_path(kind, name)))
        throw Error("This file is supplied by the modpack");
}

void Store::change_content(const orvane::Uuid& id, Kind kind, std::string_view name,
                           std::string_view action) {
    const auto folder = content_dir(id, kind);
    // Refused before the name is joined to the folder, so that it stays a single path component.
    if (name.find_first_of("/\\") != std::string_view::npos) throw Error("Invalid mod filename");
    ensure_extra_content(instances(), id, kind, name);
    const auto path = lexical_join(folder, name);
    content::check_mod_path(data_dir_, path);

    const bool pack_folder = instance_content::accepts_directory(kind, path);
    std::error_code code;
    // `status` follows links: a live link to a stored object counts as a regular file, a broken
    // one does not.
    const bool is_file = fs::is_regular_file(fs::status(path, code));
    if (!pack_folder && (!instance_content::accepts(kind, name) || !is_file))
        throw Error("Content not found");
    if (pack_folder && action != "remove") throw Error("Pack folders can only be removed");
    // The action has to be checked by now, because the last branch below treats everything other
    // than "disable" and "enable" as a removal.
    if (action != "enable" && action != "disable" && action != "remove")
        throw Error("Unknown mod action");

    fs::path target;
    // Disabling "a.jar" aims at "a.jar.disabled". Disabling that name again gives the path itself,
    // and the call returns below without a rename.
    if (action == "disable") {
        target = name.ends_with(disabled_suffix)
                     ? path
                     : lexical_join(folder, std::string(name) + ".disabled");
    } else if (action == "enable") {
        target = lexical_join(folder, instance_content::base_name(name));
    } else {
        const auto removed = lexical_join(folder, content_removal::removed_folder);
        reject_symlinks(removed);
        fs::create_directories(removed, code);
        if (code) throw orvane::system_error(code);
        // The random prefix lets files of the same name be removed repeatedly without meeting an
        // earlier copy.
        target = lexical_join(removed,
                              fmt::format("{}-{}", orvane::to_string(orvane::random_uuid()), name));
    }
    if (target == path) return;
    if (entry_exists(target)) throw Error("Destination mod exists");
    rename_new(path, target);
}

void Store::change_mod(const orvane::Uuid& id, std::string_view name, std::string_view action) {
    change_content(id, Kind::Mod, name, action);
}

void Store::set_content_managed(const orvane::Uuid& id, Kind kind, std::string_view name,
                                bool managed) {
    // The file must be in the folder as well as on the managed list; an entry whose file has gone
    // is refused here.
    const auto rows = content_files(id, kind);
    if (std::ranges::find(rows, name, &model::ModFile::filename) == rows.end())
        throw Error("Content not found");
    ensure_extra_content(instances(), id, kind, name);
    const auto instance = get(id);
    auto files = modpack::shared_files(instance);
    const auto entry = std::ranges::find(files, instance_content::content_key(kind, name),
                                         &modpack::SharedFile::path);
    if (entry == files.end()) throw Error("This content is not managed");
    // `entry` points into the local copy, so nothing on disk changes until the whole list is
    // written. The two flags are set as opposites.
    entry->dependency = managed;
    entry->kept = !managed;
    modpack::write_shared_files(instance, files);
}

void Store::import_content(const orvane::Uuid& id, Kind kind, const fs::path& source) {
    std::error_code code;
    if (!fs::is_regular_file(fs::status(source, code)) || !has_extension(source, kind))
        throw Error(fmt::format("Choose a {} file", instance_content::suffix(kind)));
    if (!source.has_filename()) throw Error("Invalid filename");
    const auto name = source.filename().string();
    if (!orvane::is_utf8(name)) throw Error("Filename must be UTF-8");
    ensure_extra_content(instances(), id, kind, name);

    const auto folder = content_dir(id, kind);
    auto target = lexical_join(folder, name);
    // Tested before the link check: a mod imported earlier is a link into the store.
    const auto broken = broken_links_in_place_of(target);
    // With two broken links the target stays the plain name, so the copy comes in enabled.
    if (broken.size() == 1) target = broken.front(); // the fresh copy keeps its enabled state
    // Validated before the store or the folder is changed: a bad archive leaves no object behind
    // and the broken links in place.
    instance_content::validate_archive(kind, source);

    const auto object = content::import(data_dir_, source);
    // The old links go only after the copy is in the store, so a failed copy keeps them. They must
    // be gone before the next check, as the target may be one of them.
    for (const auto& link : broken) remove_broken_link(link);
    reject_symlinks(target);
    const auto storage = content::link(object, target, kind == Kind::ResourcePack);
    const auto instance = get(id);
    const auto sha512 = content::object_hash(object);
    const auto key = instance_content::content_key(kind, name);
    verification::InstalledReceipts receipts;
    // Until the managed list names the file, any failure takes it out of the folder again, so no
    // unrecorded import is left there. The object copied into the store stays.
    try {
        receipts.verify(target, key, sha512);
        sync_folder(folder); // the list may only name a link that would survive a power cut
        modpack::record_shared(instance, {.path = key, .sha512 = sha512, .storage = storage});
    } catch (...) {
        // Uses the error code form so that a failed delete cannot replace the exception being
        // passed on.
        fs::remove(target, code);
        throw;
    }
    // Stands outside the try block because the managed list names the file by now, and a failure
    // here must not delete it.
    verification::InstalledReceipts::publish(std::move(receipts), instance.directory, data_dir_,
                                             verification_, content::check_mod_path);
}

} // namespace orvane_core::store
