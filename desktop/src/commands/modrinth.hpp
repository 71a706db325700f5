#pragma once

#include "commands/dispatcher.hpp"
#include "launcher/launcher.hpp"
#include "support/uuid.hpp"

#include <optional>
#include <string>

namespace orvane_desktop {

/// The conditions under which a catalogue is asked for content that fits one instance.
struct InstanceFilter {
    std::string game_version;
    std::string loader; // "fabric", "forge" or "neoforge"
};

/// The filter of the instance `id` names, or none without one. Fails with "Instance not found"
/// when no instance has that id, and for a vanilla instance, whatever the content asked for.
std::optional<InstanceFilter> instance_filter(const orvane_core::Launcher& launcher,
                                              const std::optional<orvane::Uuid>& id);

/// Whether an instance of the filter's game version and loader can use the version.
bool fits(const orvane_core::modrinth::Version& version, const InstanceFilter& filter);

/// Whether a project identifier names a CurseForge project: it starts with "cf:", in lower case.
bool curseforge_project(std::string_view project);

/// The Modrinth catalogue: `modrinth_search`, `modrinth_categories`, `modrinth_versions`,
/// `modrinth_discovery_details`, `modrinth_project_members`; and the two commands that serve
/// either catalogue by the form of the project identifier, `provider_project_icon` and
/// `project_version_changelog`. They read the shared `Launcher` and change nothing.
void add_modrinth_commands(Commands& commands);

} // namespace orvane_desktop
