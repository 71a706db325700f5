/*
 * Fetches a pack archive by its SHA-512 and checks an instance's managed files before launch.
 * verify_launch_files runs each shared file through Check, which first relinks a mod whose target
 * has gone, then compares the content with the recorded hash and last looks at the recorded
 * version. A failing step throws, so later entries are not reached.
 */
#include "packs/launch_files.hpp"

#include "content/linking.hpp"
#include "content/managed_list.hpp"
#include "files/paths.hpp"
#include "providers/version_rules.hpp"
#include "support/error.hpp"

#include <fmt/format.h>

#include <system_error>

namespace orvane_core::modpack {

namespace fs = std::filesystem;
using orvane::Error;
using orvane::with_context;

namespace {

// True for a link whose target is missing. The status must describe the link itself, while exists
// follows it. Errors other than "not found" are thrown, so an unreadable target is not mistaken
// for a missing one.
bool dangling(const fs::path& path, const fs::file_status& status) {
    if (!fs::is_symlink(status)) return false;
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (error && !orvane::is_not_found(error)) throw orvane::system_error(error);
    return !exists;
}

// Holds only references to the caller's objects, so it must not outlive the verify_launch_files
// call that builds it.
struct Check {
    const model::Instance& instance;
    const fs::path& root;
    verification::Verification& verification;
    const net::Network& network;
    content::ContentStore& store;
    const mod_cache::CurseForgeLookup& curseforge;

    void restore(const fs::path& link, const SharedFile& entry) const {
        with_context(fmt::format("Could not restore {}", entry.path), [&] {
            mod_cache::restore_link(root, link, entry.sha512, network, store, curseforge);
        });
    }

    void version_fits(const SharedFile& entry) const {
        if (!entry.version || !entry.path.starts_with("mods/")) return;
        // The search starts at 5, the length of "mods/", so "mods/a.jar" passes and
        // "mods/sub/a.jar" is refused.
        if (entry.path.find('/', 5) != std::string::npos)
            throw Error("Invalid managed mod filename");
        const auto loader = modrinth::loader(instance);
        // Works on a copy, so clearing the environment of a "cf:" version affects this comparison
        // and not the instance's record.
        auto version = *entry.version;
        if (version.id.starts_with("cf:")) version.environment.clear();
        modrinth::compatible(version, instance.game_version, loader);
    }

    void entry(const SharedFile& entry) const {
        // The file itself may be a link into the content store; the folders above it may not.
        const auto path = store::lexical_join(instance.directory, entry.path);
        store::reject_symlinks(path.parent_path());
        const bool mod = entry.path.starts_with("mods/");
        const auto status = store::entry_status(path);
        if (!status) {
            // A missing file is no error. For a mod, the ".disabled" name is tried too: a dangling
            // link there is restored so the mod can be enabled again, but its content and version
            // are not checked.
            if (!mod) return;
            const auto disabled = store::lexical_join(instance.directory, entry.path + ".disabled");
            if (const auto off = store::entry_status(disabled); off && dangling(disabled, *off))
                restore(disabled, entry);
            return;
        }
        // Has to precede the hash check, which could not read through a dangling link.
        if (mod && dangling(path, *status)) restore(path, entry);
        content::check_mod_path(root, path);
        // Compares content by SHA-512; no expected size is given.
        if (!verification.check_sized(path, entry.sha512, std::nullopt)) {
            throw Error(fmt::format("{} was modified; remove and reinstall this mod", entry.path));
        }
        version_fits(entry);
    }
};

} // namespace

fs::path fetch_archive(const net::Network& network, content::ContentStore& store,
                       const fs::path& root, const modrinth::Artifact& file,
                       const content::Progress& progress) {
    const auto sha512 = file.hashes.find("sha512");
    // SHA-512 is both the check and the store's key for the archive, so a file that lists only
    // other hashes is refused before any download.
    if (sha512 == file.hashes.end()) throw Error("Missing pack checksum");
    return store.fetch_with_progress(root, network, {file.url}, sha512->second, file.size, false,
                                     progress);
}

void verify_launch_files(const model::Instance& instance, const fs::path& root,
                         verification::Verification& verification, const net::Network& network,
                         content::ContentStore& store,
                         const mod_cache::CurseForgeLookup& curseforge) {
    const Check check{instance, root, verification, network, store, curseforge};
    for (const auto& entry : shared_files(instance)) check.entry(entry);
}

} // namespace orvane_core::modpack
