#pragma once

// The last phase of an install: the launch variables, the whole argument list, the launch plan
// and its redacted copy in "plans/{id}.json".

#include "install/artifacts.hpp"
#include "install/metadata.hpp"
#include "install/rules.hpp"
#include "model/instance.hpp"
#include "net/network.hpp"
#include "session/quick_play_targets.hpp"
#include "support/json.hpp"
#include "support/uuid.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane_core::install {

/// Everything the install has gathered for the plan.
struct PlanInputs {
    orvane::json::Value profile; // the merged version profile
    java::Java java;
    std::vector<std::filesystem::path> classpath; // libraries in profile order, client jar last
    std::filesystem::path natives_directory;
    std::filesystem::path client_jar;
    std::filesystem::path game_root; // the folder "cache" of the data directory
    std::string asset_index;         // the asset index id
    model::Instance instance;
    std::optional<quick_play::Destination> destination;
};

/// The launch variables of the table the profile's placeholders draw on. The six account
/// placeholders map to themselves. Fails with "Missing profile ID".
metadata::Variables launch_variables(const PlanInputs& inputs);

/// Appends ",{client jar file name}" to every "-DignoreList=" argument that does not list it.
/// Fails with "Invalid Minecraft client filename" for a name that is not UTF-8.
void exclude_vanilla_from_bootstrap(std::vector<std::string>& jvm_args,
                                    const std::filesystem::path& client_jar);

/// Builds the plan: fetches the logging configuration through `network` and creates the Quick
/// Play log folder when the profile uses them, and writes nothing else.
Prepared build_plan(const PlanInputs& inputs, const net::Network& network);

/// Writes the redacted plan to "plans/{id}.json" of the data directory, pretty-printed, unless
/// the file already holds exactly that text.
void write_plan_file(const std::filesystem::path& data_directory, const orvane::Uuid& id,
                     const Prepared& plan);

/// `build_plan`, then `write_plan_file`; returns the plan with its placeholders.
Prepared launch_plan(const std::filesystem::path& data_directory, const PlanInputs& inputs,
                     const net::Network& network);

} // namespace orvane_core::install
