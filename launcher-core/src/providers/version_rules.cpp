/*
 * Decides whether a catalogue version, one of its files, a path or a download address may be used,
 * and throws an `Error` with a readable sentence when it may not. `primary` ties the rules
 * together: it picks one file, then sends its name through `portable_join` and its address through
 * `download_url`, which parses it and hands it to `download_address`. The functions keep no state
 * between calls, so their order matters only inside `primary` and `portable_path`.
 */
#include "providers/version_rules.hpp"

#include "files/paths.hpp"
#include "net/addresses.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/url.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace orvane_core::modrinth {

using orvane::Error;
namespace fs = std::filesystem;

namespace {

bool lists(const std::vector<std::string>& values, std::string_view wanted) {
    return std::ranges::find(values, wanted) != values.end();
}

/// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9, which some systems keep for devices whatever
/// extension follows.
bool reserved_device(std::string_view part) {
    // Only the text before the first dot counts, so "nul.tar.gz" gives the stem "nul" and is
    // refused. Without a dot the whole part is the stem.
    const auto stem = orvane::ascii_lower(part.substr(0, part.find('.')));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return true;
    // The length test keeps longer names usable: "com1.jar" is refused, while "com10.jar" and
    // "common.jar" pass.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

bool portable_part(std::string_view part) {
    if (part.empty() || part == "." || part == "..") return false;
    if (part.back() == ' ' || part.back() == '.') return false;
    if (orvane::has_control_character(part)) return false;
    if (part.find_first_of("<>\"|?*") != std::string_view::npos) return false;
    return !reserved_device(part);
}

} // namespace

void compatible(const Version& version, std::string_view game_version, std::string_view loader) {
    // Both lists are compared by whole strings, so a version that lists only "1.20" does not match
    // "1.20.1".
    if (!lists(version.game_versions, game_version) || !lists(version.loaders, loader))
        throw Error(fmt::format("{} is incompatible with Minecraft {} / {}", version.name,
                                game_version, loader));
    if (version.environment == "server_only" || version.environment == "dedicated_server_only")
        throw Error(fmt::format("{} is only available for dedicated servers", version.name));
}

std::string loader(const model::Instance& instance) {
    struct Name {
        std::string operator()(const model::Vanilla&) const {
            throw Error("Select and save a mod loader before installing mods");
        }
        std::string operator()(const model::Fabric&) const { return "fabric"; }
        std::string operator()(const model::Forge&) const { return "forge"; }
        std::string operator()(const model::NeoForge&) const { return "neoforge"; }
    };
    // `std::visit` needs an overload for each alternative, so a loader added to the variant
    // without a name here stops the build.
    return std::visit(Name{}, instance.loader);
}

Artifact primary(const Version& version, std::string_view suffix) {
    if (version.files.empty()) throw Error("Version has no files");
    const auto flagged = std::ranges::find_if(version.files, &Artifact::primary);
    // The flag wins over position: if the second of three files is flagged, it is taken. With no
    // flag the first file serves, which the emptiness test above guarantees to exist.
    const auto& file = flagged != version.files.end() ? *flagged : version.files.front();
    // The slash has to be refused here, because `portable_join` below would accept "mods/a.jar" as
    // two good parts.
    if (file.filename.find('/') != std::string::npos || !file.filename.ends_with(suffix))
        throw Error(fmt::format("Version does not contain a primary {} file", suffix));
    // Called only for its exception; the joined path is dropped.
    portable_join(".", file.filename);
    download_url(file.url);
    if (!file.hashes.contains("sha512")) throw Error("Modrinth file is missing SHA-512");
    return file;
}

void download_url(std::string_view url) {
    // Comes before parsing, so the message below, which repeats the address, never carries control
    // characters.
    if (orvane::has_control_character(url)) throw Error("Unsupported modpack download host");
    const auto parsed = orvane::parse_url(url);
    if (!parsed) throw Error(fmt::format("Invalid download address: {}", url));
    download_address(*parsed, false);
}

void download_address(const orvane::Url& url, bool redirected) {
    const auto& table = net::addresses();
    const auto listed = [&](const std::vector<std::string>& hosts) {
        return std::ranges::find(hosts, url.host) != hosts.end();
    };
    // The redirect hosts count only when `redirected` is true; the ordinary download hosts are
    // accepted either way.
    if (url.scheme != "https" || !url.user.empty() || !url.password.empty() ||
        !(listed(table.download_hosts) || (redirected && listed(table.download_redirect_hosts))))
        throw Error("Unsupported modpack download host");
}

fs::path portable_join(const fs::path& root, std::string_view relative) {
    // Every part is tested before anything is joined, so one bad part, such as the ".." in
    // "config/../a.txt", fails the whole path.
    for (const auto part : orvane::split(relative, '/')) {
        if (!portable_part(part))
            throw Error(fmt::format("Invalid portable artifact path: {}", relative));
    }
    return store::lexical_join(root, relative);
}

fs::path portable_path(const fs::path& root, std::string_view relative) {
    auto joined = portable_join(root, relative);
    store::reject_symlinks(joined);
    return joined;
}

} // namespace orvane_core::modrinth
