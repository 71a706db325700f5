/*
 * Puts downloaded files into an instance's content folder and keeps the managed list in step with
 * them. Downloads land in the content store first; a commit then works out a complete plan, links
 * and verifies each new file, writes the list and finally publishes the receipts. If linking,
 * verifying or writing the list fails, the new links are taken back. The reading side turns the
 * list's mod entries back into versions and checks the files on disk against their recorded
 * hashes.
 */
#include "content/verified_content.hpp"

#include "content/linking.hpp"
#include "content/mod_cache.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "providers/version_rules.hpp"
#include "support/error.hpp"
#include "support/parallel.hpp"
#include "support/text.hpp"
#include "support/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace orvane_core::modrinth {

namespace fs = std::filesystem;
using instance_content::Kind;
using modpack::SharedFile;
using orvane::Error;

namespace {

/// The lower-case name of every entry of the content folder, to its actual name.
using FolderMap = std::unordered_map<std::string, std::string>;

// One file to link. `download` points into the caller's vector of downloads, which must stay alive
// and unchanged until the plan has been carried out.
struct Placement {
    const DownloadedMod* download;
    fs::path destination;
    std::string key; // the managed-content list's path: "{folder}/{name}"
    std::string sha512;
};

/// Everything one commit works out before it touches the folder.
struct Plan {
    std::vector<SharedFile> list;
    std::vector<Placement> placements;
    verification::InstalledReceipts receipts;
};

// Gives an empty string when the artifact names no SHA-512. Lower case gives each digest a single
// spelling in the list.
std::string sha512_of(const Artifact& file) {
    const auto hash = file.hashes.find("sha512");
    return hash == file.hashes.end() ? std::string() : orvane::ascii_lower(hash->second);
}

fs::path content_folder(const model::Instance& instance, Kind kind) {
    const auto folder =
        store::lexical_join(instance.directory, std::string(instance_content::folder(kind)));
    // Checked before the folders are created, so that nothing is created through a link.
    store::reject_symlinks(folder);
    store::create_folders(folder);
    return folder;
}

FolderMap read_folder(const fs::path& folder) {
    FolderMap names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        auto name = orvane::utf8_lossy(entry.path().filename().string());
        // `std::move` is only a cast here, so `lower_case` still reads the whole name before the
        // map takes it. When two entries differ only in case, the first one read stays.
        names.emplace(orvane::lower_case(name), std::move(name));
    }
    return names;
}

/// The entry that now stands for `key`, replacing every earlier one of that path.
void record(std::vector<SharedFile>& list, SharedFile entry) {
    std::erase_if(list, [&](const SharedFile& old) { return old.path == entry.path; });
    list.push_back(std::move(entry));
}

/// A file of the download's name is there already: it is kept when it holds the same content.
void adopt(Plan& plan, const fs::path& root, const fs::path& folder, std::string_view folder_name,
           const std::string& existing, const DownloadedMod& download, const std::string& sha512) {
    const auto path = folder / existing;
    content::check_mod_path(root, path);
    // Built from the name on disk, not the download's: if "Foo.jar" is there and "foo.jar" is
    // downloaded, the entry stays under "Foo.jar" and no second path appears in the list.
    const auto key = fmt::format("{}/{}", folder_name, existing);
    // A mismatch ends the commit while it is still being planned, before any file has been linked.
    try {
        plan.receipts.verify(path, key, sha512);
    } catch (const Error&) {
        orvane::rethrow_with_context(fmt::format(
            "A different {} already exists; remove it before installing", download.file.filename));
    }
    // A file already in the list keeps its storage, dependency flag and kept flag, and only its
    // hash and version are set anew. A file that was not listed is entered as "copy".
    const auto old = std::ranges::find(plan.list, key, &SharedFile::path);
    SharedFile entry{.path = key, .sha512 = sha512, .storage = "copy", .version = download.version};
    if (old != plan.list.end()) {
        entry.storage = old->storage;
        entry.dependency = old->dependency;
        entry.kept = old->kept;
    }
    record(plan.list, std::move(entry));
}

/// Checks every download's name and decides where it goes; nothing is placed yet.
Plan plan_commit(const model::Instance& instance, const fs::path& root, const fs::path& folder,
                 const std::vector<DownloadedMod>& downloads, Kind kind,
                 const std::optional<std::string>& selected) {
    const auto folder_name = instance_content::folder(kind);
    const auto bundled = modpack::bundled_files(instance);
    Plan plan{.list = modpack::shared_files(instance)};
    // A version that came in as a dependency stops being one when it is selected itself. This must
    // precede the loop below, because `adopt` carries the flag over from the list.
    if (selected) {
        for (auto& entry : plan.list) {
            if (entry.version && entry.version->id == *selected) entry.dependency = false;
        }
    }
    auto names = read_folder(folder);
    // Kept apart from `names`, which holds files on disk as well as planned ones. Without it, a
    // second download of the same name would go to `adopt`, which would try to verify a file that
    // is not there yet.
    std::set<std::string> claimed;
    for (const auto& download : downloads) {
        const auto& name = download.file.filename;
        const auto lower = orvane::lower_case(name);
        if (!claimed.insert(lower).second)
            throw Error(fmt::format("Selected mods use the same filename: {}", name));
        const auto sha512 = sha512_of(download.file);
        // Done ahead of the branches below, so that a mod whose file is already in the folder is
        // remembered too.
        if (kind == Kind::Mod) {
            if (const auto source = mod_cache::Source::from_version(download.version, name, sha512))
                source->remember(root, sha512);
        }
        if (const auto existing = names.find(lower); existing != names.end()) {
            adopt(plan, root, folder, folder_name, existing->second, download, sha512);
            continue;
        }
        // Both sides are in lower case, so "Foo.jar" is refused even when the folder holds
        // "foo.JAR.disabled".
        if (names.contains(orvane::lower_case(name + ".disabled")))
            throw Error(fmt::format("{} is disabled; enable or remove it first", name));
        if (bundled.contains(modpack::bundled_path(kind, name)))
            throw Error("This filename belongs to the modpack");
        auto destination = portable_path(folder, name);
        names.emplace(lower, name);
        plan.placements.push_back(
            {&download, std::move(destination), fmt::format("{}/{}", folder_name, name), sha512});
    }
    return plan;
}

/// Links and verifies every planned file in `folder` and writes the list; `created` collects
/// what was linked, so that the caller can take it back.
void place(Plan& plan, const model::Instance& instance, const fs::path& folder, Kind kind,
           const std::optional<std::string>& selected, std::vector<fs::path>& created) {
    for (const auto& placement : plan.placements) {
        const auto storage = content::link(placement.download->object, placement.destination,
                                           kind == Kind::ResourcePack);
        // Noted before the verification, so that a link whose content turns out wrong is taken
        // back as well.
        created.push_back(placement.destination);
        // Verifies the file at its destination rather than the stored object, so the receipt
        // speaks for what the instance will use.
        plan.receipts.verify(placement.destination, placement.key, placement.sha512);
        const auto& version = placement.download->version;
        // With "A" selected, version "A" is entered as chosen and a version "B" as a dependency.
        // With nothing selected, no placed version is marked as a dependency.
        record(plan.list, {.dependency = selected && *selected != version.id,
                           .path = placement.key,
                           .sha512 = placement.sha512,
                           .storage = storage,
                           .version = version});
    }
    // The list may only name links that would survive a power cut.
    store::sync_folder(folder);
    // Written last, once all links exist and are verified; an earlier failure leaves the old list
    // untouched while the caller removes the links.
    modpack::write_shared_files(instance, plan.list);
}

} // namespace

std::vector<DownloadedMod> download_mods(const Modrinth& client, content::ContentStore& store,
                                         const fs::path& root, std::vector<Version> versions) {
    const auto& network = client.network();
    // Each result carries its own version and file, so callers need not match results to the order
    // of the input.
    return orvane::completion_ordered(download_workers, std::move(versions), [&](Version& version) {
        auto file = primary(version, ".jar");
        // Reads the artifact's address, hash and size before the next line moves the artifact into
        // the result.
        const auto object = store.fetch(root, network, {file.url}, sha512_of(file), file.size);
        return DownloadedMod{std::move(version), std::move(file), object};
    });
}

std::size_t commit_verified_content(const model::Instance& instance, const fs::path& root,
                                    const std::vector<DownloadedMod>& downloads, Kind kind,
                                    const std::optional<std::string>& selected,
                                    const std::shared_ptr<verification::Cache>& receipts) {
    const auto folder = content_folder(instance, kind);
    auto plan = plan_commit(instance, root, folder, downloads, kind, selected);
    std::vector<fs::path> created;
    try {
        place(plan, instance, folder, kind, selected, created);
    } catch (...) {
        // Only links made by this commit are removed; files that were adopted stay. Removal errors
        // are ignored so that the original failure is the one that reaches the caller.
        for (const auto& path : created) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
        throw;
    }
    // Reached only when the list has been written, so a commit that was taken back publishes no
    // receipts.
    verification::InstalledReceipts::publish(std::move(plan.receipts), instance.directory, root,
                                             receipts, content::check_mod_path);
    // Counts new links only: five downloads of which two were already in the folder give 3.
    return created.size();
}

std::vector<InstalledMod> verified_active_records(const model::Instance& instance,
                                                  const fs::path& root,
                                                  verification::Verification& verification) {
    std::vector<InstalledMod> active;
    for (auto& mod : records(modpack::shared_files(instance))) {
        // Only the leading "mods/" has been cut off, so an entry "mods/sub/a.jar" arrives as
        // "sub/a.jar" and is refused here.
        if (mod.file_name.find('/') != std::string::npos)
            throw Error("Invalid managed mod filename");
        const auto path = store::lexical_join(instance.directory, "mods/" + mod.file_name);
        // Looks at the entry itself without following a link, so a link whose target is gone is
        // not mistaken for an absent mod. A mod that really is absent is skipped, while any other
        // error ends the call.
        std::error_code code;
        (void)fs::symlink_status(path, code);
        if (orvane::is_not_found(code)) continue;
        if (code) throw orvane::system_error(code);
        content::check_mod_path(root, path);
        // A SHA-512 has 128 hexadecimal digits. A recorded hash of any other length, an empty one
        // included, is reported like a changed file, without the file being checked.
        if (mod.sha512.size() != 128 || !verification.check_sized(path, mod.sha512, std::nullopt))
            throw Error(fmt::format("{} was modified; remove and reinstall it", mod.file_name));
        active.push_back(std::move(mod));
    }
    return active;
}

std::vector<InstalledMod> records(const std::vector<SharedFile>& entries) {
    static constexpr std::string_view prefix = "mods/";
    std::vector<InstalledMod> mods;
    for (const auto& entry : entries) {
        // Entries of other folders and entries without a version are left out. The path
        // "mods/a.jar" gives the file name "a.jar".
        if (!entry.path.starts_with(prefix) || !entry.version) continue;
        auto version = *entry.version;
        if (version.id.starts_with("cf:")) version.environment.clear();
        mods.push_back(
            {std::move(version), entry.path.substr(prefix.size()), entry.sha512, entry.storage});
    }
    return mods;
}

} // namespace orvane_core::modrinth
