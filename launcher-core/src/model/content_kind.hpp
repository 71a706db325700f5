#pragma once

// The four kinds of instance content and the rules on file names that tell them apart. A kind
// travels as its JSON name ("mod", "resourcepack", "datapack", "shader"); in instance folders and
// in the content index it is its folder name.

#include "support/json.hpp"

#include <array>
#include <string_view>

namespace orvane_core::instance_content {

enum class Kind { Mod, ResourcePack, DataPack, Shader };
BOOST_DESCRIBE_ENUM(Kind, Mod, ResourcePack, DataPack, Shader)

/// Every kind in declaration order.
inline constexpr std::array all_kinds{Kind::Mod, Kind::ResourcePack, Kind::DataPack, Kind::Shader};
/// The order in which indexing walks the kinds of an instance.
inline constexpr std::array index_order{Kind::Mod, Kind::Shader, Kind::ResourcePack,
                                        Kind::DataPack};

/// "mod", "resourcepack", "datapack" or "shader".
std::string_view name(Kind kind);
/// "mods", "resourcepacks", "datapacks" or "shaderpacks": the folder in the game directory.
std::string_view folder(Kind kind);
/// ".jar" for mods, ".zip" for the three pack kinds.
std::string_view suffix(Kind kind);

/// `name` without one trailing ".disabled".
std::string_view base_name(std::string_view name);
/// `name` without every trailing ".disabled".
std::string without_disabled_endings(std::string_view name);
/// The path of a file's entry in the managed-content list: "{folder}/{base name}".
std::string content_key(Kind kind, std::string_view name);
/// "{folder}/{name}" with every trailing ".disabled" removed: the managed-content path under
/// which listings and the content index find a file's record, however often it was disabled.
std::string enabled_key(Kind kind, std::string_view name);

/// True when the file name without one ".disabled" ending is at least 4 bytes long and ends
/// with the kind's suffix, byte for byte.
bool accepts(Kind kind, std::string_view file_name);

} // namespace orvane_core::instance_content

namespace orvane::json {

template <>
struct Rules<orvane_core::instance_content::Kind> : RecordRules {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> renamed{{
        {"Mod", "mod"},
        {"ResourcePack", "resourcepack"},
        {"DataPack", "datapack"},
        {"Shader", "shader"},
    }};
};

} // namespace orvane::json
