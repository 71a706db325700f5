/*
 * Reads the name, version and icon of mod archives and caches them in one JSON file, keyed by
 * canonical path and guarded by a file fingerprint. A lookup loads the cache on first use, returns
 * the entry while its fingerprint still matches, and otherwise reads the archive and replaces the
 * entry. New entries only mark the shared state dirty; save writes them out, so a caller filling
 * the cache must save afterwards, as remember_pack does. Metadata is treated as optional: archives
 * and cache files that cannot be read give empty results, not errors.
 */
#include "content/mod_details.hpp"

#include "content/content_index.hpp"
#include "content/linking.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "support/base64.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace orvane_core::mod_details {

namespace fs = std::filesystem;
using orvane::json::Value;

namespace {

constexpr std::string_view cache_name = "cache/mod-details-v2.json";
// This and the next two limits are sizes in bytes: 256 KiB for a metadata file, 64 KiB for the
// manifest and 512 KiB for an icon. A member exactly at its limit is still accepted.
constexpr std::size_t metadata_limit = 262144;
constexpr std::size_t manifest_limit = 65536;
constexpr std::size_t icon_limit = 524288;
// Counted in bytes, not characters, so text in a non-Latin script reaches it sooner.
constexpr std::size_t max_text = 256;
constexpr std::size_t prune_threshold = 4097;
constexpr std::uint32_t max_icon_side = 2048;

// A text that is too long is dropped, not shortened, which also avoids cutting a multi-byte
// character in half. Empty text counts as absent, so that fallbacks such as the mod's id can take
// over.
std::optional<std::string> text_of(const Value* value) {
    if (!value || !value->is_string()) return std::nullopt;
    std::string text(value->get_string());
    if (text.empty() || text.size() > max_text) return std::nullopt;
    return text;
}

std::optional<Value> parse_json(std::string_view bytes) {
    try {
        return orvane::json::parse_value(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// Escapes raw line breaks inside string literals, which some mods ship in their metadata.
std::string escape_raw_line_breaks(std::string_view text) {
    std::string repaired;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        // Breaks between members are legal JSON and stay as they are; only those inside a literal
        // are rewritten. One that follows a backslash is also copied unchanged, since the
        // backslash has already been written.
        if (in_string && !escaped && (c == '\n' || c == '\r')) {
            repaired += c == '\n' ? "\\n" : "\\r";
            continue;
        }
        repaired += c;
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = in_string;
        } else if (c == '"') {
            in_string = !in_string;
        }
    }
    return repaired;
}

// The whole name must be a number that fits 32 bits: "64" and "+64" are sizes, "64x64" and "" are
// not. The plus sign is removed by hand because from_chars does not accept one.
std::optional<std::uint32_t> icon_size_key(std::string_view name) {
    if (name.starts_with('+')) name.remove_prefix(1);
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (name.empty() || error != std::errc() || end != name.data() + name.size())
        return std::nullopt;
    return number;
}

/// The icon of an icon object: the size nearest 64, the first name in order on a tie.
std::optional<std::string> nearest_icon(const orvane::json::Object& icons) {
    std::vector<std::pair<std::string, std::string>> candidates;
    for (const auto& [name, value] : icons) {
        if (icon_size_key(name) && value.is_string())
            candidates.emplace_back(std::string(name), std::string(value.get_string()));
    }
    // Names sort as text, not as numbers, and the strict comparison below keeps the first of
    // equals. Sizes 28 and 100 are both 36 away from 64; "100" sorts before "28", so the larger
    // icon wins.
    std::ranges::sort(candidates);
    std::optional<std::string> best;
    std::uint64_t best_distance = std::numeric_limits<std::uint64_t>::max();
    for (const auto& [name, path] : candidates) {
        // Widened to signed 64 bits so that sizes below 64 give a negative difference, as 16 gives
        // -48, where unsigned arithmetic would wrap to a huge distance.
        const auto size = static_cast<std::int64_t>(*icon_size_key(name));
        const auto distance = static_cast<std::uint64_t>(std::abs(size - 64));
        if (distance < best_distance) {
            best_distance = distance;
            best = path;
        }
    }
    return best;
}

void read_fabric(const std::string& bytes, ArchiveDetails& details) {
    auto document = parse_json(bytes);
    // The repair is tried only after a strict parse has failed, so valid metadata is read exactly
    // as it was written.
    if (!document) document = parse_json(escape_raw_line_breaks(bytes));
    if (!document || !document->is_object()) return;
    const auto& object = document->get_object();
    details.name = text_of(object.if_contains("name"));
    if (!details.name) details.name = text_of(object.if_contains("id"));
    details.version = text_of(object.if_contains("version"));
    if (const auto* icon = object.if_contains("icon")) {
        if (icon->is_string())
            details.icon_path = text_of(icon);
        else if (icon->is_object())
            details.icon_path = nearest_icon(icon->get_object());
    }
}

// Accepts both layouts, a bare array of mods or an object with a "modList" array, and describes
// the first mod alone. The mod pointer refers into the parsed document, which must stay alive
// until the last field is read.
void read_mcmod_info(const std::string& bytes, ArchiveDetails& details) {
    const auto document = parse_json(bytes);
    if (!document) return;
    const Value* mod = nullptr;
    if (document->is_array() && !document->get_array().empty()) {
        mod = &document->get_array()[0];
    } else if (const auto* list = orvane::json::find(*document, {"modList"});
               list && list->is_array() && !list->get_array().empty()) {
        mod = &list->get_array()[0];
    }
    if (!mod || !mod->is_object()) return;
    details.name = text_of(mod->get_object().if_contains("name"));
    details.version = text_of(mod->get_object().if_contains("version"));
    details.icon_path = text_of(mod->get_object().if_contains("logoFile"));
}

// Searches the text instead of parsing TOML, so a syntax error elsewhere in the file does not hide
// the details. Only the first mod's section is searched for the name and version.
void read_mods_toml(const std::string& bytes, ArchiveDetails& details) {
    if (!orvane::is_utf8(bytes)) return;
    const std::string_view text = bytes;
    const auto start = text.find("[[mods]]");
    std::string_view section;
    if (start != std::string_view::npos) {
        // Skips the 8 characters of the heading itself. The section then runs to the next "[[" or,
        // without one, to the end, which keeps keys of later table arrays out.
        section = text.substr(start + 8);
        section = section.substr(0, section.find("[["));
    }
    details.name = literal(section, "displayName");
    details.version = literal(section, "version");
    details.icon_path = literal(section, "logoFile");
    // The logo may also stand above the first mod. Without a "[[mods]]" heading, start is npos and
    // this searches the whole text.
    if (!details.icon_path) details.icon_path = literal(text.substr(0, start), "logoFile");
}

std::optional<std::string> implementation_version(const orvane::archive::ZipReader& archive) {
    const auto manifest = member(archive, "META-INF/MANIFEST.MF", manifest_limit);
    if (!manifest || !orvane::is_utf8(*manifest)) return std::nullopt;
    constexpr std::string_view prefix = "Implementation-Version: ";
    for (auto line : orvane::split(*manifest, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.starts_with(prefix)) return std::string(line.substr(prefix.size()));
    }
    return std::nullopt;
}

bool opens(const orvane::archive::ZipReader& archive, std::size_t index) {
    try {
        return archive.opens(index);
    } catch (const std::exception&) {
        return false;
    }
}

// Cleans up the declared path and confirms that the archive can open it: "/./assets/icon.png"
// becomes "assets/icon.png". With no declared icon "pack.png" is tried, but a declared icon that
// is unusable does not fall back to it. The returned name is the one Cache::icon later reads.
std::optional<std::string> usable_icon(const orvane::archive::ZipReader& archive,
                                       std::optional<std::string> declared) {
    if (!declared) {
        const auto pack_icon = archive.find("pack.png");
        if (!pack_icon || !opens(archive, *pack_icon)) return std::nullopt;
        declared = "pack.png";
    }
    std::string_view name = *declared;
    while (name.starts_with('/')) name.remove_prefix(1);
    if (name.starts_with("./")) name.remove_prefix(2);
    const auto index = archive.find(std::string(name));
    if (!index || !opens(archive, *index) || archive.declared_size(*index) > icon_limit)
        return std::nullopt;
    return std::string(name);
}

ArchiveDetails read_archive(const fs::path& path) {
    ArchiveDetails details;
    try {
        const orvane::archive::ZipReader archive(path);
        // The first metadata file that can be read decides. If its contents turn out to be
        // malformed, the later formats are not tried; one that is missing or over the limit does
        // let the next have its turn.
        if (const auto fabric = member(archive, "fabric.mod.json", metadata_limit)) {
            read_fabric(*fabric, details);
        } else if (const auto info = member(archive, "mcmod.info", metadata_limit)) {
            read_mcmod_info(*info, details);
        } else if (auto toml = member(archive, "META-INF/neoforge.mods.toml", metadata_limit)) {
            read_mods_toml(*toml, details);
        } else if (auto forge = member(archive, "META-INF/mods.toml", metadata_limit)) {
            read_mods_toml(*forge, details);
        }
        // A version such as "${file.jarVersion}" is a placeholder that was left unfilled. It is
        // replaced by the manifest's value, or by nothing when the manifest has none, so the
        // placeholder is never shown.
        if (details.version && details.version->find("${") != std::string::npos)
            details.version = implementation_version(archive);
        details.icon_path = usable_icon(archive, details.icon_path);
    } catch (const std::exception&) {
        return {}; // not a zip archive, or unreadable: no details
    }
    return details;
}

bool is_png_icon(std::string_view bytes) {
    constexpr std::string_view signature("\x89PNG\r\n\x1a\n", 8);
    // 33 bytes are the 8-byte signature plus a complete IHDR chunk: 4 for its length, 4 for its
    // type, 13 of data and 4 of checksum. This also guarantees that the reads at 16 and 20 stay in
    // bounds.
    if (bytes.size() < 33 || bytes.size() > icon_limit || !bytes.starts_with(signature) ||
        bytes.substr(12, 4) != "IHDR")
        return false;
    // PNG stores numbers with the highest byte first: 00 00 01 00 is 256. The unsigned cast keeps
    // a byte of 0x80 or more from being sign-extended over the higher bits.
    const auto big_endian = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    const auto width = big_endian(16);
    const auto height = big_endian(20);
    return width >= 1 && width <= max_icon_side && height >= 1 && height <= max_icon_side;
}

std::optional<fs::path> cache_file(const fs::path& root) {
    try {
        return store::safe_join(root, cache_name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The cache can be rebuilt from the archives, so an unreadable file, or a single entry of the
// wrong shape, means starting empty and not failing.
std::unordered_map<std::string, Cached> load(const fs::path& root) {
    std::unordered_map<std::string, Cached> entries;
    try {
        const auto file = cache_file(root);
        if (!file) return {};
        const auto document = orvane::json::parse_value(store::read_file(*file));
        if (!document.is_object()) return {};
        for (const auto& [path, value] : document.get_object())
            entries.insert_or_assign(std::string(path), orvane::json::from_value<Cached>(value));
    } catch (const std::exception&) {
        return {};
    }
    // Checking each path costs a file access, so it waits until there are more than 4096 entries.
    // The removal does not mark the state dirty; it reaches the disk with the next change that
    // does.
    if (entries.size() >= prune_threshold) {
        std::erase_if(entries, [](const auto& entry) {
            std::error_code code;
            return !fs::is_regular_file(fs::status(entry.first, code));
        });
    }
    return entries;
}

/// The cache's file form. Entries that cannot be written (a path that is not UTF-8) are left
/// out, so that one odd file name never stops the cache from being saved.
std::string serialise(const std::unordered_map<std::string, Cached>& entries) {
    orvane::json::Object object;
    for (const auto& [path, cached] : entries) {
        if (!orvane::is_utf8(path)) continue;
        try {
            object.insert_or_assign(path, orvane::json::to_value(cached));
        } catch (const std::exception&) {
            // a modification time before 1970 cannot be written either
        }
    }
    return orvane::json::write_value(object);
}

/// A TOML string at the start of `text`, and where its closing quote stands: a single-quoted
/// one as it is written, a double-quoted one with its escapes decoded.
struct Quoted {
    std::string text;
    std::size_t close = 0;
};
// Expects text to start with a quote, which literal checks beforehand. A double-quoted value is
// decoded as JSON, so an escape JSON does not know gives nothing. A triple-quoted value reads as
// an empty string closing at index 1, which literal then refuses.
std::optional<Quoted> quoted(std::string_view text) {
    if (text.starts_with('\'')) {
        const auto close = text.find('\'', 1);
        if (close == std::string_view::npos) return std::nullopt;
        return Quoted{std::string(text.substr(1, close - 1)), close};
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        // Steps over the escaped character so that \" does not count as the closing quote.
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            const auto decoded = parse_json(text.substr(0, i + 1));
            if (!decoded || !decoded->is_string()) return std::nullopt;
            return Quoted{std::string(decoded->get_string()), i};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> member(const orvane::archive::ZipReader& archive,
                                  const std::string& name, std::size_t limit) {
    try {
        const auto index = archive.find(name);
        if (!index || archive.declared_size(*index) > limit) return std::nullopt;
        // Asks for one byte more than allowed, because the declared size may be smaller than the
        // real one: with a limit of 65536, a result of 65537 bytes is refused instead of passing
        // as a complete file.
        auto bytes = archive.read(*index, limit + 1);
        if (bytes.size() > limit) return std::nullopt;
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Returns the first line that fits completely, passing over the unsuitable ones. From version =
// "1.2" # note, the quote closes at index 4 of the right side and the rest begins with "#", so the
// value is 1.2. The key must match in full: "versionRange" is not "version".
std::optional<std::string> literal(std::string_view text, std::string_view key) {
    for (auto line : orvane::split(text, '\n')) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = orvane::trim(line);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || orvane::trim(line.substr(0, equals)) != key)
            continue;
        const auto right = orvane::trim(line.substr(equals + 1));
        if (right.empty() || (right[0] != '"' && right[0] != '\'')) continue;
        const auto value = quoted(right);
        if (!value || value->text.empty() || value->text.size() > max_text) continue;
        const auto rest = orvane::trim(right.substr(value->close + 1));
        if (!rest.empty() && !rest.starts_with('#')) continue;
        return value->text;
    }
    return std::nullopt;
}

std::string file_key(const verification::Fingerprint& fingerprint) {
    orvane::StampHasher hasher;
    content_index::feed_fingerprint(hasher, fingerprint);
    return hasher.hex();
}

// The first caller loads the file, while others arriving at the same time wait for it in
// call_once. The separate flag lets save see that nothing was loaded without causing a load
// itself.
orvane::Guarded<Cache::State>& Cache::state() {
    std::call_once(loaded_, [&] {
        state_.lock()->entries = load(root_);
        ever_loaded_ = true;
    });
    return state_;
}

// The canonical path makes a link and its target share one entry, and a broken link gives nothing.
// The archive is read without holding the state lock, so a slow file does not block other lookups;
// two threads may then read the same archive, and the later result stays.
std::optional<Cached> Cache::metadata(const fs::path& path) {
    std::error_code code;
    const auto canonical = fs::canonical(path, code);
    if (code) return std::nullopt;
    verification::Fingerprint before;
    try {
        before = verification::Fingerprint::read(canonical);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto key = canonical.string();
    if (auto cached = state().with([&](State& state) -> std::optional<Cached> {
            const auto found = state.entries.find(key);
            if (found == state.entries.end() || found->second.fingerprint != before)
                return std::nullopt;
            return found->second;
        }))
        return cached;

    Cached entry{before, read_archive(canonical)};
    try {
        // The details are kept only if the file has the same fingerprint after the read as before.
        // Otherwise details of a half-written file could be stored under a fingerprint that
        // appears valid.
        if (verification::Fingerprint::read(canonical) != before) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    state_.with([&](State& state) {
        state.entries.insert_or_assign(key, entry);
        state.dirty = true;
    });
    return entry;
}

Details Cache::read(const fs::path& path) {
    const auto cached = metadata(path);
    if (!cached) return {};
    const auto key = file_key(cached->fingerprint);
    // The icon key is given as soon as a usable icon member is known. Whether its bytes are an
    // acceptable PNG is decided later, in icon.
    return {cached->metadata.name, cached->metadata.version,
            cached->metadata.icon_path ? std::optional(key) : std::nullopt, key};
}

// The cache holds just the icon's member name, so its bytes are read from the archive on each call
// and checked before they are encoded.
std::optional<std::string> Cache::icon(const fs::path& path) {
    const auto cached = metadata(path);
    if (!cached || !cached->metadata.icon_path) return std::nullopt;
    try {
        const orvane::archive::ZipReader archive(path);
        const auto bytes = member(archive, *cached->metadata.icon_path, icon_limit);
        if (!bytes || !is_png_icon(*bytes)) return std::nullopt;
        return "data:image/png;base64," + orvane::base64_encode(*bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The path is checked before the archive is opened, so a link leading outside the store is not
// followed. The result of metadata is dropped, since filling the cache is the purpose.
void Cache::remember_mod(const fs::path& root, const fs::path& path) {
    try {
        content::check_mod_path(root, path);
    } catch (const std::exception&) {
        return;
    }
    metadata(path);
}

void Cache::remember_pack(const fs::path& root, const model::Instance& instance) {
    try {
        const auto mods = store::safe_join(instance.directory, "mods");
        std::error_code code;
        for (fs::directory_iterator it(mods, code); !code && it != fs::directory_iterator();
             it.increment(code)) {
            const auto name = it->path().filename().string();
            if (!orvane::is_utf8(name)) continue;
            std::string_view base = name;
            if (base.ends_with(".disabled"))
                base.remove_suffix(std::string_view(".disabled").size());
            if (base.ends_with(".jar")) remember_mod(root, it->path());
        }
        // A missing folder or a failed step ends the loop with the code set. Entries read until
        // then stay in memory, still dirty, for a later save.
        if (code) return;
    } catch (const std::exception&) {
        return;
    }
    save();
}

void Cache::save() {
    if (!ever_loaded_ || !state_.lock()->dirty) return;
    // Writers take turns, so an older snapshot cannot land on top of a newer one. This lock is
    // taken before the state lock, an order to keep.
    const std::lock_guard saving(save_lock_);
    const auto file = cache_file(root_);
    if (!file) return;
    std::optional<std::string> bytes;
    state_.with([&](State& state) {
        // Checked again because another save may have written everything while this one was
        // waiting.
        if (!state.dirty) return;
        bytes = serialise(state.entries);
        // Cleared under the same lock as the snapshot: an entry added during the file write sets
        // it again and is not lost.
        state.dirty = false;
    });
    if (!bytes) return;
    try {
        store::atomic_write(*file, *bytes, store::Durability::refetchable);
    } catch (const std::exception&) {
        // The snapshot did not reach the disk, so the flag is raised again for the next save to
        // retry.
        state_.lock()->dirty = true;
    }
}

} // namespace orvane_core::mod_details
