#pragma once

// Snapshots of an instance's content that prove nothing changed between a review and the
// change that follows it, and which managed files require which.

#include "content/managed_list.hpp"
#include "files/verification.hpp"
#include "model/content_kind.hpp"
#include "model/instance.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane_core::install_plan {

/// One instance's content of one kind, by file fingerprints (never contents).
struct Inventory {
    std::filesystem::path directory;
    std::string game_version;
    model::Loader loader;
    /// The fingerprint of ".orvane-content.json"; absent when it does not exist.
    std::optional<verification::Fingerprint> managed_list;
    /// Each accepted content file: its path, to its canonical path and that one's fingerprint.
    std::map<std::filesystem::path, std::pair<std::filesystem::path, verification::Fingerprint>>
        files;

    /// Reads the snapshot; `include_disabled` counts files ending in ".disabled" too. A managed
    /// link that does not point at its own object fails the read.
    static Inventory read(const model::Instance& instance, instance_content::Kind kind,
                          const std::filesystem::path& root, bool include_disabled);

    bool operator==(const Inventory&) const = default;
};

/// For each managed file of the kind present on disk (enabled or disabled) with a recorded
/// version: the names of the other such files whose versions require it.
std::map<std::string, std::vector<std::string>>
required_by(const model::Instance& instance, const std::vector<modpack::SharedFile>& managed,
            instance_content::Kind kind);

} // namespace orvane_core::install_plan
