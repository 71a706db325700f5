#pragma once

// What sits around a pack install and every launch: fetching a Modrinth pack archive into the
// content store, and the check of an instance's managed files before its game starts.

#include "content/mod_cache.hpp"
#include "content/object_store.hpp"
#include "files/verification.hpp"
#include "model/instance.hpp"
#include "net/network.hpp"
#include "providers/modrinth_records.hpp"

#include <filesystem>

namespace orvane_core::modpack {

/// The verified archive object of a pack version's file, by its SHA-512 and size.
std::filesystem::path fetch_archive(const net::Network& network, content::ContentStore& store,
                                    const std::filesystem::path& root,
                                    const modrinth::Artifact& file,
                                    const content::Progress& progress);

/// Before a launch: restores managed mods whose stored object has gone, refuses managed files
/// changed on disk and recorded mod versions that do not fit the instance. The first failing
/// entry ends the check.
void verify_launch_files(const model::Instance& instance, const std::filesystem::path& root,
                         verification::Verification& verification, const net::Network& network,
                         content::ContentStore& store,
                         const mod_cache::CurseForgeLookup& curseforge);

} // namespace orvane_core::modpack
