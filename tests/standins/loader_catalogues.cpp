/*
 * Publishes one Fabric, one Forge and one NeoForge loader for a single game version, all launching
 * the same main class. Fabric is served as metadata: a loader listing, a launch profile and the
 * library jar it names. Forge and NeoForge share serve_installer, which packs a runnable installer
 * jar and lists its version in the repository's metadata. Within each loader, one coordinate or id
 * is reused across the documents, so that a client can follow them from listing to file.
 */
#include "tests/standins/loader_catalogues.hpp"

#include "install/loaders.hpp"
#include "install/metadata.hpp"
#include "support/json.hpp"
#include "tests/standins/game_services.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/temp_dir.hpp"

#include <fmt/format.h>

#include <filesystem>

namespace orvane::standins {

namespace {

namespace fs = std::filesystem;
using json::Array;
using json::Object;

// Serves both as the library's "url" in the Fabric profile and as the base of the address where
// the jar is served, so the two agree. The Maven path is appended directly, which needs the
// trailing slash.
constexpr std::string_view fabric_maven = "https://maven.fabricmc.net/";

/// A small jar, as a loader's library is one.
std::string library_jar(std::string_view name) {
    // The name is part of the contents, so jars for different names differ in bytes and in hash.
    return testing::stored_zip(
        {testing::file_entry("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"),
         testing::file_entry("standin/" + std::string(name) + ".txt", std::string(name))});
}

std::string maven_metadata(std::string_view group, std::string_view artifact,
                           std::string_view version) {
    // The one version is both the release and the whole version list. Values are inserted without
    // XML escaping.
    return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metadata><groupId>{}</groupId>"
                       "<artifactId>{}</artifactId><versioning><release>{}</release><versions>"
                       "<version>{}</version></versions></versioning></metadata>\n",
                       group, artifact, version, version);
}

void serve_fabric(StandIn& services, const LoaderHosts& hosts, std::string_view game,
                  std::string_view main_class) {
    const auto loader = LoaderCatalogue::fabric;
    const auto coordinate = fmt::format("net.fabricmc:fabric-loader:{}", loader);
    Object entry{{"loader", Object{{"separator", "+"},
                                   {"build", 10},
                                   {"maven", coordinate},
                                   {"version", loader},
                                   {"stable", true}}}};
    // The listing is an array even for a single loader.
    serve(services, fmt::format("{}/v2/versions/loader/{}", hosts.fabric_meta, game),
          Reply::json(json::write_value(Array{entry})));
    // The profile's hash and size and the served body all come from this one jar; building the
    // profile from other bytes would make a verified download fail.
    const auto jar = library_jar("fabric-loader");
    const auto profile = Object{{"id", fmt::format("fabric-loader-{}-{}", loader, game)},
                                {"inheritsFrom", game},
                                {"type", "release"},
                                {"mainClass", main_class},
                                {"arguments", Object{{"game", Array{}}, {"jvm", Array{}}}},
                                {"libraries", Array{Object{{"name", coordinate},
                                                           {"url", fabric_maven},
                                                           {"sha1", sha1_of(jar)},
                                                           {"size", jar.size()}}}}};
    serve_fabric_profile(services, hosts.fabric_meta, game, loader, json::write_value(profile));
    serve_maven_file(
        services, std::string(fabric_maven) + orvane_core::metadata::maven_path(coordinate), jar);
}

/// An official installer of `version` that leaves the loader profile `id` and its generated
/// library, and the repository's metadata listing it.
void serve_installer(StandIn& services, const orvane_core::loaders::InstallerSource& source,
                     std::string_view group, std::string_view game, std::string_view version,
                     const std::string& id, std::string_view main_class) {
    // The fourth part is a Maven classifier, which sets this library apart from the installer jar
    // published under the same artifact and version.
    const auto coordinate = fmt::format("{}:{}:{}:universal", group, source.artifact, version);
    const auto library = orvane_core::metadata::maven_path(coordinate);
    const Object loader_profile{
        {"id", id},
        {"inheritsFrom", game},
        {"type", "release"},
        {"mainClass", main_class},
        {"libraries",
         Array{
             Object{{"name", coordinate},
                    {"downloads", Object{{"artifact", Object{{"path", library}, {"url", ""}}}}}}}}};
    // "version" repeats the loader profile's id, and "json" names the entry of this jar that holds
    // that profile, so both must change together with the entries below.
    const Object install_profile{
        {"spec", 1},         {"profile", source.artifact}, {"version", id},
        {"minecraft", game}, {"json", "/version.json"},    {"data", Object{}}};
    // Each line pairs an entry of the jar with a destination path. An id of "demo" gives
    // "versions/demo/demo.json", and the library's destination is the same path that the loader
    // profile declares.
    const auto outputs = fmt::format("version.json versions/{0}/{0}.json\n"
                                     "out/universal.jar libraries/{1}\n",
                                     id, library);
    // The manifest's Main-Class must match the class entry, which is read as compiled bytes from
    // the directory in ORVANE_STANDIN_INSTALLER_CLASSES; that class has to be built before this
    // runs.
    const auto installer = testing::stored_zip(
        {testing::file_entry("META-INF/MANIFEST.MF",
                             "Manifest-Version: 1.0\nMain-Class: StandInInstaller\n"),
         testing::file_entry("StandInInstaller.class",
                             testing::read_file(fs::path(ORVANE_STANDIN_INSTALLER_CLASSES) /
                                                "StandInInstaller.class")),
         testing::file_entry("install_profile.json", json::write_value(install_profile)),
         testing::file_entry("version.json", json::write_value(loader_profile)),
         testing::file_entry("out/universal.jar", library_jar(id)),
         testing::file_entry("standin/outputs.txt", outputs)});
    // The address follows the Maven layout: version 5 of artifact "demo" is at
    // "5/demo-5-installer.jar" under the repository, with its ".sha1" beside it.
    serve_maven_file(services,
                     fmt::format("{}/{}/{}-{}-installer.jar", source.repository, version,
                                 source.artifact, version),
                     installer);
    serve(services, source.repository + "/maven-metadata.xml",
          Reply::bytes(maven_metadata(group, source.artifact, version)));
}

} // namespace

void serve_loader_catalogues(StandIn& services, const LoaderHosts& hosts, std::string_view game,
                             std::string_view main_class) {
    serve_fabric(services, hosts, game, main_class);

    // The repository, artifact and version prefix come from the program's own installer_source, so
    // the routes registered here are built from the values it gives for this game.
    const auto forge = orvane_core::loaders::installer_source(game, "forge");
    const auto forge_version = forge.prefix + std::string(LoaderCatalogue::forge_build);
    serve_installer(services, forge, "net.minecraftforge", game, forge_version,
                    fmt::format("{}-forge-{}", game, LoaderCatalogue::forge_build), main_class);
    // The promotion holds the bare build, without the prefix that the published version carries.
    // For game "1.20.1" the key is "1.20.1-recommended".
    serve(
        services, hosts.forge_promotions,
        Reply::json(json::write_value(Object{{"promos", Object{{fmt::format("{}-recommended", game),
                                                                LoaderCatalogue::forge_build}}}})));

    const auto neoforge = orvane_core::loaders::installer_source(game, "neoforge");
    const auto neoforge_version = neoforge.prefix + std::string(LoaderCatalogue::neoforge_build);
    // Here the profile id is built from the whole version, prefix included, whereas the Forge id
    // joins the game and the bare build.
    serve_installer(services, neoforge, "net.neoforged", game, neoforge_version,
                    fmt::format("neoforge-{}", neoforge_version), main_class);
}

} // namespace orvane::standins
