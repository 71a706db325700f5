#pragma once

// The content index "cache/content-index-v1.sqlite": for every instance and content kind (a
// scope), which files the kind's folder holds, their SHA-512 and, where known, their provider
// project; and which Modrinth project a SHA-512 belongs to, as hash lookups found. A scope is
// trusted only while the caller's directory stamp equals the one stored with it.

#include "files/verification.hpp"
#include "model/content_kind.hpp"
#include "model/instance.hpp"
#include "support/digest.hpp"
#include "support/uuid.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane_core::content_index {

struct File {
    /// The entry name in the kind folder as its bytes stand, ".disabled" included; it need not
    /// be UTF-8.
    std::string filename;
    std::string hash;
    std::optional<std::string> project;
};

/// One scope to be written.
struct Scope {
    instance_content::Kind kind;
    std::string stamp;
    std::string inventory;
    std::vector<File> files;
};

/// The two stamps of one scope: its folder's and its content's.
struct ScopeStamps {
    std::string stamp;
    std::string inventory;
    bool operator==(const ScopeStamps&) const = default;
};

class Index {
public:
    /// Opens the index of the data directory. A file SQLite calls corrupt or not a database is
    /// deleted and created again; any other trouble keeps the index in memory for this run,
    /// silently. Fails only when not even that can be opened.
    static Index open(const std::filesystem::path& root);

    Index(Index&&) noexcept;
    Index& operator=(Index&&) noexcept;
    ~Index();

    /// Replaces the named scopes of one instance, with all their files, in one transaction.
    void replace(const orvane::Uuid& instance, const std::vector<Scope>& scopes);

    /// Records the outcome of a lookup for every hash: the project found (kept 30 days) or none
    /// (kept an hour).
    void record_identities(const std::vector<std::string>& hashes,
                           const std::map<std::string, std::string>& projects);

    /// Removes every scope and file row of the instance; identities stay.
    void forget(const orvane::Uuid& instance);

    /// For each instance whose stored scope of the kind has the stamp given for it: true when it
    /// holds one of the projects, false when it certainly holds none. Instances still undecided
    /// (files not yet identified) have no entry.
    std::map<orvane::Uuid, bool> matches(instance_content::Kind kind,
                                         const std::vector<std::string>& projects,
                                         const std::map<orvane::Uuid, std::string>& stamps);

    /// The stamps stored with a scope; nothing when it was never indexed.
    std::optional<ScopeStamps> stored_stamps(const orvane::Uuid& instance,
                                             instance_content::Kind kind);

    /// The hashes of a scope's files without a project or with a CurseForge one that no
    /// unexpired identity row covers.
    std::vector<std::string> unidentified_hashes(const orvane::Uuid& instance,
                                                 instance_content::Kind kind);

    /// The lock that serialises the refreshes of one instance's scopes.
    std::mutex& scope_lock(const orvane::Uuid& instance);

    /// True when the index lives in memory for this run.
    bool in_memory() const;

private:
    struct Connection;
    explicit Index(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection_;
    std::unique_ptr<std::array<std::mutex, 32>> scope_locks_;
};

/// The change stamp of a kind's folder, of the managed-content list and of the ownership marker
/// of the instance: it changes when any of them is created, removed, renamed or written.
std::string directory_stamp(const model::Instance& instance, instance_content::Kind kind);

/// The directory stamps of the four kinds; a kind whose stamp fails is left out.
std::map<instance_content::Kind, std::string> scope_stamps(const model::Instance& instance);

/// Feeds a path by the stamps' path rule: its non-empty components, skipping "." after a
/// separator, then a counter of their lengths.
void feed_path(orvane::StampHasher& hasher, const std::filesystem::path& path);

/// Feeds a fingerprint: size, modification seconds and nanoseconds, then its four identity
/// numbers.
void feed_fingerprint(orvane::StampHasher& hasher, const verification::Fingerprint& fingerprint);

} // namespace orvane_core::content_index
