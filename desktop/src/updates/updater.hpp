#pragma once

// The self-updater facility on Linux: the release query of one channel endpoint, the package
// download with its signature check, and the installation of a package, which is the one
// executable, written beside the running one, synced and renamed over it.

#include "net/network.hpp"
#include "support/http.hpp"
#include "updates/update_state.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop::updater {

inline constexpr std::string_view target = "linux";
/// The architecture the launcher is compiled for, as release documents name it: a package for
/// another one would replace the program with one that cannot start.
inline constexpr std::string_view architecture =
#if defined(__x86_64__)
    "x86_64";
#elif defined(__aarch64__)
    "aarch64";
#else
#error "Name this architecture as the release documents' platform keys do"
#endif

/// The platform entries looked for in a release document, in order: the target, the
/// architecture and the installer kind ("linux-x86_64-app"), then without the kind.
std::array<std::string, 2> platform_keys();
/// The largest package taken into memory: as much as the saved-update cache reads back.
inline constexpr std::uint64_t package_limit = 2147483648;

/// The updater configuration of the application context.
struct Config {
    /// Standard base64 of a minisign public key file.
    std::string pubkey;
    bool require_signed_version = false;
};

/// The configuration of the entry "updater" among the application context's `plugins`; none
/// when the entry is missing.
std::optional<Config> configured(const orvane::json::Object& plugins);

/// True when `version` is a higher semantic version than `running`; leading "v"s are ignored.
/// Fails when either is no semantic version.
bool newer(std::string_view version, std::string_view running);

struct Query {
    std::string endpoint;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds limit{20'000};
};

/// Asks the endpoint for the newest release; nothing when there is none newer than `running`.
std::optional<updates::Release> latest(const orvane::http::Client& client, const Query& query,
                                       std::string_view running);

/// Told after each received chunk: the bytes received so far and the announced total.
using Progress = std::function<void(std::uint64_t, std::optional<std::uint64_t>)>;

/// Receives the package of `release` into memory, reporting each chunk, and verifies it against
/// the release's signature and `config`'s key. `check_address`, when given, sees every address
/// of the transfer, redirects included, and refuses one by throwing.
std::string download(const orvane::http::Client& client, const updates::Release& release,
                     const Config& config, const Progress& chunk,
                     const orvane::http::AddressCheck& check_address = {});

/// Replaces `executable` with `package`: written beside it, synced and renamed over it.
void install(const std::filesystem::path& executable, std::string_view package);

/// The client the facility uses: HTTPS only, redirects included.
orvane::http::ClientOptions client_options(const orvane_core::net::Connection& connection);

} // namespace orvane_desktop::updater
