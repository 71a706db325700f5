#pragma once

// A game version on the stand-in services whose client jar is the stand-in game: the version
// manifest, the version document, its libraries, asset index and objects, so that a Play runs
// the whole install and then the real JVM. Also a credential vault in memory, for the
// sign-ins of such a run.

#include "auth/accounts.hpp"
#include "launcher/launcher.hpp"
#include "tests/standins/microsoft.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/temp_dir.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::standins {

/// The real addresses the version is served at, from the program's table of hosts.
struct GameHosts {
    std::string version_manifest;
    std::string library_repository;
    std::string asset_store;
};

struct StandInGameVersion {
    std::string id = "1.21";
    /// The Java major version the document asks for: the machine's runtime is found by it.
    std::uint32_t java_major = 17;
    std::size_t libraries = 1;
    std::size_t assets = 2;
    /// Game arguments after the account, folder and Quick Play ones, such as "--standin hang".
    std::vector<std::string> game_arguments;
};

/// What was served.
struct ServedGame {
    std::string document; // the version document
    /// The address of each library and asset object.
    std::vector<std::string> library_urls;
    std::vector<std::string> asset_urls;
};

/// Serves the version under `hosts`. Its client jar holds the class of the stand-in game from
/// `game_classes` with main class "StandInGame"; each library is a small jar of its own.
/// `scratch` is a folder for the archives while they are made.
ServedGame serve_standin_game(StandIn& services, const GameHosts& hosts,
                              const StandInGameVersion& version,
                              const std::filesystem::path& game_classes,
                              const std::filesystem::path& scratch);

/// Credential stores in memory, shared by every catalogue opened with them: a run's sign-ins
/// never reach the system's vault.
orvane_core::auth::accounts::StoreFor memory_vault();

/// Signs `name` in to `launcher` as the sign-in window would: the catalogue's page, then its
/// redirect. The player becomes the active account.
void sign_in(orvane_core::Launcher& launcher, MicrosoftServices& microsoft,
             const std::string& name);

/// A launcher on a data directory of its own that reaches the stand-in services, which serve
/// `version` of the stand-in game; `player` is signed in, the sign-in kept in memory. The
/// official game folder of the private home is empty.
struct StandInPlay {
    testing::TempDir scratch;
    testing::TempDir data;
    StandIn services;
    MicrosoftServices microsoft{services};
    std::shared_ptr<orvane_core::Launcher> launcher;

    explicit StandInPlay(const StandInGameVersion& version, const std::string& player = "Alex");
    ~StandInPlay();
    StandInPlay(const StandInPlay&) = delete;
    StandInPlay& operator=(const StandInPlay&) = delete;

    /// Signs `name` in as the sign-in window would: the catalogue's page, then its redirect.
    void sign_in(const std::string& name);
};

} // namespace orvane::standins
