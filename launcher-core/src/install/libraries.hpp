#pragma once

// The library phase of an install: which libraries of a merged profile apply to the Java's
// platform, where their files go, and fetching them verified.

#include "install/native_cache.hpp"
#include "model/launch_plan.hpp"
#include "net/network.hpp"
#include "support/json.hpp"

#include <filesystem>
#include <vector>

namespace orvane_core::install {

/// The files the library phase produced.
struct Libraries {
    /// Library files in profile order; the client jar is added by the caller.
    std::vector<std::filesystem::path> classpath;
    /// Native archives in profile order, with the entry prefixes not to extract.
    std::vector<native_cache::NativeArchive> natives;
};

/// Fetches every library and native archive of `profile` that applies to `java`'s platform
/// into "libraries" of `game_root`. Fails with "No profile libraries" when there is no list.
Libraries install_libraries(const net::Network& network, const orvane::json::Value& profile,
                            const std::filesystem::path& game_root, const java::Java& java);

} // namespace orvane_core::install
