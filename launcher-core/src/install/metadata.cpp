/*
 * Filters the published game versions down to those with a usable id, and turns library
 * coordinates into file paths and de-duplication keys. The identifier rule is shared with the
 * instance model, so a version offered here is also one the model accepts. The JSON codec at the
 * end translates between the published entry and the launcher's own record.
 */
#include "install/metadata.hpp"

#include "model/instance.hpp"
#include "support/error.hpp"
#include "support/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvane_core::metadata {
namespace {

using orvane::Error;
using orvane::split;

/// A manifest entry as Mojang publishes it.
struct PublishedEntry {
    std::string id;
    std::string url;
    std::string sha1;
    std::string type;
};
BOOST_DESCRIBE_STRUCT(PublishedEntry, (), (id, url, sha1, type))

} // namespace
} // namespace orvane_core::metadata

template <>
struct orvane::json::Rules<orvane_core::metadata::PublishedEntry> : orvane::json::RecordRules {
    static constexpr std::string_view name = "VersionEntry";
};

namespace orvane_core::metadata {

Platform Platform::host() {
    return {.os = "linux", .arch = "x86_64", .version = ""};
}

bool is_identifier(std::string_view text) {
    return model::is_identifier(text);
}

std::vector<VersionEntry> installable_versions(Manifest manifest) {
    std::erase_if(manifest.versions, [](const auto& entry) { return !is_identifier(entry.id); });
    // A member of a parameter is not moved on return by itself; without the explicit move the
    // whole list would be copied.
    return std::move(manifest.versions);
}

std::string maven_path(std::string_view coordinate) {
    const auto at = coordinate.find('@');
    // Example: "a.b:lib:1.0:natives@zip" gives "a/b/lib/1.0/lib-1.0-natives.zip"; without "@" the
    // whole text is split and the extension is "jar".
    const auto extension = at == std::string_view::npos ? "jar" : coordinate.substr(at + 1);
    const auto fields = split(coordinate.substr(0, at), ':');
    if (fields.size() != 3 && fields.size() != 4) {
        throw Error(fmt::format("Invalid Maven coordinate: {}", coordinate));
    }
    // Checked before the path is built, so no field can bring a "/" of its own.
    for (const auto field : fields) {
        if (!is_identifier(field)) throw Error("Invalid version identifier");
    }
    if (!is_identifier(extension)) throw Error("Invalid version identifier");

    std::string group(fields[0]);
    // Only the group's dots become folders; the artifact and the version keep theirs.
    std::replace(group.begin(), group.end(), '.', '/');
    const auto& artifact = fields[1];
    const auto& version = fields[2];
    const auto suffix = fields.size() == 4 ? fmt::format("-{}", fields[3]) : std::string();
    return fmt::format("{}/{}/{}/{}-{}{}.{}", group, artifact, version, artifact, version, suffix,
                       extension);
}

std::string library_key(const orvane::json::Value& library) {
    std::string_view name;
    if (const auto* object = library.if_object()) {
        if (const auto* found = object->if_contains("name"); found && found->is_string()) {
            name = found->get_string();
        }
    }
    const auto fields = split(name, ':');
    const auto field = [&](std::size_t index) {
        return index < fields.size() ? fields[index] : std::string_view();
    };
    // Field 2, the version, is skipped, and absent fields read as empty: "a:b:1.0" gives "a:b:"
    // and "a:b:1.0:natives" gives "a:b:natives".
    return fmt::format("{}:{}:{}", field(0), field(1), field(3));
}

} // namespace orvane_core::metadata

namespace orvane::json {

orvane_core::metadata::VersionEntry
Codec<orvane_core::metadata::VersionEntry>::read(const Value& value) {
    // Goes through PublishedEntry because its member names match the published document. Reading
    // and writing are not inverses: what `write` produces carries `kind`, where this takes `type`.
    auto published = Codec<orvane_core::metadata::PublishedEntry>::read(value);
    return {.id = std::move(published.id),
            .url = std::move(published.url),
            .sha1 = std::move(published.sha1),
            .kind = std::move(published.type)};
}

Value Codec<orvane_core::metadata::VersionEntry>::write(
    const orvane_core::metadata::VersionEntry& entry) {
    return Object{{"id", entry.id}, {"url", entry.url}, {"sha1", entry.sha1}, {"kind", entry.kind}};
}

} // namespace orvane::json
