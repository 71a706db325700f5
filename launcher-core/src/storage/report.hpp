#pragma once

// How the launcher's disk space is used, and the shared downloads that no instance needs any
// more: modpack archives kept in the content store ("archives") and mod downloads that no
// instance links to ("mods"). A walk measures the data directory and every instance folder,
// counting each file identity once; unused objects are inspected (a pack archive, or a mod
// whose recorded source can fetch it again) before they are offered for removal.
//
// "cache/storage/report-v1.json" keeps the last report, "cache/storage/inspections-v1.json"
// the verdicts on unused objects while they are unchanged, and "cache/storage/unused/{name}"
// marks when an object was first seen unused.

#include "files/verification.hpp"
#include "model/instance.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace orvane_core::storage {

/// Called before a walk and as it works; its error ends the walk.
using ContinueCheck = std::function<void()>;

struct InstanceUsage {
    orvane::Uuid id;
    std::string name;
    std::uint64_t private_bytes = 0;
    std::uint64_t shared_bytes = 0;
    bool operator==(const InstanceUsage&) const = default;
};
BOOST_DESCRIBE_STRUCT(InstanceUsage, (), (id, name, private_bytes, shared_bytes))

/// The objects a cleanup of one kind may remove, by object name, and their total size.
struct CleanupPreview {
    std::uint64_t bytes = 0;
    std::vector<std::string> candidates;
    bool operator==(const CleanupPreview&) const = default;
};
BOOST_DESCRIBE_STRUCT(CleanupPreview, (), (bytes, candidates))

struct Report {
    std::filesystem::path root;
    std::uint64_t total_bytes = 0;
    std::uint64_t available_bytes = 0;
    std::uint64_t shared_savings_bytes = 0;
    std::map<std::string, std::uint64_t> categories;
    std::vector<InstanceUsage> instances;
    CleanupPreview archives;
    CleanupPreview mods;
    /// A modpack install is pending (its journal lists it): nothing is offered for removal.
    bool cleanup_paused = false;
    bool operator==(const Report&) const = default;
};
BOOST_DESCRIBE_STRUCT(Report, (),
                      (root, total_bytes, available_bytes, shared_savings_bytes, categories,
                       instances, archives, mods, cleanup_paused))

/// The verdict on one unused object while its fingerprint is unchanged.
struct Inspection {
    verification::Fingerprint fingerprint;
    bool pack = false;
    /// Whether the object's SHA-512 equals its name; absent when not computed.
    std::optional<bool> matches_hash;
    bool operator==(const Inspection&) const = default;
};
BOOST_DESCRIBE_STRUCT(Inspection, (), (fingerprint, pack, matches_hash))

enum class CleanupKind { archives, mods };
BOOST_DESCRIBE_ENUM(CleanupKind, archives, mods)

struct Cleanup {
    std::uint64_t removed_bytes = 0;
    std::uint64_t removed_files = 0;
    bool operator==(const Cleanup&) const = default;
};
BOOST_DESCRIBE_STRUCT(Cleanup, (), (removed_bytes, removed_files))

/// An entry of a managed-content list or of a removal receipt, as far as the walk reads it.
struct HashRecord {
    std::string sha512;
};
BOOST_DESCRIBE_STRUCT(HashRecord, (), (sha512))

/// The outcome of an automatic cleanup: skipped (try again later), done, or failed.
struct Skipped {};
using AutomaticCleanup = std::variant<Skipped, Cleanup, orvane::Error>;

/// What a walk needs to know beyond the files.
struct Walk {
    std::filesystem::path root;
    std::vector<model::Instance> instances;
    ContinueCheck keep_going;
};

/// The category of a path relative to the data directory.
std::string category(const std::filesystem::path& relative);

/// Adds the object names that the document at `path` references (a managed-content list, a
/// pack's file map or a removal receipt), lower-cased, to `referenced`; other files are
/// ignored.
void collect_receipt(const std::filesystem::path& path, std::set<std::string>& referenced);

/// Whether the file is a Modrinth or CurseForge modpack archive.
bool is_pack_archive(const std::filesystem::path& path);

/// The identity, link count and size of the file `path` names, links followed.
struct FileInfo {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
    std::uint64_t size = 0;
};
FileInfo file_info(const std::filesystem::path& path);

/// Measures the data directory; with candidates, also lists the unused objects at least
/// `min_age_days` old, inspected afresh.
Report scan(const Walk& walk, bool with_candidates, std::uint32_t min_age_days);

/// Deletes the requested names that a fresh scan lists as candidates of `kind`, each once.
Cleanup cleanup(const Walk& walk, CleanupKind kind, const std::vector<std::string>& requested);

/// The last saved report of this data directory; nothing on any failure.
std::optional<Report> cached_report(const std::filesystem::path& root);

/// Walks with candidates, reusing the saved inspections, marks the unused objects and saves
/// the report.
Report refresh_report(const Walk& walk);

/// The objects a manual cleanup would offer that have been unused for longer than
/// `retention_days`; none while a modpack install is pending.
std::vector<std::string> expired_downloads(const Walk& walk, std::uint32_t retention_days);

/// Deletes the objects and their retention markers.
Cleanup remove_objects(const std::filesystem::path& root, const std::vector<std::string>& names,
                       const ContinueCheck& keep_going);

} // namespace orvane_core::storage

namespace orvane_core::storage::retention {

/// Marks the object as unused from now on, unless a marker exists; returns the marker's age.
std::chrono::seconds observe(const std::filesystem::path& root, std::string_view sha512);

} // namespace orvane_core::storage::retention

namespace orvane::json {

template <>
struct Rules<orvane_core::storage::InstanceUsage> : CamelCaseRecord {};
template <>
struct Rules<orvane_core::storage::CleanupPreview> : CamelCaseRecord {};
template <>
struct Rules<orvane_core::storage::Report> : CamelCaseRecord {};
template <>
struct Rules<orvane_core::storage::Cleanup> : CamelCaseRecord {};

} // namespace orvane::json
