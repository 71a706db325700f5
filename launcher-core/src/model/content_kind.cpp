/*
 * Maps each content kind to its folder, record name and archive suffix, and builds keys and checks
 * on file names from them without touching the disk. The kind lookups return views of string
 * literals, whereas base_name returns a view into its argument, whose text must outlive it.
 */
#include "model/content_kind.hpp"

namespace orvane_core::instance_content {

namespace {

constexpr std::string_view disabled_suffix = ".disabled";
constexpr std::size_t shortest_content_name = 4;

} // namespace

std::string_view name(Kind kind) {
    switch (kind) {
    case Kind::Mod: return "mod";
    case Kind::ResourcePack: return "resourcepack";
    case Kind::DataPack: return "datapack";
    case Kind::Shader: return "shader";
    }
    return {};
}

std::string_view folder(Kind kind) {
    switch (kind) {
    case Kind::Mod: return "mods";
    case Kind::ResourcePack: return "resourcepacks";
    case Kind::DataPack: return "datapacks";
    case Kind::Shader: return "shaderpacks";
    }
    return {};
}

std::string_view suffix(Kind kind) {
    return kind == Kind::Mod ? ".jar" : ".zip";
}

std::string_view base_name(std::string_view name) {
    if (name.ends_with(disabled_suffix)) name.remove_suffix(disabled_suffix.size());
    return name;
}

std::string without_disabled_endings(std::string_view name) {
    while (name.ends_with(disabled_suffix)) name.remove_suffix(disabled_suffix.size());
    return std::string(name);
}

std::string content_key(Kind kind, std::string_view name) {
    return std::string(folder(kind)) + "/" + std::string(base_name(name));
}

// Differs from content_key only for repeated endings: "a.jar.disabled.disabled" becomes
// "mods/a.jar" here and "mods/a.jar.disabled" there.
std::string enabled_key(Kind kind, std::string_view name) {
    return std::string(folder(kind)) + "/" + without_disabled_endings(name);
}

bool accepts(Kind kind, std::string_view file_name) {
    // One ending is dropped, so "a.jar.disabled" is accepted as a mod, but a second ".disabled"
    // would remain and fail the suffix test.
    const auto base = base_name(file_name);
    return base.size() >= shortest_content_name && base.ends_with(suffix(kind));
}

} // namespace orvane_core::instance_content
