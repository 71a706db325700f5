#include "updates/update_cache.hpp"

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "support/base64.hpp"
#include "support/error.hpp"
#include "support/file_io.hpp"
#include "support/minisign.hpp"
#include "support/text.hpp"

#include <cstdio>

namespace orvane_desktop::update_cache {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

constexpr std::uintmax_t receipt_limit = 65536;
constexpr std::uintmax_t package_limit = 2147483648;

std::uintmax_t size_of(const fs::path& file) {
    std::error_code code;
    const auto size = fs::file_size(file, code);
    if (code) throw orvane::system_error(code);
    return size;
}

std::string decoded_text(std::string_view base64, const char* what) {
    auto text = orvane::base64_decode(base64);
    if (!text) throw Error(std::string("The ") + what + " is not base64");
    if (!orvane::is_utf8(*text)) throw Error(std::string("The ") + what + " is not UTF-8 text");
    return std::move(*text);
}

struct Decoded {
    orvane::minisign::PublicKey key;
    orvane::minisign::Signature signature;
};

/// The key and the signature read from their base64 texts; a failure is the decoder's or the
/// parser's own.
Decoded decoded(std::string_view signature, std::string_view public_key) {
    return {orvane::minisign::parse_public_key(decoded_text(public_key, "public key")),
            orvane::minisign::parse_signature(decoded_text(signature, "signature"))};
}

std::string_view without_leading_v(std::string_view version) {
    while (version.starts_with('v')) version.remove_prefix(1);
    return version;
}

} // namespace

std::optional<std::string_view> signed_version(std::string_view comment) {
    while (true) {
        const auto end = comment.find('\t');
        const auto piece = comment.substr(0, end);
        if (piece.starts_with("version:")) return piece.substr(8);
        if (end == std::string_view::npos) return std::nullopt;
        comment.remove_prefix(end + 1);
    }
}

orvane::minisign::Signature verified(std::string_view package, std::string_view signature,
                                     std::string_view public_key) {
    auto read = decoded(signature, public_key);
    orvane::minisign::verify(read.key, read.signature, package);
    return std::move(read.signature);
}

bool Release::same_as(const Release& other) const {
    return version == other.version && signature == other.signature && url == other.url &&
           target == other.target && channel == other.channel && account == other.account &&
           fs::path(executable) == fs::path(other.executable);
}

fs::path Cache::path(std::string_view name) const {
    auto path = folder_ / name;
    orvane_core::store::reject_symlinks(path);
    return path;
}

bool Cache::exists() const {
    try {
        std::error_code code;
        return fs::is_regular_file(fs::symlink_status(path("pending.json"), code));
    } catch (const Error&) {
        return false;
    }
}

Receipt Cache::receipt() const {
    const auto file = path("pending.json");
    if (size_of(file) > receipt_limit) throw Error("Update receipt is too large");
    return orvane::json::parse<Receipt>(orvane::read_file(file));
}

void Cache::save(const Release& release, std::string_view package) const {
    clear();
    orvane_core::store::atomic_write(path("package.bin"), package);
    orvane_core::store::atomic_write(path("pending.json"),
                                     orvane::json::write(Receipt{1, release, false}));
}

std::optional<Cached> Cache::load(const Release& expected, std::string_view public_key,
                                  bool require_signed_version) const {
    if (!exists()) return std::nullopt;
    const auto saved = receipt();
    if (saved.schema != 1 || !saved.release.same_as(expected)) {
        clear();
        return std::nullopt;
    }
    const auto file = path("package.bin");
    if (size_of(file) > package_limit) throw Error("Saved update is too large");
    auto bytes = orvane::read_file(file);
    verify(bytes, expected.signature, public_key, expected.version, require_signed_version);
    return Cached{std::move(bytes), !saved.attempted};
}

void Cache::mark_attempted() const {
    if (!exists()) return;
    auto saved = receipt();
    saved.attempted = true;
    orvane_core::store::atomic_write(path("pending.json"), orvane::json::write(saved));
}

void Cache::clear() const {
    // The receipt goes first: an interruption leaves at most a package without one.
    for (const auto* name : {"pending.json", "package.bin"}) {
        std::error_code code;
        fs::remove(path(name), code);
        if (code && !orvane::is_not_found(code)) throw orvane::system_error(code);
    }
}

bool Cache::startup_candidate(std::string_view channel, const fs::path& executable,
                              std::string_view running_version) const noexcept {
    try {
        const auto saved = receipt();
        if (saved.schema != 1 || saved.attempted || saved.release.channel != channel) return false;
        if (fs::path(saved.release.executable) != executable) return false;
        if (saved.release.version == running_version) return false;
        std::error_code code;
        return fs::is_regular_file(fs::symlink_status(path("package.bin"), code));
    } catch (...) {
        return false;
    }
}

void verify(std::string_view package, std::string_view signature, std::string_view public_key,
            std::string_view version, bool require_signed_version) {
    const auto read = decoded(signature, public_key);
    orvane::with_context("Saved update signature is invalid",
                         [&] { orvane::minisign::verify(read.key, read.signature, package); });
    const auto signed_as = signed_version(read.signature.trusted_comment);
    if (!signed_as) {
        if (require_signed_version) throw Error("Saved update has no signed version");
        return;
    }
    if (without_leading_v(*signed_as) != without_leading_v(version)) {
        throw Error("Saved update version does not match its signature");
    }
}

} // namespace orvane_desktop::update_cache

namespace orvane_desktop::updates {

void clear_cache(const std::filesystem::path& data_directory) {
    try {
        update_cache::Cache(data_directory).clear();
    } catch (const orvane::Error& error) {
        std::fprintf(stderr, "Couldn't remove saved launcher update: %s\n",
                     error.message().c_str());
    }
}

} // namespace orvane_desktop::updates
