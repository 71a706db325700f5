#pragma once

// The last phase of an install: the launch variables, the whole argument list, the launch plan
// and its redacted copy in "plans/{id}.json".

#include "install/artifacts.hpp"
#include "install/metadata.hpp"
#include "install/rules.hpp"
#include "session/quick_play_targets.hpp"
#include "support/json.hpp"
#include "support/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::install {

struct PlanWindow {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    bool fullscreen = false;
};

/// What the plan reads of the instance.
struct PlanInstance {
    orvane::Uuid id{};
    std::string game_version;
    std::filesystem::path directory;
    std::optional<PlanWindow> window;
    /// The instance's own JVM options: presets and custom arguments, then the heap options.
    std::vector<std::string> jvm_args;
};

/// Everything the install has gathered for the plan.
struct PlanInputs {
    orvane::json::Value profile; // the merged version profile
    java::Java java;
    std::vector<std::filesystem::path> classpath; // libraries in profile order, client jar last
    std::filesystem::path natives_directory;
    std::filesystem::path client_jar;
    std::filesystem::path game_root; // the folder "cache" of the data directory
    std::string asset_index;         // the asset index id
    PlanInstance instance;
    std::optional<quick_play::Destination> destination;
};

/// The file operations the plan relies on: the path rules, atomic writes and downloads.
struct PlanFiles {
    /// Joins a relative path from metadata under a base, refusing one that could leave it.
    std::function<std::filesystem::path(const std::filesystem::path& base,
                                        const std::filesystem::path& relative)>
        safe_join;
    /// Refuses a managed path that passes through a symbolic link.
    std::function<void(const std::filesystem::path&)> reject_symlinks;
    /// Replaces a file's content whole.
    std::function<void(const std::filesystem::path&, std::string_view)> atomic_write;
    /// Makes the file present and verified at the target.
    std::function<void(const ArtifactDownload&, const std::filesystem::path& target)> download;
};

/// The launch variables of the table the profile's placeholders draw on. The six account
/// placeholders map to themselves. Fails with "Missing profile ID".
metadata::Variables launch_variables(const PlanInputs& inputs);

/// Appends ",{client jar file name}" to every "-DignoreList=" argument that does not list it.
/// Fails with "Invalid Minecraft client filename" for a name that is not UTF-8.
void exclude_vanilla_from_bootstrap(std::vector<std::string>& jvm_args,
                                    const std::filesystem::path& client_jar);

/// Builds the plan: fetches the logging configuration and creates the Quick Play log folder
/// when the profile uses them, and writes nothing else.
Prepared build_plan(const PlanInputs& inputs, const PlanFiles& files);

/// Writes the redacted plan to "plans/{id}.json" of the data directory, pretty-printed, unless
/// the file already holds exactly that text.
void write_plan_file(const std::filesystem::path& data_directory, const orvane::Uuid& id,
                     const Prepared& plan, const PlanFiles& files);

/// `build_plan`, then `write_plan_file`; returns the plan with its placeholders.
Prepared launch_plan(const std::filesystem::path& data_directory, const PlanInputs& inputs,
                     const PlanFiles& files);

} // namespace orvane_core::install
