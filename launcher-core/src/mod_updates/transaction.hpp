#pragma once

// Replaces a set of mod files of one instance by downloaded versions so that an interruption
// at any moment leaves the instance wholly on the old files or wholly on the new ones.
//
// One journal per instance, "mod-updates/{instance id}.json" in the data directory, and a
// staging folder ".orvane-mod-update-{token}" in the mods folder. The managed-content list is
// written last: its SHA-512 is the commit marker, so a journal whose new list is on disk is
// rolled forward at the next start and any other is rolled back.

#include "content/verified_content.hpp"
#include "instances/store.hpp"
#include "mod_updates/rules.hpp"
#include "model/instance.hpp"
#include "providers/modrinth_records.hpp"
#include "support/json.hpp"
#include "support/uuid.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace orvane_core::mod_updates::transaction {

/// A downloaded, verified new file: its version, the chosen file record and the stored object.
using Download = modrinth::DownloadedMod;

/// One file of a transaction: its name in the mods folder (with ".disabled" while disabled)
/// and the SHA-512 of its content.
struct FileEntry {
    std::string name;
    std::string hash;
    bool operator==(const FileEntry&) const = default;

    /// The file's path in `mods`; "Invalid mod update filename" unless the name is a single
    /// component that ends in ".jar", one ".disabled" after it allowed.
    std::filesystem::path path(const std::filesystem::path& mods) const;
};
BOOST_DESCRIBE_STRUCT(FileEntry, (), (name, hash))

struct Journal {
    orvane::Uuid token;
    /// The files being replaced, in the order of the selections.
    std::vector<FileEntry> current;
    /// The new files, in the order of the downloads.
    std::vector<FileEntry> next;
    /// The SHA-512 of the exact bytes of the new managed-content list.
    std::string manifest_hash;

    /// The staging folder in `mods`; creates nothing.
    std::filesystem::path stage(const std::filesystem::path& mods) const;

    /// Rolls back unless `commit`, then removes the staging folder and the journal. A failure
    /// leaves the journal for the next start.
    void finish(const std::filesystem::path& root, const model::Instance& instance,
                bool commit) const;
};
BOOST_DESCRIBE_STRUCT(Journal, (), (token, current, next, manifest_hash))

/// "mod-updates/{id}.json" in the data directory, refused under a symbolic link.
std::filesystem::path journal_path(const std::filesystem::path& root, const orvane::Uuid& id);

/// Whether a mod update of the instance waits for recovery at the next start.
bool pending(const std::filesystem::path& root, const orvane::Uuid& id);

/// Replaces the selected installed mods by the downloads in one transaction.
void apply(const std::filesystem::path& root, const model::Instance& instance,
           const std::vector<Installed>& installed, const std::vector<Selection>& selections,
           const std::vector<Download>& downloads);

/// At start-up: finishes or undoes every transaction an earlier process left behind. The
/// journal of an instance that is no longer in the library is discarded.
void recover_interrupted(const store::Store& store);

} // namespace orvane_core::mod_updates::transaction
