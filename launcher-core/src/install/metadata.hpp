#pragma once

// Which game versions exist, on which platform a game runs, and the identity of library
// coordinates. A version's profile document itself stays an untyped JSON value: the rules,
// inheritance, install and launch code read it member by member.

#include "model/launch_plan.hpp"
#include "support/json.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::metadata {

/// One published game version. Read with the published name `type` for `kind`; written as
/// {"id", "url", "sha1", "kind"}, which is what the front end receives.
struct VersionEntry {
    std::string id;
    std::string url;  // where the version's profile document is downloaded from
    std::string sha1; // of that document, as published
    std::string kind; // "release", "snapshot", … passed through as published
};
BOOST_DESCRIBE_STRUCT(VersionEntry, (), (id, url, sha1, kind))

/// The game version manifest, version 2. Read only; `versions` keeps document order.
struct Manifest {
    std::map<std::string, std::string> latest;
    std::vector<VersionEntry> versions;
};
BOOST_DESCRIBE_STRUCT(Manifest, (), (latest, versions))

/// The version-identifier rule, which every field of a Maven coordinate follows too:
/// 1 to 199 bytes of ASCII letters, digits, "+", "-", "." and "_", and not "." or "..".
bool is_identifier(std::string_view text);

/// The manifest's versions that an instance can be made for, in manifest order. A few early
/// pre-releases hold a space in their id, which the version-identifier rule refuses; they are
/// left out rather than offered and then refused.
std::vector<VersionEntry> installable_versions(Manifest manifest);

/// The relative path of a Maven coordinate's file: "group/as/path/artifact/version/
/// artifact-version[-classifier].extension", always with "/". Fails with "Invalid Maven
/// coordinate: {}" for a wrong number of fields and "Invalid version identifier" for a bad one.
std::string maven_path(std::string_view coordinate);

/// The de-duplication key of a profile's library entry: "group:artifact:classifier" of its
/// `name`, without the version; "::" for an entry without a usable name. Never fails.
std::string library_key(const orvane::json::Value& library);

} // namespace orvane_core::metadata

namespace orvane::json {

template <>
struct Codec<orvane_core::metadata::VersionEntry> {
    static orvane_core::metadata::VersionEntry read(const Value& value);
    static Value write(const orvane_core::metadata::VersionEntry& entry);
};

} // namespace orvane::json
