// The stand-in services for programs that a test starts as they are (the end-to-end tests).
//
//   standin_services AUTHORITY_PEM [--log FILE] [--files FOLDER] [--player NAME [--cape PNG]...]
//                    [--game VERSION] [--chatter LINES] [--catalogues CURSEFORGE_KEY]
//                    [--loaders on] [--log-paste on] [--accepting NAME]...
//
// --files serves a folder as the real hosts: <folder>/<host>/<path> answers GET
// https://<host>/<path>; files may change while it serves. A POST whose JSON body is one list of
// ids, as in the CurseForge batch requests ({"fileIds": [...]}, {"modIds": [...]}), is answered
// {"data": [...]} with the "data" of the file <folder>/<host>/<path>/<id>.json for each id that
// has one.
// With --log (given before --files) each file request answered is appended to FILE as a line:
// "<METHOD> https://<host>/<path> <status>".
// --player adds a Microsoft account that owns the game and is at the keyboard; the last one given
// is at the keyboard. Each --cape after it gives that player a cape, named after the PNG file
// and drawn by it. The makers' service knows every player and keeps their friends. --game serves
// that version of the stand-in game, which opens the world "New World" and runs until it is
// stopped or its player quits it (a file "standin-quit" in its folder); with --chatter (given
// before --game) it first prints that many lines of game chatter.
// --catalogues serves the small stand-in Modrinth and CurseForge catalogues on their real hosts,
// CurseForge only to requests that carry that API key. --loaders (after --game) serves one
// installable Fabric, Forge and NeoForge version for that game version, each playing the stand-in
// game. --log-paste answers uploads to the log-paste service. --accepting NAME makes that player
// (one given with --player) accept every friend request at once, as a friend at their launcher
// would.
//
// Writes the authority's certificate to AUTHORITY_PEM (for ORVANE_TEST_CA) and prints the proxy
// address (for HTTPS_PROXY) on one line. It then answers commands, one a line on standard input,
// each with one line of JSON, and serves until its standard input closes:
//
//   wait_for_player on|off        the sign-in page waits for its button, or answers at once
//   at_keyboard NAME              who signs in on the next sign-in page
//   revoke NAME                   the player's saved sign-ins are refused from now on
//   decline_next                  the player declines the next sign-in page
//   delay_next HOST PATH MS       the next request for HOST PATH fails with 503 after MS
//   hold_next HOST PATH           the next request for the served file HOST PATH is answered
//                                 only once it is released
//   release HOST PATH             answers the held request; whether one was held
//   requests HOST PATH            the requests so far: [{"query", "cookie"}]
//   friend_request FROM TO        player FROM sends player TO a friend request

#include "install/java.hpp"
#include "net/addresses.hpp"
#include "support/file_io.hpp"
#include "support/json.hpp"
#include "tests/standins/catalogues.hpp"
#include "tests/standins/game_services.hpp"
#include "tests/standins/loader_catalogues.hpp"
#include "tests/standins/log_paste.hpp"
#include "tests/standins/makers.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/standins/standin.hpp"
#include "tests/standins/standin_game_version.hpp"
#include "tests/testing/temp_dir.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvane::standins;

namespace {

/// The file for a request's path inside the host's folder; nothing for a path that leaves it.
Reply answer(const fs::path& host_folder, const Recorded& request) {
    const auto relative = fs::path(request.path).relative_path().lexically_normal();
    if (relative.empty() || *relative.begin() == "..") return Reply::refuse(404);
    const auto file = host_folder / relative;
    if (!fs::is_regular_file(file)) return Reply::refuse(404);
    auto body = orvane::read_file(file);
    return file.extension() == ".json" ? Reply::json(std::move(body))
                                       : Reply::bytes(std::move(body));
}

/// The "data" of each served record that a batch request names, in the order of its ids.
Reply batch(const fs::path& host_folder, const Recorded& request) {
    orvane::json::Value body;
    try {
        body = orvane::json::parse_value(request.body);
    } catch (const std::exception&) {
        return Reply::refuse(400);
    }
    if (!body.is_object() || body.get_object().size() != 1 ||
        !body.get_object().begin()->value().is_array())
        return Reply::refuse(400);
    orvane::json::Array found;
    for (const auto& id : body.get_object().begin()->value().get_array()) {
        if (!id.is_int64()) return Reply::refuse(400);
        auto named = request;
        named.path += "/" + std::to_string(id.get_int64()) + ".json";
        const auto record = answer(host_folder, named);
        if (record.status != 200) continue;
        const auto value = orvane::json::parse_value(record.body);
        if (const auto* data = orvane::json::find(value, {"data"})) found.push_back(*data);
    }
    return Reply::json(orvane::json::write_value(orvane::json::Object{{"data", found}}));
}

/// Requests for served files that a test keeps unanswered until it releases them, so that an
/// install can be caught in the middle of its downloads.
class Holds {
public:
    void arm(const std::string& address) {
        const std::lock_guard hold(mutex_);
        armed_.insert(address);
    }

    /// Waits, when the next request for `address` is to be held, until it is released.
    void wait_if_armed(const std::string& address) {
        std::unique_lock hold(mutex_);
        if (armed_.erase(address) == 0) return;
        waiting_.insert(address);
        changed_.wait(hold, [&] { return ending_ || !waiting_.contains(address); });
    }

    bool release(const std::string& address) {
        const std::lock_guard hold(mutex_);
        armed_.erase(address);
        const bool held = waiting_.erase(address) != 0;
        changed_.notify_all();
        return held;
    }

    void release_all() {
        const std::lock_guard hold(mutex_);
        ending_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> armed_, waiting_;
    bool ending_ = false;
};

/// The file requests answered so far, one line each, when a log file was given.
struct RequestLog {
    std::mutex mutex;
    std::ofstream file;

    void add(const Recorded& request, const Reply& reply) {
        const std::lock_guard hold(mutex);
        if (!file.is_open()) return;
        file << request.method << " https://" << request.host << request.path << ' ' << reply.status
             << std::endl;
    }
};

void serve_folder(StandIn& services, const fs::path& folder, RequestLog& log,
                  const std::shared_ptr<Holds>& holds) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_directory()) continue;
        const auto host = entry.path().filename().string();
        services.route_prefix("GET", host, "/",
                              [folder = entry.path(), &log, holds](const Recorded& request) {
                                  holds->wait_if_armed(request.host + request.path);
                                  auto reply = answer(folder, request);
                                  log.add(request, reply);
                                  return reply;
                              });
        services.route_prefix("POST", host, "/",
                              [folder = entry.path(), &log](const Recorded& request) {
                                  auto reply = batch(folder, request);
                                  log.add(request, reply);
                                  return reply;
                              });
    }
}

void serve_game(StandIn& services, const std::string& version, const std::string& chatter,
                const fs::path& scratch) {
    const auto& addresses = orvane_core::net::addresses();
    serve_standin_game(
        services, {addresses.version_manifest, addresses.library_repository, addresses.asset_store},
        {.id = version,
         .java_major = orvane_core::java::inspect(ORVANE_JAVA).major,
         .libraries = 2,
         .assets = 3,
         .game_arguments = {"--standin", "hang", "--play-world", "New World", "--lines", chatter}},
        ORVANE_STANDIN_GAME_CLASSES, scratch);
}

void serve_loaders(StandIn& services, const std::string& game) {
    const auto& addresses = orvane_core::net::addresses();
    serve_loader_catalogues(services,
                            {.fabric_meta = addresses.fabric_meta,
                             .forge_maven = addresses.forge_maven,
                             .forge_promotions = addresses.forge_promotions,
                             .neoforge_maven = addresses.neoforge_maven},
                            game, "StandInGame");
}

void serve_catalogues(StandIn& services, const std::string& curseforge_key) {
    const auto& addresses = orvane_core::net::addresses();
    serve_modrinth(services,
                   {.api_base = addresses.modrinth_api, .cdn_host = addresses.modrinth_cdn_host});
    serve_curseforge(services, {.api_base = addresses.curseforge_api,
                                .website_host = addresses.curseforge_website_host,
                                .file_host = addresses.curseforge_file_hosts.front(),
                                .image_host = addresses.curseforge_image_hosts.front(),
                                .api_key = curseforge_key});
}

orvane::json::Array requests(const StandIn& services, const std::string& host,
                             const std::string& path) {
    orvane::json::Array listed;
    for (const auto& request : services.requests(host, path)) {
        listed.push_back(orvane::json::Object{{"query", request.query},
                                              {"cookie", request.header("cookie").value_or("")}});
    }
    return listed;
}

/// The players of the run, known to both the game services and the makers' service.
struct Players {
    MicrosoftServices& microsoft;
    MakersService& makers;
    std::vector<StandInPlayer> given;
    std::map<std::string, orvane::Uuid> ids;
    std::vector<std::string> accepting;

    /// Adds every player given, the last one at the keyboard.
    void add() {
        for (auto& player : given) {
            const auto id = *orvane::parse_uuid_any_form(microsoft.add_player(player));
            makers.known_player(id, player.name);
            ids[player.name] = id;
            microsoft.at_keyboard(player.name);
        }
        for (const auto& name : accepting) {
            if (const auto found = id(name)) makers.accepts_requests(*found);
        }
    }

    std::optional<orvane::Uuid> id(const std::string& name) const {
        const auto found = ids.find(name);
        if (found == ids.end()) return std::nullopt;
        return found->second;
    }
};

StandInCape cape_from(const fs::path& file) {
    const auto alias = file.stem().string();
    return {.id = "cape-" + alias, .alias = alias, .texture = orvane::read_file(file)};
}

/// Runs one command line; its answer is one JSON value.
orvane::json::Value command(StandIn& services, MicrosoftServices& microsoft, Holds& holds,
                            const Players& players, const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "wait_for_player") {
        std::string value;
        words >> value;
        microsoft.wait_for_player(value == "on");
    } else if (verb == "at_keyboard") {
        std::string name;
        words >> name;
        microsoft.at_keyboard(name);
    } else if (verb == "revoke") {
        std::string name;
        words >> name;
        microsoft.revoke(name);
    } else if (verb == "decline_next") {
        microsoft.decline_next();
    } else if (verb == "delay_next") {
        std::string host, path;
        long milliseconds = 0;
        words >> host >> path >> milliseconds;
        auto reply = Reply::refuse(503);
        reply.delay = std::chrono::milliseconds(milliseconds);
        microsoft.fail_next(host, path, std::move(reply));
    } else if (verb == "hold_next" || verb == "release") {
        std::string host, path;
        words >> host >> path;
        if (verb == "release") return holds.release(host + path);
        holds.arm(host + path);
    } else if (verb == "friend_request") {
        std::string from, to;
        words >> from >> to;
        const auto sender = players.id(from), receiver = players.id(to);
        if (!sender || !receiver) return orvane::json::Object{{"error", "unknown player"}};
        players.makers.request_friend(*sender, *receiver);
    } else if (verb == "requests") {
        std::string host, path;
        words >> host >> path;
        return requests(services, host, path);
    } else {
        return orvane::json::Object{{"error", "unknown command " + verb}};
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: standin_services AUTHORITY_PEM [--log FILE] [--files FOLDER] "
                   "[--player NAME [--cape PNG]...] [--chatter LINES] [--game VERSION] "
                   "[--catalogues CURSEFORGE_KEY] [--loaders on] [--log-paste on] "
                   "[--accepting NAME]\n",
                   stderr);
        return 2;
    }
    StandIn services;
    MicrosoftServices microsoft(services);
    MakersService makers(services);
    makers.trust(microsoft);
    Players players{
        .microsoft = microsoft, .makers = makers, .given = {}, .ids = {}, .accepting = {}};
    orvane::testing::TempDir scratch;
    std::string chatter = "0";
    std::string game;
    RequestLog log;
    const auto holds = std::make_shared<Holds>();
    for (int at = 2; at + 1 < argc; at += 2) {
        const std::string option = argv[at], value = argv[at + 1];
        if (option == "--log") {
            log.file.open(value, std::ios::app);
        } else if (option == "--files") {
            serve_folder(services, value, log, holds);
        } else if (option == "--player") {
            players.given.push_back({.name = value});
        } else if (option == "--cape" && !players.given.empty()) {
            players.given.back().capes.push_back(cape_from(value));
        } else if (option == "--chatter") {
            chatter = value;
        } else if (option == "--game") {
            game = value;
            serve_game(services, value, chatter, scratch.path());
        } else if (option == "--catalogues") {
            serve_catalogues(services, value);
        } else if (option == "--loaders" && !game.empty()) {
            serve_loaders(services, game);
        } else if (option == "--log-paste") {
            serve_log_paste(services);
        } else if (option == "--accepting") {
            players.accepting.push_back(value);
        }
    }
    players.add();
    std::ofstream(argv[1]) << services.authority_pem();
    std::cout << services.proxy() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        std::cout << orvane::json::write_value(command(services, microsoft, *holds, players, line))
                  << std::endl;
    }
    // Nothing waits for a release any more.
    holds->release_all();
    return 0;
}
