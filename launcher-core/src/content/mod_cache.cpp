/*
 * Derives where a stored mod object can be downloaded from, keeps that as a small JSON record, and
 * uses the record to bring a deleted object back. A source comes from a version record or a pack
 * address, and restore_link later reads it and hands it to the fetch for its provider. Both
 * fetches compare the provider's answer with the record before downloading, and tie the result to
 * the SHA-512 the object is named by. A version or address that does not fit gives no source,
 * whereas a failed restore throws.
 */
#include "content/mod_cache.hpp"

#include "content/object_store.hpp"
#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/reading.hpp"
#include "model/instance.hpp"
#include "net/addresses.hpp"
#include "providers/curseforge.hpp"
#include "providers/modrinth.hpp"
#include "providers/version_rules.hpp"
#include "support/digest.hpp"
#include "support/error.hpp"
#include "support/text.hpp"
#include "support/url.hpp"

#include <algorithm>

namespace orvane_core::mod_cache {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

// Turns the throwing check of model::identifier into a yes or no, so that a malformed id means "no
// source" and not an error for the caller.
bool is_identifier(std::string_view text) {
    try {
        model::identifier(text);
        return true;
    } catch (const Error&) {
        return false;
    }
}

/// A CurseForge id with or without "cf:", as a non-zero number.
std::optional<std::uint64_t> curseforge_number(std::string_view id) {
    try {
        return curseforge::numeric(id);
    } catch (const Error&) {
        return std::nullopt;
    }
}

/// An address from which CurseForge files may be fetched.
bool curseforge_file_url(std::string_view text) {
    const auto url = orvane::parse_url(text);
    return url && curseforge::download_host(*url);
}

std::optional<std::string> hash_of(const modrinth::Artifact& file, const std::string& algorithm) {
    const auto found = file.hashes.find(algorithm);
    if (found == file.hashes.end()) return std::nullopt;
    return found->second;
}

// Finds the file by checksum and not by name, because a version can hold several files and the
// record keeps just the project and version. The answer must carry both recorded ids before its
// file list is used.
void fetch_modrinth(const Source::Modrinth& source, const fs::path& root, std::string_view sha512,
                    const net::Network& network, content::ContentStore& store) {
    const auto version = modrinth::Modrinth(network).version(source.version);
    if (version.id != source.version || version.project_id != source.project)
        throw Error("Modrinth returned another release");
    const auto file = std::ranges::find_if(version.files, [&](const modrinth::Artifact& artifact) {
        const auto hash = hash_of(artifact, "sha512");
        return hash && orvane::same_hex(*hash, sha512);
    });
    if (file == version.files.end())
        throw Error("The exact mod file is no longer available on Modrinth");
    modrinth::download_url(file->url);
    store.fetch(root, network, {file->url}, sha512, file->size);
}

// The lookup offers a SHA-1 and no SHA-512, so identity is checked in two steps: the offered SHA-1
// must equal the recorded one before the download, and the stored object must have the wanted
// SHA-512 after it.
void fetch_curseforge(const Source::CurseForge& source, const fs::path& root,
                      std::string_view sha512, content::ContentStore& store,
                      const CurseForgeLookup& curseforge) {
    const auto file = curseforge(source.file);
    if (file.project != source.project || file.file != source.file)
        throw Error("CurseForge returned a different mod file");
    if (!file.sha1) throw Error("CurseForge file has no SHA-1 checksum");
    if (!orvane::same_hex(*file.sha1, source.sha1))
        throw Error("CurseForge returned a different mod file");
    const auto object = store.fetch_sha1_with_progress(root, *file.sha1, file.length, file.open,
                                                       [](std::uint64_t) {});
    // Objects are named by their SHA-512, so comparing the two paths compares the checksums. A
    // matching SHA-1 alone does not pass.
    if (object != content::object_path(root, sha512))
        throw Error("Restored mod checksum differs from the installed file");
}

} // namespace

// The id prefix "cf:" selects the provider. A Modrinth file must list the same SHA-512 as the
// installed one. A CurseForge file is accepted on its name, a well-formed SHA-1, numeric ids and a
// permitted download host; its SHA-512 is first compared when the file is fetched.
std::optional<Source> Source::from_version(const modrinth::Version& version,
                                           std::string_view file_name, std::string_view sha512) {
    if (version.files.empty() || file_name.size() <= 3 || !file_name.ends_with(".jar"))
        return std::nullopt;
    const auto file = std::ranges::find(version.files, file_name, &modrinth::Artifact::filename);
    if (file == version.files.end()) return std::nullopt;

    if (!version.id.starts_with("cf:")) {
        const auto hash = hash_of(*file, "sha512");
        if (!hash || !orvane::same_hex(*hash, sha512) || !is_identifier(version.project_id) ||
            !is_identifier(version.id))
            return std::nullopt;
        return Source{Modrinth{version.project_id, version.id}};
    }
    const auto sha1 = hash_of(*file, "sha1");
    const auto project = curseforge_number(version.project_id);
    const auto id = curseforge_number(version.id);
    if (!curseforge_file_url(file->url) || !sha1 ||
        orvane::digest_kind_of(*sha1) != orvane::DigestKind::sha1 || !project || !id)
        return std::nullopt;
    return Source{CurseForge{*project, *id, *sha1}};
}

std::optional<Source> Source::from_pack_url(std::string_view text) {
    const auto url = orvane::parse_url(text);
    if (!url || url->scheme != "https" || url->host != net::addresses().modrinth_cdn_host)
        return std::nullopt;
    // Dropping the leading slash keeps the first segment from being empty:
    // "/data/P/versions/V/a.jar" gives five segments, with the project at index 1 and the version
    // at index 3. A deeper or shorter path fails the count.
    const auto segments = orvane::split(std::string_view(url->path).substr(1), '/');
    if (segments.size() != 5 || segments[0] != "data" || segments[2] != "versions" ||
        segments[4].size() < 4 || !segments[4].ends_with(".jar"))
        return std::nullopt;
    if (!is_identifier(segments[1]) || !is_identifier(segments[3])) return std::nullopt;
    return Source{Modrinth{std::string(segments[1]), std::string(segments[3])}};
}

void Source::remember(const fs::path& root, std::string_view sha512) const {
    const auto path = receipt_path(root, sha512);
    std::error_code code;
    // The first record written for an object stays. If the status cannot be read, the path does
    // not count as a regular file and the write is attempted, so a real problem surfaces there.
    if (fs::is_regular_file(fs::status(path, code))) return;
    store::atomic_write(path, write_source(*this));
}

void Source::fetch(const fs::path& root, std::string_view sha512, const net::Network& network,
                   content::ContentStore& store, const CurseForgeLookup& curseforge) const {
    if (const auto* modrinth = std::get_if<Modrinth>(&provider)) {
        fetch_modrinth(*modrinth, root, sha512, network, store);
    } else {
        fetch_curseforge(std::get<CurseForge>(provider), root, sha512, store, curseforge);
    }
}

void restore_link(const fs::path& root, const fs::path& link, std::string_view sha512,
                  const net::Network& network, content::ContentStore& store,
                  const CurseForgeLookup& curseforge) {
    const auto parent = link.parent_path();
    if (parent.empty() || !link.has_filename()) throw Error("Invalid mod directory");
    // The folder is checked before the link is read, so that the link is not reached through
    // another link.
    store::reject_symlinks(parent);
    const auto object = content::object_path(root, sha512);
    std::error_code code;
    // Reads the link's own text without following it, which works for a dangling link too. A plain
    // file, such as a hard link or a copy, fails here with the system error.
    const auto target = fs::read_symlink(link, code);
    if (code) throw orvane::system_error(code);
    // Path comparison is textual: a relative target, or another spelling of the same place, is
    // refused. This comes before the download, so nothing is fetched for a link that would still
    // not resolve to the object.
    if (target != object) throw Error("Unexpected shared mod link");
    const auto exists = fs::exists(fs::status(object, code));
    // A missing object sets the error code as well, so that case is let through. Other failures,
    // such as denied access, must not pass for absence and start a download.
    if (code && !orvane::is_not_found(code)) throw orvane::system_error(code);
    if (exists) return;
    const auto recorded = source(root, sha512);
    if (!recorded) throw Error("Shared mod content is missing; reinstall this mod");
    if (network.status) network.status("Restoring " + orvane::utf8_lossy(link.filename().native()));
    recorded->fetch(root, sha512, network, store, curseforge);
}

std::string write_source(const Source& source) {
    orvane::json::Object object;
    std::visit(
        [&](const auto& provider) {
            using P = std::remove_cvref_t<decltype(provider)>;
            object.emplace(std::is_same_v<P, Source::Modrinth> ? "Modrinth" : "CurseForge",
                           orvane::json::to_value(provider));
        },
        source.provider);
    return orvane::json::write_value(object);
}

Source read_source(std::string_view text) {
    const auto value = orvane::json::parse_value(text);
    const auto* object = value.if_object();
    // Exactly one member is required, since its key is what selects the provider; an empty object
    // would also leave begin() with nothing to read.
    if (!object || object->size() != 1)
        throw Error("invalid type: " + orvane::json::describe_value(value) +
                    ", expected enum Source");
    const auto& [name, body] = *object->begin();
    if (name == "Modrinth") return {orvane::json::from_value<Source::Modrinth>(body)};
    if (name == "CurseForge") return {orvane::json::from_value<Source::CurseForge>(body)};
    throw Error("unknown variant `" + std::string(name) +
                "`, expected `Modrinth` or `CurseForge` as variant identifier");
}

fs::path receipt_path(const fs::path& root, std::string_view sha512) {
    // Called for its check alone, and first, because the lines below cut the folder name from the
    // text: a checksum starting "AB12" is filed under "ab/ab12" and so on.
    content::object_path(root, sha512);
    // Lower case, as the object names are: a record must be found whatever case it was asked in.
    const auto name = orvane::ascii_lower(sha512);
    const auto folder = store::lexical_join(root, "cache/content/mod-sources");
    const auto path = store::lexical_join(folder, name.substr(0, 2) + "/" + name);
    store::reject_symlinks(path);
    return path;
}

std::optional<Source> source(const fs::path& root, std::string_view sha512) {
    // No record is an ordinary answer, but a record that exists and cannot be read or parsed
    // throws.
    const auto text = store::read_if_exists(receipt_path(root, sha512));
    if (!text) return std::nullopt;
    return read_source(*text);
}

bool remember_record(const fs::path& root, const modpack::SharedFile& entry) {
    constexpr std::string_view prefix = "mods/";
    if (!entry.path.starts_with(prefix)) return false;
    const auto name = std::string_view(entry.path).substr(prefix.size());
    // "mods/a.jar" passes with the name "a.jar", while "mods/extra/a.jar" does not. The name must
    // equal a file name in the recorded version, so a mod renamed since then yields no record.
    if (name.find('/') != std::string_view::npos || !entry.version) return false;
    const auto found = Source::from_version(*entry.version, name, entry.sha512);
    if (!found) return false;
    found->remember(root, entry.sha512);
    return true;
}

} // namespace orvane_core::mod_cache
