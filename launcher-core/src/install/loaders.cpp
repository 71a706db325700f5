/*
 * Lists the versions of a mod loader that fit a game version and flags the latest and the
 * recommended one. The raw list comes first: Fabric answers per game version in JSON, while Forge
 * and NeoForge publish Maven metadata that is read, filtered by the game's prefix and sorted here.
 * For Forge, a second request fetches the promotions, and the rows are built from both. The
 * functions share no state, and the lists they return hold copies of the text, so the answers can
 * go once a call ends. A malformed list throws, whereas failing promotions only cost the flags.
 */
#include "install/loaders.hpp"

#include "install/metadata.hpp"
#include "net/addresses.hpp"
#include "support/error.hpp"
#include "support/http.hpp"
#include "support/text.hpp"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace orvane_core::loaders {
namespace {

using orvane::Error;
using orvane::split;
using orvane::json::Value;

// Matched anywhere in a version, not only at its end.
constexpr std::string_view snapshot_marker = "+snapshot";
constexpr std::string_view neoforge_for_1_20_1 = "1.20.1";

/// An unsigned 32-bit decimal number, a single leading "+" allowed; nothing otherwise.
std::optional<std::uint32_t> read_number(std::string_view text) {
    // std::from_chars takes no leading plus sign, so it is dropped here; the digit check then
    // refuses a second one, as in "++5".
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // With only digits left, what can still fail is the range: 4294967296 does not fit and gives
    // nothing.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// The result is a view into `version` and must not outlive that string. For game 1.20.1,
// 1.20.1-47.2.0 becomes 47.2.0; a version without the prefix comes back whole.
std::string_view without_game(std::string_view version, std::string_view game) {
    const auto prefix = fmt::format("{}-", game);
    if (version.starts_with(prefix)) version.remove_prefix(prefix.size());
    return version;
}

/// The NeoForge version prefix of a release game version, or nothing when NeoForge has none.
std::optional<std::string> neoforge_prefix(const std::vector<std::uint32_t>& n) {
    // `n` must hold at least one number. A leading 1 is dropped: 1.21.1 gives "21.1." and 1.21
    // gives "21.0.". Later numbering is kept whole: 26.1 gives "26.1.0.". The closing dot keeps
    // "21.1." from also matching 21.10.3.
    const bool one = n[0] == 1;
    if (n.size() == 3 && one && (n[1] > 20 || (n[1] == 20 && n[2] >= 2))) {
        return fmt::format("{}.{}.", n[1], n[2]);
    }
    if (n.size() == 2 && one && n[1] > 20) return fmt::format("{}.0.", n[1]);
    if (n.size() == 3 && !one && n[0] > 25) return fmt::format("{}.{}.{}.", n[0], n[1], n[2]);
    if (n.size() == 2 && !one && n[0] > 25) return fmt::format("{}.{}.0.", n[0], n[1]);
    return std::nullopt;
}

InstallerSource neoforge_source(std::string_view game) {
    // This game version has an artifact of its own whose versions begin with the game's, and
    // neoforge_prefix would refuse it because its last number is below 2.
    if (game == neoforge_for_1_20_1) {
        return {.repository = net::addresses().neoforge_maven + "/releases/net/neoforged/forge",
                .artifact = "forge",
                .prefix = "1.20.1-"};
    }
    std::vector<std::uint32_t> numbers;
    for (const auto piece : split(game, '.')) {
        // The sentence alone: which piece failed to read as a number tells the player nothing.
        const auto number = read_number(piece);
        if (!number) throw Error("NeoForge requires a release Minecraft version");
        numbers.push_back(*number);
    }
    auto prefix = neoforge_prefix(numbers);
    if (!prefix) throw Error(fmt::format("NeoForge does not support Minecraft {}", game));
    return {.repository = net::addresses().neoforge_maven + "/releases/net/neoforged/neoforge",
            .artifact = "neoforge",
            .prefix = std::move(*prefix)};
}

/// Runs `fetch`; a transport failure or an error status becomes the cause of the sentence the
/// player reads, which names the loader and the game version.
template <class Fetch>
auto fetching(std::string_view loader, std::string_view game, Fetch&& fetch) {
    // Only work done inside `fetch` gets this sentence. Callers parse the answer outside it, so a
    // malformed body reports its own error.
    return orvane::with_context(
        fmt::format("Couldn’t load the {} versions for Minecraft {}", loader, game),
        std::forward<Fetch>(fetch));
}

std::vector<std::string> fabric_list(const net::Network& network, std::string_view game) {
    const auto url = fmt::format("{}/v2/versions/loader/{}", net::addresses().fabric_meta, game);
    const auto answer = fetching("Fabric", game, [&] {
        // Sent through the client directly because the status matters: 400 and 404 count as
        // answers and become an empty list below, while other statuses outside 200 to 299 throw
        // inside the lambda and so gain the sentence with the game version.
        auto answer = network.client().send({.url = url});
        const bool listed = answer.status == 400 || answer.status == 404 ||
                            (answer.status >= 200 && answer.status <= 299);
        if (!listed) throw orvane::http::status_error(answer);
        return answer;
    });
    if (answer.status == 400 || answer.status == 404) return {};
    return fabric_versions(orvane::json::parse_value(answer.body));
}

std::vector<std::string> maven_list(const net::Network& network, std::string_view game,
                                    std::string_view kind) {
    // Resolved before the request, so an unsupported game version fails without using the network.
    const auto source = installer_source(game, kind);
    const auto text = fetching(kind == "forge" ? "Forge" : "NeoForge", game, [&] {
        return network.text(source.repository + "/maven-metadata.xml");
    });
    return game_versions(versions::read(text), game, source.prefix);
}

} // namespace

// For game 1.20.1, 1.20.1-47.2.0 gives {47, 2, 0} with release true; 21.1.0-beta gives {21, 1, 0}
// with release false. Numbers compare one by one, so 47.10 ranks above 47.2, which text order
// would reverse.
SortKey sort_key(std::string_view version, std::string_view game) {
    const auto rest = without_game(version, game);
    const auto dash = rest.find('-');
    // A dash that ends the text, as in "47.2.0-", adds no suffix and still counts as a release.
    SortKey key{.release = dash == std::string_view::npos || dash + 1 == rest.size()};
    for (const auto piece : split(rest.substr(0, dash), '.')) {
        // A piece that is no number, or is too large, counts as 0, so an odd version is ranked
        // instead of failing the whole list.
        key.numbers.push_back(read_number(piece).value_or(0));
    }
    return key;
}

InstallerSource installer_source(std::string_view game, std::string_view kind) {
    if (kind == "forge") {
        return {.repository = net::addresses().forge_maven + "/net/minecraftforge/forge",
                .artifact = "forge",
                .prefix = fmt::format("{}-", game)};
    }
    return neoforge_source(game);
}

std::vector<std::string> fabric_versions(const Value& answer) {
    if (!answer.is_array()) throw Error("Invalid Fabric versions");
    std::vector<std::string> found;
    // Elements without an object `loader` that holds a string `version` are skipped; only an
    // answer that is no array fails.
    for (const auto& element : answer.get_array()) {
        const auto* loader =
            element.is_object() ? element.get_object().if_contains("loader") : nullptr;
        const auto* version =
            loader && loader->is_object() ? loader->get_object().if_contains("version") : nullptr;
        if (version && version->is_string()) found.emplace_back(version->get_string());
    }
    return found;
}

std::vector<std::string> game_versions(const versions::Metadata& metadata, std::string_view game,
                                       std::string_view prefix) {
    std::vector<std::pair<SortKey, std::string>> kept;
    for (const auto& version : metadata.versioning.versions.version) {
        // Empty version elements drop out here too, since the prefixes from installer_source end
        // in a dash or a dot and so are not empty.
        if (!version.starts_with(prefix) || version.find(snapshot_marker) != std::string::npos) {
            continue;
        }
        kept.emplace_back(sort_key(version, game), version);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> sorted;
    // The sort is ascending, so walking it backwards puts the highest first. Among equal keys, the
    // version listed later in the document comes first.
    for (auto entry = kept.rbegin(); entry != kept.rend(); ++entry) {
        if (sorted.empty() || sorted.back() != entry->second) sorted.push_back(entry->second);
    }
    return sorted;
}

std::vector<std::string> versions(const net::Network& network, std::string_view game,
                                  std::string_view kind) {
    // `game` becomes part of request addresses and version prefixes, so it is checked before any
    // of them is built, and for "vanilla" as well.
    if (!metadata::is_identifier(game)) throw Error("Invalid version identifier");
    if (kind == "vanilla") return {};
    if (kind == "fabric") return fabric_list(network, game);
    if (kind == "forge" || kind == "neoforge") return maven_list(network, game, kind);
    throw Error("Unknown loader");
}

std::vector<LoaderVersion> annotate_versions(const std::vector<std::string>& versions,
                                             std::string_view game, const Value* promotions) {
    const Value* recommended = nullptr;
    if (promotions && promotions->is_object()) {
        if (const auto* promos = promotions->get_object().if_contains("promos");
            promos && promos->is_object()) {
            recommended = promos->get_object().if_contains(fmt::format("{}-recommended", game));
        }
    }
    std::vector<LoaderVersion> rows;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const auto short_form = without_game(versions[i], game);
        // Promotions are compared with the bare loader number, so the game prefix and everything
        // from the next dash on are cut: 1.7.10-10.13.4.1614-1.7.10 is compared as 10.13.4.1614.
        const auto cut = short_form.substr(0, short_form.find('-'));
        // Nothing is sorted here: the first entry counts as the latest, so the list has to arrive
        // newest first.
        rows.push_back({.version = versions[i],
                        .latest = i == 0,
                        .recommended = recommended && recommended->is_string() &&
                                       recommended->get_string() == cut});
    }
    return rows;
}

std::vector<LoaderVersion> version_catalog(const net::Network& network, std::string_view game,
                                           std::string_view kind) {
    const auto found = versions(network, game, kind);
    std::optional<Value> promotions;
    // An empty list has no row to flag, so the second request is spared.
    if (kind == "forge" && !found.empty()) {
        try {
            promotions = network.json<Value>(net::addresses().forge_promotions);
        } catch (const std::exception&) {
            // Without promotions the catalogue is still right; it only lacks the flags.
        }
    }
    return annotate_versions(found, game, promotions ? &*promotions : nullptr);
}

} // namespace orvane_core::loaders

namespace orvane_core::versions {

using orvane::Error;

namespace {

/// The one child element of that name; an error when it is missing or repeated.
pugi::xml_node only_child(const pugi::xml_node& parent, const char* name) {
    const auto child = parent.child(name);
    if (!child) throw Error(fmt::format("Maven metadata: missing element `{}`", name));
    // `child` is the first element of that name, so a repeat can only be a later sibling.
    if (child.next_sibling(name)) {
        throw Error(fmt::format("Maven metadata: duplicate element `{}`", name));
    }
    return child;
}

std::string trimmed(std::string_view text) {
    const auto blank = " \t\r\n";
    const auto first = text.find_first_not_of(blank);
    if (first == std::string_view::npos) return {};
    // Some non-blank character exists by now, so the search from the end succeeds. For " 1.0 " the
    // positions are 1 and 3, which gives a length of 3.
    return std::string(text.substr(first, text.find_last_not_of(blank) - first + 1));
}

} // namespace

Metadata read(std::string_view xml) {
    pugi::xml_document document;
    // pugixml parses its own copy of the buffer, so `xml` need not be writable or end in a null
    // character.
    const auto parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        throw Error(
            fmt::format("Maven metadata: {} at offset {}", parsed.description(), parsed.offset));
    }
    // The root element may have any name; only the path below it is checked.
    const auto listed =
        only_child(only_child(document.document_element(), "versioning"), "versions");
    Metadata metadata;
    for (const auto version : listed.children("version")) {
        metadata.versioning.versions.version.push_back(trimmed(version.text().get()));
    }
    if (metadata.versioning.versions.version.empty()) {
        throw Error("Maven metadata: missing element `version`");
    }
    return metadata;
}

} // namespace orvane_core::versions
