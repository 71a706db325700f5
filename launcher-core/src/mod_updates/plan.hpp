#pragma once

// The mod-update operations before anything changes: identifying an instance's mod files,
// reviewing them for updates, listing one mod's version choices, and resolving the chosen
// updates with the dependencies they newly need into the versions to download.

#include "content/managed_list.hpp"
#include "files/verification.hpp"
#include "mod_updates/rules.hpp"
#include "model/instance.hpp"
#include "providers/modrinth_records.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orvane_core::mod_updates {

/// The identified mod files of an instance and the names no catalogue knows, both in the order
/// the mods folder was listed.
struct Inventory {
    std::vector<Installed> installed;
    std::vector<std::string> unmatched;
};

/// What identifying the files asks of the launcher's caches.
struct Identification {
    /// The SHA-512 of an unmanaged file, reused while the file is unchanged.
    std::function<std::string(const std::filesystem::path&)> digest;
    /// The Modrinth versions holding files with these SHA-512 hashes, for the hashes it knows.
    std::function<std::map<std::string, modrinth::Version>(const std::vector<std::string>&)> lookup;
};

/// The catalogues an operation asks. CurseForge's is built only when a mod needs it; building
/// it fails without an API key.
struct Catalogs {
    const modrinth::Catalog& modrinth;
    std::function<std::unique_ptr<modrinth::Catalog>()> curseforge;
};

/// What an inventory reads of an instance: its managed-content list and its modpack's base
/// list, read first, and then its mod files (names as on disk) in listing order.
struct Listing {
    std::vector<modpack::SharedFile> managed;
    std::set<std::string> bundled;
    std::vector<std::string> files;
};

/// The instance's managed-content list and its modpack's base list; `files` stays empty.
Listing read_lists(const model::Instance& instance);

/// Identifies the listed mod files of the instance. A managed file must
/// still match its recorded SHA-512: "{} has changed on disk. Check the file before updating."
Inventory take_inventory(const std::filesystem::path& root, const model::Instance& instance,
                         const Listing& listing, verification::Verification& verifier,
                         const Identification& identification);

/// The versions to download for the selections: the chosen versions and the required
/// dependencies they newly need, Modrinth's first. Every refusal names what to do next.
std::vector<modrinth::Version> plan_updates(const model::Instance& instance,
                                            const std::vector<Installed>& installed,
                                            const std::vector<Selection>& selections,
                                            const Catalogs& catalogs);

/// Reviews every eligible mod with four workers; a failed catalogue query marks the review
/// incomplete instead of failing it.
Review check_updates(const model::Instance& instance, const Inventory& inventory,
                     const Catalogs& catalogs);

/// The versions the installed file `filename` may switch to, older ones included, with the
/// newest real update recommended.
VersionChoices version_choices(const model::Instance& instance, const Inventory& inventory,
                               const std::string& filename, const Catalogs& catalogs);

/// The plan's versions that no selection chose, in plan order.
std::vector<install_plan::DependencyPreview>
added_dependencies(const std::vector<modrinth::Version>& plan,
                   const std::vector<Selection>& selections);

} // namespace orvane_core::mod_updates
