#pragma once

// The conditional content of a version profile: rule lists that decide whether a library or an
// argument group applies, argument lists that mix plain arguments with conditional groups, and
// "${name}" placeholders. Pure functions over the values they are given.

#include "install/metadata.hpp"
#include "support/json.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::metadata {

/// Feature flags a launch asks for; a name that is missing counts as false.
using Features = std::map<std::string, bool, std::less<>>;
/// Values of the "${name}" placeholders.
using Variables = std::map<std::string, std::string, std::less<>>;

/// Whether the owner of `rules` applies to `platform` with `features`. Null `rules` means the
/// owner has no `rules` member (it applies); a present member must be an array ("Rules must be
/// an array"). The last matching rule decides; an empty list or one where no rule matches does
/// not apply. An `os` pattern that does not compile is an error.
bool allowed_with_features(const orvane::json::Value* rules, const Platform& platform,
                           const Features& features);
bool allowed(const orvane::json::Value* rules, const Platform& platform);

/// The texts of an argument list in order, each expanded with `variables`. A value that is not
/// an array gives no arguments. Fails with "Invalid argument value" or "Invalid argument" for an
/// applying element of the wrong shape, and with the errors of the rules and of `expand`.
std::vector<std::string> arguments_with_features(const orvane::json::Value& list,
                                                 const Platform& platform,
                                                 const Variables& variables,
                                                 const Features& features);
std::vector<std::string> arguments(const orvane::json::Value& list, const Platform& platform,
                                   const Variables& variables);

/// `text` with every "${name}" replaced by its value. Each placeholder found in `text` replaces
/// all its occurrences at once, left to right, so a value can be rewritten by a later
/// placeholder. There is no escape; "${}" and an unclosed "${" stay. A name missing from
/// `variables` fails with "Unsupported launch variable: {name}"; a caller keeps a placeholder
/// for later by mapping it to itself.
std::string expand(std::string_view text, const Variables& variables);

} // namespace orvane_core::metadata
