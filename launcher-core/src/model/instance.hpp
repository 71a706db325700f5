#pragma once

#include "support/json.hpp"
#include "support/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The instance record: one game setup kept by the launcher. It is plain data; every module
// that holds one holds its own copy, and a change reaches others only when the store saves it.
namespace orvane_core::model {

/// Where an instance made from a modpack came from.
struct PackOrigin {
    std::optional<std::string> project_id;
    std::optional<std::string> release_id;
    std::string name;
    std::optional<std::string> provider; // "modrinth" or "curseforge"
    std::optional<std::string> version;
    bool operator==(const PackOrigin&) const = default;
};
BOOST_DESCRIBE_STRUCT(PackOrigin, (), (project_id, release_id, name, provider, version))

struct Vanilla {
    bool operator==(const Vanilla&) const = default;
};
BOOST_DESCRIBE_STRUCT(Vanilla, (), ())
struct Fabric {
    std::string version;
    bool operator==(const Fabric&) const = default;
};
BOOST_DESCRIBE_STRUCT(Fabric, (), (version))
struct Forge {
    std::string version;
    bool operator==(const Forge&) const = default;
};
BOOST_DESCRIBE_STRUCT(Forge, (), (version))
struct NeoForge {
    std::string version;
    bool operator==(const NeoForge&) const = default;
};
BOOST_DESCRIBE_STRUCT(NeoForge, (), (version))

/// The mod loader, written {"kind": "fabric", "version": "0.16.10"}.
using Loader = std::variant<Vanilla, Fabric, Forge, NeoForge>;

/// The loader's own version; nothing for the vanilla game.
std::optional<std::string_view> loader_version(const Loader& loader);

/// Java found or downloaded by the launcher (or taken from `java_overrides`).
struct AutoJava {
    bool operator==(const AutoJava&) const = default;
};
BOOST_DESCRIBE_STRUCT(AutoJava, (), ())
/// The Java executable the player chose.
struct ExplicitJava {
    std::filesystem::path path;
    bool operator==(const ExplicitJava&) const = default;
};
BOOST_DESCRIBE_STRUCT(ExplicitJava, (), (path))

/// The Java choice, written {"mode": "auto"} or {"mode": "explicit", "path": …}.
using JavaConfig = std::variant<AutoJava, ExplicitJava>;

/// Who decides the memory limits: the launcher before each launch, or the player.
enum class MemoryMode { auto_, custom };
BOOST_DESCRIBE_ENUM(MemoryMode, auto_, custom)

struct WindowConfig {
    std::uint32_t width = 1280;
    std::uint32_t height = 720;
    bool fullscreen = false;
    bool operator==(const WindowConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(WindowConfig, (), (width, height, fullscreen))

struct Instance {
    /// A record as read: callers fill it in.
    Instance() = default;
    /// A new instance with a new random identifier and the defaults of a new record; nothing
    /// is validated.
    Instance(std::string name, std::filesystem::path directory);

    std::optional<PackOrigin> pack;
    orvane::Uuid id{};
    std::string name;
    std::optional<std::string> icon_url;
    std::string game_version;
    Loader loader;
    std::filesystem::path directory;
    JavaConfig java;
    MemoryMode memory_mode = MemoryMode::custom;
    std::uint32_t memory_min_mb = 0;
    std::uint32_t memory_max_mb = 0;
    std::optional<std::uint32_t> recommended_memory_mb;
    std::vector<std::string> preset_jvm_args;
    std::vector<std::string> user_jvm_args;
    std::optional<WindowConfig> window;
    std::map<std::uint32_t, std::filesystem::path> java_overrides;

    /// Fails with the first rule the record breaks; changes nothing.
    void validate() const;

    bool operator==(const Instance&) const = default;
};
BOOST_DESCRIBE_STRUCT(Instance, (),
                      (pack, id, name, icon_url, game_version, loader, directory, java, memory_mode,
                       memory_min_mb, memory_max_mb, recommended_memory_mb, preset_jvm_args,
                       user_jvm_args, window, java_overrides))

/// The rule for a name given now, by the player or by a pack: the name rule of `validate`, and
/// no control character (U+0000 to U+001F, U+007F to U+009F). A name as stored is held only to
/// `validate`.
void check_given_name(std::string_view name);

/// One row of an instance's content listing; only ever written.
struct ModFile {
    bool bundled = false;
    bool dependency = false;
    bool kept = false;
    std::vector<std::string> required_by;
    bool is_directory = false;
    std::optional<std::string> project_id;
    std::optional<std::string> sha512;
    std::optional<std::string> storage;
    std::string filename;
    bool enabled = true;
    std::uint64_t size = 0;
};
BOOST_DESCRIBE_STRUCT(ModFile, (),
                      (bundled, dependency, kept, required_by, is_directory, project_id, sha512,
                       storage, filename, enabled, size))

/// The version-identifier rule: 1 to 199 bytes of ASCII letters, digits, "+", "-", "." and
/// "_", other than "." and "..". Every field of a Maven coordinate follows it too.
bool is_identifier(std::string_view text);
/// Fails with "Invalid version identifier" unless `text` follows the version-identifier rule.
void identifier(std::string_view text);

} // namespace orvane_core::model

namespace orvane::json {

using namespace std::string_view_literals;

template <>
struct Rules<orvane_core::model::Vanilla> : Tagged<"vanilla"> {};
template <>
struct Rules<orvane_core::model::Fabric> : Tagged<"fabric"> {};
template <>
struct Rules<orvane_core::model::Forge> : Tagged<"forge"> {};
template <>
struct Rules<orvane_core::model::NeoForge> : Tagged<"neoforge"> {};
template <>
struct Rules<orvane_core::model::Loader> : TaggedBy<"kind"> {};
template <>
struct Rules<orvane_core::model::AutoJava> : Tagged<"auto"> {};
template <>
struct Rules<orvane_core::model::ExplicitJava> : Tagged<"explicit"> {};
template <>
struct Rules<orvane_core::model::JavaConfig> : TaggedBy<"mode"> {};
template <>
struct Rules<orvane_core::model::WindowConfig> : RecordRules {
    static constexpr bool all_defaulted = true;
};
template <>
struct Rules<orvane_core::model::Instance> : RecordRules {
    static constexpr std::array defaulted{"memory_mode"sv, "java_overrides"sv};
    static constexpr std::array omitted_when_empty{"pack"sv};
};

} // namespace orvane::json
