/*
 * Walks the libraries of a profile, fetches what applies to the chosen Java, and collects the
 * paths the launch needs. install_libraries filters each entry with applies, then takes one of two
 * routes: entries with a "downloads" object name their own path and address, while the others have
 * both derived from their Maven name. Either route appends to the classpath, and add_native may
 * add an archive for the same entry. Order follows the profile, and the first failure ends the
 * phase.
 */
#include "install/libraries.hpp"

#include "files/paths.hpp"
#include "install/artifacts.hpp"
#include "install/metadata.hpp"
#include "install/rules.hpp"
#include "net/addresses.hpp"
#include "support/http.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace orvane_core::install {
namespace {

namespace fs = std::filesystem;
namespace json = orvane::json;
using orvane::Error;

constexpr long not_found = 404;

// Only a literal false in "clientreq" rules a library out; a missing or non-boolean value keeps
// it.
bool applies(const json::Value& library, const java::Java& java) {
    if (!metadata::allowed(json::find(library, {"rules"}), java.platform)) return false;
    const auto* client = json::find(library, {"clientreq"});
    return !(client && client->is_bool() && !client->get_bool());
}

fs::path library_path(const fs::path& game_root, std::string_view relative) {
    return store::safe_join(game_root / "libraries", relative);
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// A file already in place whose download sidecar still matches it.
bool kept_by_sidecar(const net::Network& network, const fs::path& target) {
    // Every error while reading or verifying counts as no match, which leaves the caller to report
    // the missing checksum instead.
    try {
        std::ifstream in(net::sidecar_path(target), std::ios::binary);
        if (!in) return false;
        std::stringstream sidecar;
        sidecar << in.rdbuf();
        return network.verify_file(target, std::string(orvane::trim(sidecar.str())));
    } catch (const std::exception&) {
        return false;
    }
}

/// The checksum a Maven library is verified against: its first `checksums` entry, its own
/// `sha1`, else the repository's ".sha1" text. Only a repository that definitely has no such
/// text, or a file already in place that matches its sidecar, lets the library go unchecked.
std::optional<std::string> maven_checksum(const net::Network& network, const json::Value& library,
                                          const std::string& url, const fs::path& target,
                                          const fs::path& game_root) {
    if (const auto* checksums = json::find(library, {"checksums"});
        checksums && checksums->is_array() && !checksums->get_array().empty() &&
        checksums->get_array()[0].is_string())
        return std::string(checksums->get_array()[0].get_string());
    if (const auto* sha1 = json::find_string(library, {"sha1"}))
        return std::string(sha1->get_string());
    try {
        const auto text = network.metadata_text(game_root, url + ".sha1", false);
        std::istringstream words(text);
        std::string first;
        // Only the first word is kept, because such a text may carry a file name after the hash.
        words >> first;
        return first;
    } catch (const orvane::http::StatusError& error) {
        // A 404 settles that the repository has no checksum. Another status, such as 503, or a
        // failed connection leaves that open, so only an already verified file excuses it;
        // otherwise the library is refused with the original error nested inside.
        if (error.status() == not_found) return std::nullopt;
        if (kept_by_sidecar(network, target)) return std::nullopt;
        throw Error(fmt::format("No checksum for {}", url), std::current_exception());
    } catch (const std::exception&) {
        if (kept_by_sidecar(network, target)) return std::nullopt;
        throw Error(fmt::format("No checksum for {}", url), std::current_exception());
    }
}

void add_artifact(const net::Network& network, const json::Value& artifact,
                  const fs::path& game_root, Libraries& libraries) {
    const auto* path = json::find_string(artifact, {"path"});
    if (!path) throw Error("Missing artifact path");
    const auto target = library_path(game_root, path->get_string());
    const auto* url = json::find_string(artifact, {"url"});
    if (url && !url->get_string().empty()) {
        download_artifact(network, artifact, target);
    } else {
        // Without an address the file has to come from an earlier run of the loader's installer,
        // so it can only be checked for, not fetched. A failed lookup counts as missing too.
        std::error_code code;
        if (!fs::exists(target, code))
            throw Error(fmt::format("Missing generated loader artifact {}; reinstall the loader",
                                    target.string()));
    }
    libraries.classpath.push_back(target);
}

void add_maven_library(const net::Network& network, const json::Value& library,
                       const fs::path& game_root, Libraries& libraries) {
    const auto* name = json::find_string(library, {"name"});
    if (!name) throw Error("Missing library name");
    const auto relative = metadata::maven_path(name->get_string());
    const auto target = library_path(game_root, relative);
    const auto* base = json::find_string(library, {"url"});
    const auto url =
        replace_all(base ? std::string(base->get_string()) : net::addresses().library_repository,
                    "http://", "https://") +
        relative;
    network.download(url, target, maven_checksum(network, library, url, target, game_root),
                     std::nullopt);
    libraries.classpath.push_back(target);
}

// Without an exclusion array, "META-INF/" is skipped by default. An array that is present replaces
// this default, so an empty one excludes nothing.
std::vector<std::string> exclusions(const json::Value& library) {
    const auto* excluded = json::find(library, {"extract", "exclude"});
    if (!excluded || !excluded->is_array()) return {"META-INF/"};
    std::vector<std::string> prefixes;
    for (const auto& prefix : excluded->get_array()) {
        if (prefix.is_string()) prefixes.emplace_back(prefix.get_string());
    }
    return prefixes;
}

// A library that names no classifier for this operating system simply has no native. Once one is
// named, its download must exist, since the game would otherwise start without it.
void add_native(const net::Network& network, const json::Value& library, const java::Java& java,
                const fs::path& game_root, Libraries& libraries) {
    const auto* classifier = json::find_string(library, {"natives", java.platform.os});
    if (!classifier) return;
    // "natives-windows-${arch}" becomes "natives-windows-32" for an "x86" Java and
    // "natives-windows-64" for every other architecture.
    const auto name = replace_all(std::string(classifier->get_string()), "${arch}",
                                  java.platform.arch == "x86" ? "32" : "64");
    const auto* artifact = json::find(library, {"downloads", "classifiers", name});
    const auto* path = artifact ? json::find_string(*artifact, {"path"}) : nullptr;
    if (!path) throw Error("Missing native for Java architecture");
    const auto target = library_path(game_root, path->get_string());
    download_artifact(network, *artifact, target);
    libraries.natives.emplace_back(target, exclusions(library));
}

} // namespace

Libraries install_libraries(const net::Network& network, const json::Value& profile,
                            const fs::path& game_root, const java::Java& java) {
    const auto* listed = json::find(profile, {"libraries"});
    if (!listed || !listed->is_array()) throw Error("No profile libraries");
    Libraries libraries;
    for (const auto& library : listed->get_array()) {
        if (!applies(library, java)) continue;
        if (const auto* downloads = json::find(library, {"downloads"});
            downloads && downloads->is_object()) {
            // An entry may have downloads but no main artifact, in which case it adds only natives
            // and nothing to the classpath.
            if (const auto* artifact = json::find(library, {"downloads", "artifact"}))
                add_artifact(network, *artifact, game_root, libraries);
        } else {
            add_maven_library(network, library, game_root, libraries);
        }
        add_native(network, library, java, game_root, libraries);
    }
    return libraries;
}

} // namespace orvane_core::install
