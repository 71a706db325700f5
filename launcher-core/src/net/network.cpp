/*
 * Sets up the shared HTTP client and provides the text, metadata and file checking parts of
 * Network. Requests for text go through fetch, which checks the status before the body is used.
 * metadata_text stores each answer under a name derived from its URL, beside a SHA-256 that has to
 * match before the stored text is used again. The hashing helper also serves the downloads and the
 * local cache, so the choice between SHA-1 and SHA-256 works the same way in each.
 */
#include "net/network.hpp"

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "platform/build_settings.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"

#include <fstream>
#include <sstream>

namespace orvane_core::net {

using orvane::Error;
namespace fs = std::filesystem;
namespace http = orvane::http;

namespace {

constexpr std::chrono::seconds connect_timeout{20};
constexpr std::chrono::seconds request_timeout{300};
constexpr int max_redirects = 10;

http::ClientOptions client_options(const Connection& connection) {
    http::ClientOptions options;
    options.user_agent = "ProjectOrvane/" + std::string(orvane::build::version());
    options.connect_timeout = connect_timeout;
    // The 300 seconds are set as the idle limit; no limit on the length of a whole transfer is set
    // here.
    options.idle_timeout = request_timeout;
    options.https_only = true;
    options.max_redirects = max_redirects;
    options.extra_authority_pem = connection.extra_authority_pem;
    options.proxy = connection.proxy;
    options.stop = connection.closing;
    return options;
}

/// The charset parameter of a Content-Type value; empty when none is named.
std::string charset_of(const std::optional<std::string>& type) {
    if (!type) return {};
    const auto lower = orvane::ascii_lower(*type);
    const auto at = lower.find("charset=");
    if (at == std::string::npos) return {};
    // Skips the 8 characters of "charset=". For text/html; charset="UTF-8"; x=1 the steps below
    // leave utf-8; without a later semicolon the rest of the value is taken.
    auto value = lower.substr(at + 8);
    value = value.substr(0, value.find(';'));
    std::erase(value, '"');
    std::erase(value, ' ');
    return value;
}

std::string read_text_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw orvane::errno_error();
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw Error("Could not read " + path.string());
    return buffer.str();
}

} // namespace

// progress starts as a function that does nothing, so it can be called before a holder sets a
// sink; calling an empty std::function would throw.
Network::Network(StatusSink status_sink, const Connection& connection)
    : status(std::move(status_sink)), progress([](const ProgressDetail&) {}),
      client_(std::make_shared<const http::Client>(client_options(connection))) {}

http::Response Network::fetch(const std::string& url) const {
    auto response = client_->send({.url = url});
    http::check_status(response);
    return response;
}

std::string Network::text(const std::string& url) const {
    const auto response = fetch(url);
    return orvane::decode_text(response.body, charset_of(response.header("content-type")));
}

bool Network::verify_file(const fs::path& path, const std::string& expected) const {
    if (verification) return verification->check_sized(path, expected, std::nullopt);
    // 40 digits mean SHA-1, and any other length is compared with a SHA-256.
    const auto digest = hash_file(path, expected.size() == 40);
    return orvane::same_hex(digest, expected);
}

std::string Network::metadata_text(const fs::path& root, const std::string& url,
                                   bool refresh) const {
    // The digest turns a URL of any length and any characters into 64 hexadecimal digits that can
    // serve as a file name.
    const auto key = orvane::digest_hex(orvane::DigestKind::sha256, url);
    const auto text_path = root / "metadata" / (key + ".txt");
    auto sidecar = text_path;
    sidecar.replace_extension("sha256");
    store::reject_symlinks(text_path);
    store::reject_symlinks(sidecar);

    // Without a verifier the stored text is never used, though it is still written below for later
    // calls.
    if (!refresh && verification && !verification->rechecks()) {
        std::optional<std::string> expected;
        // A sidecar that cannot be read or is not UTF-8 leaves expected empty, and a failed check
        // leaves good false, so both lead to a new fetch and not to an error.
        try {
            expected = read_text_file(sidecar);
            if (!orvane::is_utf8(*expected)) expected.reset();
        } catch (const std::exception&) {
        }
        bool good = false;
        if (expected) {
            try {
                good = verify_file(text_path, *expected);
            } catch (const std::exception&) {
            }
        }
        if (good) {
            auto cached = read_text_file(text_path);
            if (!orvane::is_utf8(cached)) throw Error("Cached metadata is not UTF-8 text");
            return cached;
        }
    }

    auto fresh = text(url);
    // The text is written before its sidecar. If the program stops in between, the pair does not
    // match, or the sidecar is missing, and the next call fetches again.
    store::atomic_write(text_path, fresh, store::Durability::refetchable);
    // The digest covers the decoded text as stored, not the bytes received, since the stored file
    // is what later gets checked.
    store::atomic_write(sidecar, orvane::digest_hex(orvane::DigestKind::sha256, fresh),
                        store::Durability::refetchable);
    return fresh;
}

std::string hash_file(const fs::path& path, bool sha1) {
    return orvane::digest_file(sha1 ? orvane::DigestKind::sha1 : orvane::DigestKind::sha256, path);
}

fs::path sidecar_path(const fs::path& target) {
    // Only the last extension is split off, so archive.tar.gz gives the stem archive.tar and the
    // extension gz, and the sidecar is archive.tar.gz.orvane-sha256.
    auto extension = target.extension().string();
    if (!extension.empty()) extension.erase(0, 1); // the dot
    return target.parent_path() /
           (target.stem().string() + "." + orvane::utf8_lossy(extension) + ".orvane-sha256");
}

} // namespace orvane_core::net
