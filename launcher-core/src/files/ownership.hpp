#pragma once

#include "support/uuid.hpp"

#include <filesystem>
#include <string_view>

namespace orvane_core::store {

/// The file in every instance folder that names its owner: the instance identifier in
/// canonical text, without a line end. It is the first thing written into a folder and the
/// last thing deleted from it, so a folder without one is never taken for an instance's.
inline constexpr std::string_view marker_name = ".orvane-instance";

/// Creates the marker of `id` in `folder` as a new file (never replacing one), synced to
/// storage with its folder entry. Fails with the system error.
void write_marker(const std::filesystem::path& folder, const orvane::Uuid& id);

} // namespace orvane_core::store
