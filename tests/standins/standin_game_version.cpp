#include "tests/standins/standin_game_version.hpp"

#include "net/addresses.hpp"
#include "support/file_io.hpp"
#include "support/guarded.hpp"
#include "support/json.hpp"
#include "tests/standins/game_services.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/user_folders.hpp"

#include <fmt/format.h>

#include <map>
#include <memory>

namespace orvane::standins {
namespace {

namespace fs = std::filesystem;
using orvane::testing::file_entry;

// The archive passes through a file because write_zip writes only to a path; its bytes are read
// back to be hashed and served. A file already at that path is replaced.
std::string jar(const fs::path& file, const std::vector<orvane::testing::Entry>& entries) {
    orvane::testing::write_zip(file, entries);
    return read_file(file);
}

json::Object artifact(StandIn& services, const std::string& url, std::string body) {
    // The hash and size are taken here because the next statement moves the body into the reply.
    json::Object described{{"sha1", sha1_of(body)}, {"size", body.size()}, {"url", url}};
    serve(services, url, Reply::bytes(std::move(body)));
    return described;
}

json::Array libraries(StandIn& services, const GameHosts& hosts, std::size_t count,
                      const fs::path& scratch, ServedGame& served) {
    json::Array listed;
    for (std::size_t n = 0; n < count; ++n) {
        const auto name = fmt::format("lib{}", n);
        // For n = 0 this is stand/in/lib0/1.0/lib0-1.0.jar, the Maven layout of the name
        // stand.in:lib0:1.0 listed below.
        const auto path = fmt::format("stand/in/{0}/1.0/{0}-1.0.jar", name);
        // Nothing is put between the two parts, so the repository address has to end with a slash.
        const auto url = hosts.library_repository + path;
        // Each jar holds a text file with its library's own name, so the libraries differ in
        // content and hash.
        auto described = artifact(
            services, url,
            jar(scratch / (name + ".jar"), {file_entry("stand/in/" + name + ".txt", name)}));
        described["path"] = path;
        listed.push_back(json::Object{{"name", "stand.in:" + name + ":1.0"},
                                      {"downloads", json::Object{{"artifact", described}}}});
        served.library_urls.push_back(url);
    }
    return listed;
}

json::Object asset_index(StandIn& services, const GameHosts& hosts, const std::string& id,
                         std::size_t count, ServedGame& served) {
    json::Object objects;
    for (std::size_t n = 0; n < count; ++n) {
        // The number in the body gives each asset its own content, and so its own hash.
        const auto body = fmt::format("asset {}", n);
        const auto hash = serve_asset(services, hosts.asset_store, body);
        objects[fmt::format("standin/{:05}.txt", n)] =
            json::Object{{"hash", hash}, {"size", body.size()}};
        // Objects lie in a folder named by the first two characters of their hash: ab12... is
        // found at ab/ab12...
        served.asset_urls.push_back(
            fmt::format("{}{}/{}", hosts.asset_store, hash.substr(0, 2), hash));
    }
    // The index is hashed as text, so it can be written only after the last object is in the list.
    auto index = artifact(services, "https://piston-meta.mojang.com/v1/indexes/" + id + ".json",
                          json::write_value(json::Object{{"objects", objects}}));
    index["id"] = id;
    return index;
}

/// The game arguments of current versions: the account and folders, then Quick Play.
json::Array game_arguments(const StandInGameVersion& version) {
    // Wraps arguments in a rule that allows them only while the named feature is on, the form
    // version documents use for conditional arguments.
    const auto when = [](const char* feature, json::Array value) {
        return json::Object{
            {"rules", json::Array{json::Object{{"action", "allow"},
                                               {"features", json::Object{{feature, true}}}}}},
            {"value", std::move(value)}};
    };
    json::Array arguments{"--username",    "${auth_player_name}",  "--uuid",    "${auth_uuid}",
                          "--accessToken", "${auth_access_token}", "--gameDir", "${game_directory}",
                          "--assetIndex",  "${assets_index_name}"};
    arguments.push_back(when("has_quick_plays_support", {"--quickPlayPath", "${quickPlayPath}"}));
    arguments.push_back(when("is_quick_play_singleplayer",
                             {"--quickPlaySingleplayer", "${quickPlaySingleplayer}"}));
    arguments.push_back(
        when("is_quick_play_multiplayer", {"--quickPlayMultiplayer", "${quickPlayMultiplayer}"}));
    // These come last and outside any rule, so they do not depend on a feature.
    for (const auto& argument : version.game_arguments)
        arguments.push_back(json::Value(std::string_view(argument)));
    return arguments;
}

// A view of one key in a map that other stores share. The methods can be const because they change
// the map behind the pointer and not the store itself.
class MemoryStore final : public orvane_core::credentials::CredentialStore {
public:
    using Secrets = Guarded<std::map<std::string, std::string>>;
    MemoryStore(std::shared_ptr<Secrets> secrets, std::string key)
        : secrets_(std::move(secrets)), key_(std::move(key)) {}

    std::optional<std::string> read() const override {
        // The return type is spelled out because the two returns have different types, which a
        // lambda cannot deduce. The secret is copied out while still inside the guard's callback.
        return secrets_->with([&](const auto& secrets) -> std::optional<std::string> {
            const auto found = secrets.find(key_);
            if (found == secrets.end()) return std::nullopt;
            return found->second;
        });
    }
    void write(std::string_view secret) const override {
        secrets_->with([&](auto& secrets) { secrets[key_] = std::string(secret); });
    }
    void remove() const override {
        // Erasing a key that is not there has no effect, so a second remove changes nothing.
        secrets_->with([&](auto& secrets) { secrets.erase(key_); });
    }

private:
    std::shared_ptr<Secrets> secrets_;
    std::string key_;
};

} // namespace

ServedGame serve_standin_game(StandIn& services, const GameHosts& hosts,
                              const StandInGameVersion& version, const fs::path& game_classes,
                              const fs::path& scratch) {
    ServedGame served;
    // Kept in a variable because its hash is part of its own address as well as of its
    // description.
    const auto client =
        jar(scratch / "client.jar",
            {file_entry("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"),
             file_entry("StandInGame.class", read_file(game_classes / "StandInGame.class"))});
    // Braced lists are evaluated from left to right, so the client, assets and libraries are
    // routed while the document is being built, before the manifest names the version.
    const json::Object document{
        {"id", version.id},
        {"type", "release"},
        {"javaVersion", json::Object{{"majorVersion", version.java_major}}},
        {"mainClass", "StandInGame"},
        {"downloads",
         json::Object{{"client", artifact(services,
                                          "https://piston-data.mojang.com/v1/objects/" +
                                              sha1_of(client) + "/client.jar",
                                          client)}}},
        {"assetIndex", asset_index(services, hosts, version.id, version.assets, served)},
        {"libraries", libraries(services, hosts, version.libraries, scratch, served)},
        {"arguments", json::Object{{"jvm", json::Array{"-Djava.library.path=${natives_directory}",
                                                       "-cp", "${classpath}"}},
                                   {"game", game_arguments(version)}}}};
    // Written once, so the text returned to the test and the text given to serve_versions are the
    // same.
    served.document = json::write_value(document);
    serve_versions(
        services, hosts.version_manifest,
        {{version.id, "https://piston-meta.mojang.com/v1/packages/" + version.id + ".json",
          served.document}});
    return served;
}

orvane_core::auth::accounts::StoreFor memory_vault() {
    // The returned function holds the map, so stores opened through one vault see each other's
    // secrets while two vaults share nothing. The map lives as long as the function or a store
    // made by it.
    auto secrets = std::make_shared<MemoryStore::Secrets>();
    return [secrets](const std::string& key) {
        return std::make_shared<const MemoryStore>(secrets, key);
    };
}

StandInPlay::StandInPlay(const StandInGameVersion& version, const std::string& player) {
    // Removing a folder that does not exist is no error, so this also works on a first run.
    fs::remove_all(testing::private_user_folders() / ".minecraft");
    // The members were constructed in their declared order before this body, so the server already
    // has its proxy address and authority here.
    launcher = orvane_core::Launcher::open(
        data.path(), {services.authority_pem(), services.proxy()}, memory_vault());
    const auto& addresses = orvane_core::net::addresses();
    serve_standin_game(
        services, {addresses.version_manifest, addresses.library_repository, addresses.asset_store},
        version, ORVANE_STANDIN_GAME_CLASSES, scratch.path());
    microsoft.add_player({.name = player});
    sign_in(player);
}

// The body runs before the members are destroyed, so games are stopped while the services and both
// folders still exist.
StandInPlay::~StandInPlay() {
    launcher->processes()->stop_all();
}

void sign_in(orvane_core::Launcher& launcher, MicrosoftServices& microsoft,
             const std::string& name) {
    microsoft.at_keyboard(name);
    const orvane_core::auth::Microsoft client(launcher.network());
    launcher.accounts().with([&](orvane_core::auth::accounts::Accounts& accounts) {
        // Read once and given to both begin and finish, so that the two steps carry the same
        // attempt.
        const auto attempt = accounts.sign_in_attempt()->load();
        const auto page = accounts.begin(client, attempt);
        accounts.finish(client, microsoft.open_sign_in_page(page), attempt);
    });
}

void StandInPlay::sign_in(const std::string& name) {
    // The namespace must be written out: inside this method a plain sign_in would find only the
    // member.
    standins::sign_in(*launcher, microsoft, name);
}

} // namespace orvane::standins
