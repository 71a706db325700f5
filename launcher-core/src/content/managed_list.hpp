#pragma once

// The two documents of an instance folder that record where its content came from:
// ".orvane-content.json", the managed-content list, one entry per file placed from the content
// store; and ".orvane-pack-base.json", the normalised paths of the files its modpack supplies.

#include "model/content_kind.hpp"
#include "model/instance.hpp"
#include "providers/modrinth_records.hpp"
#include "support/json.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::modpack {

inline constexpr std::string_view managed_list_name = ".orvane-content.json";
inline constexpr std::string_view pack_base_name = ".orvane-pack-base.json";

/// One managed content file of an instance.
struct SharedFile {
    /// Installed because something required it; offered for clean-up once nothing does.
    bool dependency = false;
    /// The player marked the file as not managed: it stays recorded but is kept as it is.
    bool kept = false;
    /// The kind folder, "/", the enabled file name: "mods/sodium.jar", also while disabled.
    std::string path;
    /// The SHA-512 of the content, hexadecimal.
    std::string sha512;
    /// How the stored object was placed: "symlink", "hardlink" or "copy".
    std::string storage;
    std::optional<modrinth::Version> version;
    bool operator==(const SharedFile&) const = default;
};
BOOST_DESCRIBE_STRUCT(SharedFile, (), (dependency, kept, path, sha512, storage, version))

/// The managed-content list of the instance, in file order: empty when the file does not
/// exist. An unsafe path, any other failure to examine or read the file, and a malformed list
/// are errors, so that no writer replaces a list it could not read.
std::vector<SharedFile> shared_files(const model::Instance& instance);

/// Writes the whole list with the atomic write: pretty-printed, or compact for the merge of a
/// pack version update.
void write_shared_files(const model::Instance& instance, const std::vector<SharedFile>& files,
                        bool pretty = true);

/// Replaces the entries of `file.path` with `file`, appended at the end.
void record_shared(const model::Instance& instance, SharedFile file);

/// The normalised paths the instance's modpack supplies; empty without a pack origin. Fails
/// with "Cannot read the modpack's content list" when the base list cannot be read.
std::set<std::string> bundled_files(const model::Instance& instance);

/// The kind's folder, "/", and the name in lower case with every trailing ".disabled" removed.
std::string bundled_path(instance_content::Kind kind, std::string_view file_name);

/// The kind of a pack path whose file is placed from the content store and recorded in the
/// managed-content list: a ".jar" anywhere below "mods", or a ".zip" (possibly disabled)
/// directly in "resourcepacks". Nothing for every other path.
std::optional<instance_content::Kind> shared_kind(std::string_view path);

} // namespace orvane_core::modpack

namespace orvane::json {

template <>
struct Rules<orvane_core::modpack::SharedFile> : RecordRules {
    static constexpr std::array defaulted{std::string_view("dependency"), std::string_view("kept")};
    static constexpr bool optional_tail = true;
};

} // namespace orvane::json
