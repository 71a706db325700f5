#pragma once

#include "support/json.hpp"

namespace orvane_core::metadata {

/// Merges a loader profile into the profile of the game version it builds on, so that the rest
/// of the install sees one ordinary version profile.
///
/// Members of the loader replace the base's, except: `inheritsFrom` is never copied;
/// `libraries` puts each loader library in front, after removing every entry with its
/// `library_key` (so the loader's copy wins whatever the versions); `arguments` appends the
/// loader's `jvm` and `game` lists to the base's. Fails with "Invalid base profile",
/// "Invalid loader profile" or "Invalid libraries".
orvane::json::Value inherit(orvane::json::Value base, const orvane::json::Value& loader);

} // namespace orvane_core::metadata
