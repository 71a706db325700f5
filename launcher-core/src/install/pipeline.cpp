/*
 * Turns one instance into a launch plan by running the install steps in a fixed order on the
 * caller's thread. The game's version profile drives the work: it gives the Java version and
 * client jar, is then merged with the mod loader's profile, and the merged form decides libraries,
 * natives and assets. Steps communicate through return values and files below the "cache" folder,
 * and a step that throws ends the whole run. Checks that need no network come first, so a bad
 * instance fails before anything is fetched.
 */
#include "install/pipeline.hpp"

#include "files/paths.hpp"
#include "install/artifacts.hpp"
#include "install/assets.hpp"
#include "install/java_resolve.hpp"
#include "install/launch_plan.hpp"
#include "install/libraries.hpp"
#include "install/loader_install.hpp"
#include "install/metadata.hpp"
#include "install/native_cache.hpp"
#include "install/quick_play_args.hpp"
#include "net/addresses.hpp"
#include "support/file_io.hpp"

#include <fmt/format.h>

namespace orvane_core::install {
namespace {

namespace fs = std::filesystem;
namespace json = orvane::json;
using orvane::Error;

// Applies to profiles that name no usable Java version.
constexpr std::uint32_t default_java_major = 8;
constexpr double bytes_per_mib = 1048576.0;

// The marker must equal the id text exactly; even a trailing newline would fail. This stops an
// install into a directory that now belongs to another instance.
void check_ownership(const model::Instance& instance) {
    const auto marker = orvane::read_file(instance.directory / ".orvane-instance");
    if (marker != orvane::to_string(instance.id)) throw Error("Game directory ownership changed");
}

/// The client copy of this run: it also takes verified files from the official game folder.
net::Network run_network(const net::Network& network, const fs::path& game_root) {
    // Works on a copy, so the caller's network object keeps its own local_cache setting.
    auto copy = network;
    copy.local_cache = local_cache::LocalCache::minecraft(game_root);
    return copy;
}

// Returns a copy of the first entry with exactly that id, since the parsed manifest ends with this
// function.
std::optional<metadata::VersionEntry> find_version(const net::Network& network,
                                                   const fs::path& game_root,
                                                   const std::string& version, bool refresh) {
    const auto manifest = json::parse<metadata::Manifest>(
        network.metadata_text(game_root, net::addresses().version_manifest, refresh));
    for (const auto& entry : manifest.versions) {
        if (entry.id == version) return entry;
    }
    return std::nullopt;
}

/// The manifest entry of the version, refreshing the cached manifest once when it is missing.
metadata::VersionEntry manifest_entry(const net::Network& network, const fs::path& game_root,
                                      const std::string& version) {
    // The cached manifest is tried first, so a known version needs no refresh. A version released
    // after the manifest was cached is found by the second call.
    if (auto entry = find_version(network, game_root, version, false)) return *entry;
    if (auto entry = find_version(network, game_root, version, true)) return *entry;
    throw Error("Game version does not exist in Mojang manifest");
}

json::Value version_profile(const net::Network& network, const fs::path& game_root,
                            const model::Instance& instance) {
    const auto entry = manifest_entry(network, game_root, instance.game_version);
    const auto path =
        store::lexical_join(game_root, fmt::format("versions/{0}/{0}.json", instance.game_version));
    store::reject_symlinks(path);
    // The manifest's SHA-1 goes with the download, and the id test below then makes sure that the
    // profile describes the requested version.
    network.download(entry.url, path, entry.sha1, std::nullopt);
    auto profile = json::parse_value(orvane::read_file(path));
    const auto* id = json::find_string(profile, {"id"});
    if (!id || id->get_string() != instance.game_version)
        throw Error("Version metadata ID mismatch");
    return profile;
}

// Reads the major version from either integer kind the parser may produce. 17 gives 17; a missing,
// negative or textual value, or one above 4294967295, gives the default 8.
std::uint32_t required_java(const json::Value& profile) {
    const auto* major = json::find(profile, {"javaVersion", "majorVersion"});
    if (major && major->is_uint64() && major->get_uint64() <= UINT32_MAX)
        return static_cast<std::uint32_t>(major->get_uint64());
    if (major && major->is_int64() && major->get_int64() >= 0 && major->get_int64() <= UINT32_MAX)
        return static_cast<std::uint32_t>(major->get_int64());
    return default_java_major;
}

// A Java chosen for the whole instance wins over the overrides per major version. With neither,
// the empty result leaves the choice to java::resolve.
std::optional<fs::path> explicit_java(const model::Instance& instance, std::uint32_t major) {
    if (const auto* chosen = std::get_if<model::ExplicitJava>(&instance.java)) return chosen->path;
    if (const auto found = instance.java_overrides.find(major);
        found != instance.java_overrides.end())
        return found->second;
    return std::nullopt;
}

// One folder per instance id, checked for links before it is created. An existing folder is no
// error, as create_directories reports failure only through `code`.
fs::path natives_folder(const fs::path& data_directory, const orvane::Uuid& id) {
    auto folder = data_directory / "natives" / orvane::to_string(id);
    store::reject_symlinks(folder);
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) throw orvane::system_error(code);
    return folder;
}

// Silent when nothing was reused. 5242880 bytes are shown as 5.0 MiB.
void report_reuse(const net::Network& network) {
    if (!network.local_cache || network.local_cache->files() == 0) return;
    network.status(fmt::format("Reused {} verified files from Minecraft ({:.1f} MiB); originals "
                               "unchanged",
                               network.local_cache->files(),
                               static_cast<double>(network.local_cache->bytes()) / bytes_per_mib));
}

} // namespace

Prepared prepare_profiled(const net::Network& given, const model::Instance& instance,
                          const fs::path& data_directory, process::Processes& processes,
                          java::Cache& java_checks,
                          const std::optional<quick_play::RecentPlay>& destination) {
    instance.validate();
    check_ownership(instance);
    // Called only for its failure, as the path it returns is dropped. A multiplayer target names
    // no world folder to look for.
    if (destination && destination->kind == quick_play::Kind::singleplayer)
        quick_play::world_path(instance, destination->target);

    const auto game_root = data_directory / "cache";
    const auto network = run_network(given, game_root);
    auto profile = version_profile(network, game_root, instance);
    // Asked of the game's own profile, before a loader profile is merged in and before the larger
    // downloads start.
    if (destination && !quick_play::supports_target(profile, destination->kind))
        throw Error("This Minecraft version does not support Mojang Quick Play");

    // Java has to be settled before the loader step, because official installers run on it. The
    // major version therefore comes from the game's profile, not from the merged one.
    const auto major = required_java(profile);
    const auto java = java::resolve(explicit_java(instance, major), major,
                                    data_directory / "runtimes", network, java_checks);
    const auto client_jar =
        store::safe_join(game_root, fmt::format("versions/{0}/{0}.jar", instance.game_version));
    const auto* client = json::find(profile, {"downloads", "client"});
    // A profile without a client entry hands over a null value, so download_artifact decides how
    // that case ends.
    download_artifact(network, client ? *client : json::Value(), client_jar);

    // From here on `profile` is the merged one, so the libraries, natives and assets below include
    // what the loader adds.
    profile = loaders::install(network, instance.loader, std::move(profile), game_root, java,
                               processes, instance.id);
    const auto natives = natives_folder(data_directory, instance.id);
    auto libraries = install_libraries(network, profile, game_root, java);
    // The client jar goes behind all libraries; Java takes a class from the first classpath entry
    // that has it.
    libraries.classpath.push_back(client_jar);
    const auto natives_directory =
        native_cache::prepare(network, natives, profile, java, libraries.natives);
    auto asset_index = install_assets(network, profile, game_root, instance);

    // Must stay the last use of `profile` and of the classpath, which are moved into the plan's
    // input.
    auto plan = launch_plan(
        data_directory,
        {.profile = std::move(profile),
         .java = java,
         .classpath = std::move(libraries.classpath),
         .natives_directory = natives_directory,
         .client_jar = client_jar,
         .game_root = game_root,
         .asset_index = std::move(asset_index),
         .instance = instance,
         .destination = destination ? std::optional(destination->destination()) : std::nullopt},
        network);
    report_reuse(network);
    network.status("Installation verified; launch plan ready");
    return plan;
}

} // namespace orvane_core::install
