#pragma once

// The last stretch of every content install: the chosen versions' files fetched into the
// content store side by side, then placed into an instance's content folder all or nothing and
// recorded in its managed-content list. Mod installs, modpack installs and mod updates share it.
//
//     auto downloads = modrinth::download_mods(client, store, root, std::move(versions));
//     const auto placed = modrinth::commit_verified_content(instance, root, downloads, Kind::Mod,
//                                                           selected, verification);

#include "content/managed_list.hpp"
#include "content/object_store.hpp"
#include "files/verification.hpp"
#include "model/content_kind.hpp"
#include "model/instance.hpp"
#include "providers/modrinth.hpp"
#include "providers/modrinth_records.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane_core::modrinth {

/// A version's file, verified and held in the content store.
struct DownloadedMod {
    Version version;
    /// The file fetched; its hashes always hold "sha512", and its name is the one it gets in
    /// the instance.
    Artifact file;
    /// The read-only object in the content store.
    std::filesystem::path object;
};

/// A managed mod as the managed-content list records it.
struct InstalledMod {
    /// The recorded version; a CurseForge one has its environment emptied.
    Version version;
    /// The name in "mods".
    std::string file_name;
    std::string sha512;
    std::string storage;
};

/// The number of threads that fetch the files of one install.
inline constexpr std::size_t download_workers = 6;

/// Fetches the primary ".jar" of every version into the store, verified by its SHA-512, with six
/// threads. All versions are tried; the first failure to finish is thrown, and the objects
/// already fetched stay in the store. Results come in the order they finished.
std::vector<DownloadedMod> download_mods(const Modrinth& client, content::ContentStore& store,
                                         const std::filesystem::path& root,
                                         std::vector<Version> versions);

/// Places the downloads into the kind's folder of the instance and records them in
/// ".orvane-content.json", all or nothing: every name is checked before anything is placed, and
/// when a placement or the list write fails every file placed so far is deleted again and the
/// list stays as it was. A download whose file is already there with the same content (in any
/// letter case) is adopted without being placed. `selected` names the version the player chose;
/// the others are recorded as dependencies. Returns the number of files placed.
std::size_t commit_verified_content(const model::Instance& instance,
                                    const std::filesystem::path& root,
                                    const std::vector<DownloadedMod>& downloads,
                                    instance_content::Kind kind,
                                    const std::optional<std::string>& selected,
                                    const std::shared_ptr<verification::Cache>& receipts);

/// The managed mods of "mods" that are still there; fails with "{} was modified; remove and
/// reinstall it" for one whose file no longer has its recorded SHA-512.
std::vector<InstalledMod> verified_active_records(const model::Instance& instance,
                                                  const std::filesystem::path& root,
                                                  verification::Verification& verification);

/// The managed-content list's entries directly in "mods" with a recorded version, in order.
std::vector<InstalledMod> records(const std::vector<modpack::SharedFile>& entries);

} // namespace orvane_core::modrinth
