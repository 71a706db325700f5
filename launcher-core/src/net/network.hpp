#pragma once

#include "files/verification.hpp"
#include "net/local_cache.hpp"
#include "net/progress.hpp"
#include "support/http.hpp"
#include "support/json.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace orvane_core::net {

using StatusSink = std::function<void(const std::string&)>;
using ProgressSink = std::function<void(const ProgressDetail&)>;

/// Where the client connects beyond its fixed settings: an authority trusted beside the
/// built-in roots and a proxy (empty: `HTTPS_PROXY` of the environment decides), and the stop
/// that ends every transfer of the clients made from it once the program is closing.
struct Connection {
    std::string extra_authority_pem;
    std::string proxy;
    std::stop_token closing;
};

/// The core's shared HTTP client and everything that fetches files with it. A cheap handle:
/// copies share the client and its connections; a holder equips its copy with its own sinks,
/// verifier and local cache, which changes only that copy. Everything blocks on the caller's
/// thread; any number of threads may use copies at once.
class Network {
public:
    /// Fails when the HTTP client cannot be built.
    explicit Network(StatusSink status, const Connection& connection = {});

    /// The body of a GET as text (the charset the answer names, else UTF-8).
    std::string text(const std::string& url) const;

    /// The body of a GET read as a `T`; "Invalid remote JSON" when it is not one.
    template <class T>
    T json(const std::string& url) const {
        const auto body = fetch(url);
        return orvane::with_context("Invalid remote JSON",
                                    [&] { return orvane::json::parse<T>(body.body); });
    }

    /// The text of `url`, kept under `root`/metadata with a checksum sidecar. The cached copy
    /// answers only when `refresh` is false and a verifier not in re-check mode is attached.
    std::string metadata_text(const std::filesystem::path& root, const std::string& url,
                              bool refresh) const;

    /// Fetches `url` into `target` unless a good file is there already, verified against
    /// `checksum` (SHA-1 or SHA-256 hex) and `size` when given, with three attempts and a
    /// checksum sidecar beside the file.
    void download(const std::string& url, const std::filesystem::path& target,
                  const std::optional<std::string>& checksum,
                  std::optional<std::uint64_t> size) const;

    /// True when the file has the expected digest (through the verifier when one is attached).
    bool verify_file(const std::filesystem::path& path, const std::string& expected) const;

    /// The shared HTTP client, for requests of a holder's own; same user agent and rules.
    const orvane::http::Client& client() const { return *client_; }

    std::shared_ptr<verification::Verification> verification;
    std::optional<local_cache::LocalCache> local_cache;
    StatusSink status;
    ProgressSink progress;

private:
    orvane::http::Response fetch(const std::string& url) const;
    bool keep_by_checksum(const std::filesystem::path& target, const std::string& checksum,
                          std::optional<std::uint64_t> size) const;
    bool keep_by_sidecar(const std::filesystem::path& target, const std::filesystem::path& sidecar,
                         std::optional<std::uint64_t> size) const;
    void attempt(const std::string& url, const std::filesystem::path& target,
                 const std::filesystem::path& sidecar, const std::string& checksum,
                 std::optional<std::uint64_t> size) const;

    std::shared_ptr<const orvane::http::Client> client_;
};

/// The lower-case hexadecimal SHA-1 (`sha1` set) or SHA-256 of a file, read in 64 KiB pieces.
std::string hash_file(const std::filesystem::path& path, bool sha1);

/// The sidecar of a downloaded file: "client.jar" has "client.jar.orvane-sha256", a name
/// without an extension gets "..orvane-sha256".
std::filesystem::path sidecar_path(const std::filesystem::path& target);

} // namespace orvane_core::net
