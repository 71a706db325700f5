/*
 * Decides which conditional parts of a version profile apply and turns its argument lists into
 * finished texts. arguments_with_features walks a list, asks allowed_with_features about the rules
 * of each group, and sends what applies through append_value to expand. A rule is tested by
 * rule_matches, which combines the platform and feature conditions, and its action is read by
 * allows. Nothing is kept between calls, and an Error thrown at any depth abandons the whole list,
 * so a caller never receives part of the arguments.
 */
#include "install/rules.hpp"

#include "support/error.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

namespace orvane_core::metadata {
namespace {

using orvane::Error;
using orvane::json::Object;
using orvane::json::Value;

const Value* member(const Object& object, std::string_view name) {
    return object.if_contains(name);
}

// A member of another type counts as absent, so an os block whose "name" is a number sets no
// condition on the name.
const Value* text_member(const Object& object, std::string_view name) {
    const auto* found = member(object, name);
    return found && found->is_string() ? found : nullptr;
}

/// An unanchored search of `pattern` in `text`; a pattern that does not compile is an error.
bool found_in(std::string_view pattern, const std::string& text) {
    // Quiet keeps RE2 from logging a bad pattern itself; the error text travels in the exception
    // instead. Being unanchored, the pattern "x86" is also found in "x86_64".
    const RE2 expression(pattern, RE2::Quiet);
    if (!expression.ok()) throw Error(expression.error());
    return RE2::PartialMatch(text, expression);
}

/// Every present pattern is compiled, even after an earlier test failed, so that a bad pattern
/// is an error whatever the name said.
bool os_matches(const Object& os, const Platform& platform) {
    bool matches = true;
    if (const auto* name = text_member(os, "name")) matches = name->get_string() == platform.os;
    if (const auto* arch = text_member(os, "arch")) {
        // The search must stand left of the &&: the other way round, an earlier mismatch would
        // skip it and leave the pattern uncompiled.
        matches = found_in(arch->get_string(), platform.arch) && matches;
    }
    if (const auto* version = text_member(os, "version")) {
        matches = found_in(version->get_string(), platform.version) && matches;
    }
    return matches;
}

bool features_match(const Object& required, const Features& features) {
    for (const auto& [name, wanted] : required) {
        // This reserved key of the JSON module is not a feature name; compared like one, it would
        // add a condition to the rule.
        if (name == orvane::json::detail::duplicates_key) continue;
        if (!wanted.is_bool()) return false;
        const auto given = features.find(std::string_view(name));
        // With no features given, a rule that wants false for a flag matches and one that wants
        // true does not.
        const bool value = given != features.end() && given->second;
        if (wanted.get_bool() != value) return false;
    }
    return true;
}

bool rule_matches(const Object& rule, const Platform& platform, const Features& features) {
    bool matches = true;
    if (const auto* os = member(rule, "os"); os && os->is_object()) {
        matches = os_matches(os->get_object(), platform);
    }
    if (const auto* required = member(rule, "features"); required && required->is_object()) {
        matches = matches && features_match(required->get_object(), features);
    }
    return matches;
}

// Only the exact text "allow" permits; a missing action or any other text disallows.
bool allows(const Object& rule) {
    const auto* action = text_member(rule, "action");
    return action && action->get_string() == "allow";
}

void append_value(const Value& value, const Variables& variables,
                  std::vector<std::string>& result) {
    if (value.is_string()) {
        result.push_back(expand(value.get_string(), variables));
        return;
    }
    if (!value.is_array()) throw Error("Invalid argument value");
    for (const auto& item : value.get_array()) {
        if (!item.is_string()) throw Error("Invalid argument");
        result.push_back(expand(item.get_string(), variables));
    }
}

} // namespace

bool allowed_with_features(const Value* rules, const Platform& platform, const Features& features) {
    if (!rules) return true;
    if (!rules->is_array()) throw Error("Rules must be an array");
    // Each matching rule overwrites the decision, so order matters: a plain allow followed by a
    // disallow for one os name gives true elsewhere and false on that os. The loop has no early
    // exit because a later rule can still change the result.
    bool decision = false;
    for (const auto& rule : rules->get_array()) {
        // A rule that is not an object has no condition, so it matches and, having no
        // action, disallows.
        static const Object no_members;
        const auto& object = rule.is_object() ? rule.get_object() : no_members;
        if (rule_matches(object, platform, features)) decision = allows(object);
    }
    return decision;
}

bool allowed(const Value* rules, const Platform& platform) {
    return allowed_with_features(rules, platform, {});
}

std::vector<std::string> arguments_with_features(const Value& list, const Platform& platform,
                                                 const Variables& variables,
                                                 const Features& features) {
    std::vector<std::string> result;
    if (!list.is_array()) return result;
    for (const auto& element : list.get_array()) {
        if (element.is_string()) {
            result.push_back(expand(element.get_string(), variables));
            continue;
        }
        const auto* object = element.if_object();
        const auto* rules = object ? member(*object, "rules") : nullptr;
        // This test comes before the value is looked at, so a malformed value in a group that does
        // not apply is no error. An element that is neither text nor object has no rules, passes
        // here and fails on its missing value.
        if (!allowed_with_features(rules, platform, features)) continue;
        const auto* value = object ? member(*object, "value") : nullptr;
        if (!value) throw Error("Invalid argument value");
        append_value(*value, variables, result);
    }
    return result;
}

std::vector<std::string> arguments(const Value& list, const Platform& platform,
                                   const Variables& variables) {
    return arguments_with_features(list, platform, variables, {});
}

// Placeholders are searched in the original text but replaced in the result. For "${a}${b}" with a
// set to "${b}" and b to "x", the first step gives "${b}${b}" and the second "xx". A placeholder
// that only a value brings in stays as it is.
std::string expand(std::string_view text, const Variables& variables) {
    std::string result(text);
    std::size_t from = 0;
    while (true) {
        const auto start = text.find("${", from);
        if (start == std::string_view::npos) break;
        const auto end = text.find('}', start + 2);
        if (end == std::string_view::npos) break;
        if (end == start + 2) { // "${}" is no placeholder; look again one byte later
            from = start + 1;
            continue;
        }
        const auto name = text.substr(start + 2, end - start - 2);
        const auto value = variables.find(name);
        if (value == variables.end()) {
            throw Error(fmt::format("Unsupported launch variable: {}", name));
        }
        const auto placeholder = text.substr(start, end - start + 1);
        // The search resumes behind the inserted value; otherwise a variable mapped to its own
        // placeholder would be replaced forever.
        for (auto at = result.find(placeholder); at != std::string::npos;
             at = result.find(placeholder, at + value->second.size())) {
            result.replace(at, placeholder.size(), value->second);
        }
        from = end + 1;
    }
    return result;
}

} // namespace orvane_core::metadata
