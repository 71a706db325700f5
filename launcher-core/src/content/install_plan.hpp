#pragma once

// Snapshots of an instance's content that prove nothing changed between a review and the
// change that follows it, the review slots that let the dependency preview, the requirements
// check and the install share one resolution, and which managed files require which.

#include "content/managed_list.hpp"
#include "files/verification.hpp"
#include "model/content_kind.hpp"
#include "model/instance.hpp"
#include "providers/modrinth_records.hpp"
#include "providers/resolution.hpp"
#include "support/guarded.hpp"
#include "support/uuid.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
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

/// What one review slot keeps: the plans resolved against one snapshot of the content.
struct Reviewed {
    std::optional<Inventory> content_snapshot;
    std::optional<std::chrono::steady_clock::time_point> reviewed_at;
    /// The installed mods as mod resolution indexed them, built once per snapshot.
    std::optional<modrinth::InstalledIndex> installed;
    /// Requested version to the versions it brings (itself and its additions).
    std::unordered_map<std::string, std::vector<modrinth::Version>> plans;
};

/// How long a snapshot serves, and how many plans and idle slots are kept.
inline constexpr auto review_lifetime = std::chrono::seconds(300);
inline constexpr std::size_t max_plans = 32;
inline constexpr std::size_t max_idle_slots = 32;

using Slot = std::shared_ptr<orvane::Guarded<Reviewed>>;
using Clock = std::function<std::chrono::steady_clock::time_point()>;

/// The review slots of the launcher, in memory only: one per instance, kind and provider.
class Cache {
public:
    explicit Cache(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

    /// The slot of the key, created empty when there is none. Past 32 slots a new key first
    /// evicts the idle slot reviewed longest ago; slots in use are never evicted.
    Slot slot(const orvane::Uuid& id, instance_content::Kind kind, bool curseforge);

    std::chrono::steady_clock::time_point now() const { return clock_(); }

private:
    using Key = std::tuple<orvane::Uuid, instance_content::Kind, bool>;

    Clock clock_;
    orvane::Guarded<std::map<Key, Slot>> slots_;
};

/// One dependency that an install would add, as the preview shows it.
struct DependencyPreview {
    std::string project_id;
    std::string id;
    std::string name;
};
BOOST_DESCRIBE_STRUCT(DependencyPreview, (), (project_id, id, name))

/// Resolves a version not yet planned; it may fill the slot's `installed`.
using Resolve = std::function<std::vector<modrinth::Version>(Reviewed& slot)>;

/// The versions that installing `version` into the instance brings, resolved at most once while
/// the kind's active content stays unchanged and for at most 300 s. The slot stays locked for
/// the whole review. When the content changes during the resolution the slot is emptied and
/// the review fails with "Instance content changed while checking dependencies. Retry the
/// installation."; a failed resolution leaves the slot as it was.
std::vector<modrinth::Version> review(Cache& cache, const model::Instance& instance,
                                      instance_content::Kind kind, bool curseforge,
                                      const std::filesystem::path& root, const std::string& version,
                                      const Resolve& resolve);

/// For each managed file of the kind present on disk (enabled or disabled) with a recorded
/// version: the names of the other such files whose versions require it.
std::map<std::string, std::vector<std::string>>
required_by(const model::Instance& instance, const std::vector<modpack::SharedFile>& managed,
            instance_content::Kind kind);

} // namespace orvane_core::install_plan
