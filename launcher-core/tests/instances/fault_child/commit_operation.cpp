// Commits stored objects into "mods" of the first instance of the data directory given, one
// download per argument "name=sha512", the first one as the chosen version, and reports
// "placed {count}" or "failed: {error}". The crash tests run it under the fault injector.
#include "content/object_store.hpp"
#include "content/verified_content.hpp"
#include "instances/store.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace orvane_core;
    if (argc < 3) {
        fmt::print(stderr, "usage: {} DATA_DIR NAME=SHA512...\n", argv[0]);
        return 2;
    }
    try {
        const auto instance = store::Store::open(argv[1]).instances().at(0);
        const std::filesystem::path root = argv[1];
        std::vector<modrinth::DownloadedMod> downloads;
        for (int i = 2; i < argc; ++i) {
            const std::string argument = argv[i];
            const auto equals = argument.find('=');
            const auto name = argument.substr(0, equals);
            const auto sha512 = argument.substr(equals + 1);
            modrinth::Artifact file{.filename = name, .hashes = {{"sha512", sha512}}};
            modrinth::Version version{
                .id = "v-" + name, .project_id = "p-" + name, .files = {file}};
            downloads.push_back({version, file, content::object_path(root, sha512)});
        }
        const auto placed = modrinth::commit_verified_content(
            instance, root, downloads, instance_content::Kind::Mod, downloads.front().version.id,
            std::make_shared<verification::Cache>());
        fmt::print("placed {}\n", placed);
        return 0;
    } catch (const orvane::Error& error) {
        fmt::print("failed: {}\n", error.text());
        return 1;
    }
}
