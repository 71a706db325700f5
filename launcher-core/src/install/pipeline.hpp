#pragma once

// The install pipeline: from one instance to its launch plan, fetching and checking every file
// the game needs on the way.

#include "install/java.hpp"
#include "model/instance.hpp"
#include "model/launch_plan.hpp"
#include "net/network.hpp"
#include "session/process.hpp"
#include "session/quick_play.hpp"

#include <filesystem>
#include <optional>

namespace orvane_core::install {

/// Installs what `instance` needs below the data directory and returns its launch plan, also
/// written redacted to "plans/{id}.json". In order: the instance and its game directory's
/// ownership, the Quick Play world, the game version in the manifest, its profile, the Java
/// runtime, the client jar, the mod loader, libraries and natives, assets, and the plan.
///
/// Every fetch goes through a copy of `network` that also reuses verified files of the official
/// game folder; its sinks hear the progress. `java_checks` is the process's Java inspection
/// cache; `processes` runs official loader installers; `destination` is the world or server
/// that Quick Play opens. Blocks on the caller's thread, taking no
/// lock: keeping other installs and changes of the instance away is the caller's part. A
/// failure leaves what was fetched so far, to be reused after verification.
Prepared prepare_profiled(const net::Network& network, const model::Instance& instance,
                          const std::filesystem::path& data_directory,
                          process::Processes& processes, java::Cache& java_checks,
                          const std::optional<quick_play::RecentPlay>& destination);

} // namespace orvane_core::install
