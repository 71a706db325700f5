#pragma once

// Which installed mods may change version, which catalogue versions may replace them and which
// one is recommended, and the records the update views exchange with the interface. The rules
// read version records only; fetching them is the callers' work.

#include "content/install_plan.hpp"
#include "providers/curseforge.hpp"
#include "providers/modrinth_records.hpp"
#include "support/json.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::mod_updates {

/// One identified mod file of an instance's "mods" folder.
struct Installed {
    /// The recorded version of a managed file, else the Modrinth version its SHA-512 names.
    modrinth::Version version;
    /// For a file recorded with a CurseForge version: the Modrinth version of the same bytes.
    std::optional<modrinth::Version> alternate;
    /// The name on disk, with ".disabled" while disabled.
    std::string filename;
    std::string sha512;
    /// The instance's modpack supplies the file.
    bool bundled = false;
    bool dependency = false;
    bool kept = false;

    /// `version`, then `alternate` when there is one.
    std::vector<std::reference_wrapper<const modrinth::Version>> identities() const;
};

/// One update the player chose: the installed file, its version and the version to go to.
struct Selection {
    std::string filename;
    std::string from;
    std::string to;
    bool operator==(const Selection&) const = default;
};
BOOST_DESCRIBE_STRUCT(Selection, (), (filename, from, to))

struct UpdateOption {
    std::string id;
    std::string label;
    std::string version_type;
    bool operator==(const UpdateOption&) const = default;
};
BOOST_DESCRIBE_STRUCT(UpdateOption, (), (id, label, version_type))

/// The recommended update of one installed file, with every newer candidate.
struct Update {
    std::string filename;
    std::string from;
    std::string to;
    std::string current;
    std::string available;
    std::vector<UpdateOption> versions;
    bool operator==(const Update&) const = default;
};
BOOST_DESCRIBE_STRUCT(Update, (), (filename, from, to, current, available, versions))

/// The result of an update check. `incomplete`: a catalogue query failed, so `updates` may
/// miss entries.
struct Review {
    std::vector<Update> updates;
    std::map<std::string, std::string> blocked;
    bool incomplete = false;
};
BOOST_DESCRIBE_STRUCT(Review, (), (updates, blocked, incomplete))

/// The versions one installed file may switch to.
struct VersionChoices {
    modrinth::Version installed;
    std::vector<modrinth::Version> versions;
    std::optional<std::string> recommended;
};
BOOST_DESCRIBE_STRUCT(VersionChoices, (), (installed, versions, recommended))

/// What a set of selections brings with it: the dependencies it adds and the CurseForge files
/// that must first be downloaded in a browser.
struct Preview {
    std::vector<install_plan::DependencyPreview> dependencies;
    std::vector<curseforge::ManualDownload> manual;
};
BOOST_DESCRIBE_STRUCT(Preview, (), (dependencies, manual))

/// A version is served by CurseForge when its id begins "cf:", else by Modrinth.
bool from_curseforge(const modrinth::Version& version);

/// Whether `candidate` may replace `installed`: same project, another version, compatible with
/// the game version and loader, and a ".jar" primary file.
bool selectable(const modrinth::Version& installed, const modrinth::Version& candidate,
                std::string_view game_version, std::string_view loader);

/// Whether `candidate` counts as an update: selectable, strictly newer and at least as stable.
bool is_update(const modrinth::Version& installed, const modrinth::Version& candidate,
               std::string_view game_version, std::string_view loader);

/// The update of `mod` among its project's versions: every newer selectable version, newest
/// first, recommending the newest that is at least as stable. Nothing without such a version.
std::optional<Update> update_for(const Installed& mod, std::vector<modrinth::Version> versions,
                                 std::string_view game_version, std::string_view loader);

/// The mods that may change version at all, in input order: not supplied by the modpack, no
/// installed version requires their exact version, and no project is installed twice.
std::vector<std::reference_wrapper<const Installed>> eligible(const std::vector<Installed>& mods);

/// The primary file of a version: the first flagged primary, else the first; nothing without.
const modrinth::Artifact* primary_file(const modrinth::Version& version);

} // namespace orvane_core::mod_updates
