#pragma once

// Filling a staging folder: every pack file fetched into the content store by six workers and
// placed, then the overrides extracted from the pack archive. Mod and resource-pack archives
// are placed as shared content (a link to, or copy of, the stored object with a checksum
// receipt); every other file is a private, writable copy.

#include "content/managed_list.hpp"
#include "packs/staging.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvane_core::modpack {

/// A placed file: its managed-content entry, with the storage "private" for a plain copy.
using Placed = SharedFile;

struct Placement {
    const std::filesystem::path& root;
    const std::filesystem::path& folder;
    const orvane::archive::ZipReader& archive;
    pack_install::Install& install;
    verification::InstalledReceipts& receipts;
    const Fetch& fetch;
};

/// Places one pack file from the content store.
Placed place_file(const Placement& placement, const PackFile& file);

/// Places the files with six workers, then extracts the overrides in path order: the download
/// entries followed by the overrides placed as shared content.
std::vector<Placed> place_all(const Placement& placement, const std::vector<PackFile>& files,
                              const std::map<std::string, std::size_t>& overrides);

} // namespace orvane_core::modpack
