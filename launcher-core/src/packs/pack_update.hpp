#pragma once

// Moving a pack-linked instance onto another version of its pack. The new version is staged
// beside the instance; `apply` carries the player's own files into the staged folder, swaps
// the two folders by two renames and replaces the record. The swap journal "swap.json" and the
// revision marker in the new folder let `recover` finish or undo a swap that a crash cut short.

#include "instances/store.hpp"
#include "packs/staging.hpp"
#include "support/guarded.hpp"
#include "support/uuid.hpp"

#include <filesystem>

namespace orvane_core::pack_update {

inline constexpr std::string_view revision_name = ".orvane-pack-revision";

struct Swap {
    orvane::Uuid token;
    model::Instance profile;

    std::filesystem::path journal(const std::filesystem::path& root) const;
    std::filesystem::path backup() const;
};
BOOST_DESCRIBE_STRUCT(Swap, (), (token, profile))

/// Carries the player's files from the instance folder into the staged folder and writes the
/// merged managed-content list there.
void merge_files(const std::filesystem::path& root, const model::Instance& instance,
                 const std::filesystem::path& staged);

/// Swaps the staged pack into the instance it updates; the new record.
model::Instance apply(orvane::Guarded<store::Store>& store, const std::filesystem::path& root,
                      modpack::StagedPack staged);

/// Finishes (true) or undoes (false) an interrupted swap of the instance; false when there was
/// none.
bool recover(store::Store& store, const model::Instance& instance);

} // namespace orvane_core::pack_update
