/*
 * Combines a loader profile with its base profile by walking the loader's members and writing each
 * into the base object. Libraries and arguments are merged with what the base holds, while the
 * other copied members simply overwrite it. The base arrives by value and is changed in place, so
 * the loader profile stays untouched.
 */
#include "install/inheritance.hpp"

#include "install/metadata.hpp"
#include "support/error.hpp"

#include <algorithm>

namespace orvane_core::metadata {
namespace {

using orvane::Error;
using orvane::json::Array;
using orvane::json::Object;
using orvane::json::Value;

// Each library goes to the very front in turn, so loader entries end up in reverse: loader [a, b]
// over base [c] gives [b, a, c]. If the loader repeats a key, its last entry wins. A base list
// that is missing or not an array counts as empty, but a loader value that is not an array is an
// error.
Array merged_libraries(const Object& base, const Value& loader_libraries) {
    Array merged;
    if (const auto* own = base.if_contains("libraries"); own && own->is_array()) {
        merged = own->get_array();
    }
    if (!loader_libraries.is_array()) throw Error("Invalid libraries");
    for (const auto& library : loader_libraries.get_array()) {
        const auto key = library_key(library);
        const auto same = [&](const Value& entry) { return library_key(entry) == key; };
        merged.erase(std::remove_if(merged.begin(), merged.end(), same), merged.end());
        merged.insert(merged.begin(), library);
    }
    return merged;
}

/// The base's `arguments` object, made when it is missing or null. Any other value is not an
/// object the lists could be stored in, so it is replaced by one as well.
Object& arguments_of(Object& base) {
    auto& arguments = base["arguments"];
    if (!arguments.is_object()) arguments = Object();
    return arguments.get_object();
}

// Base entries come first: base jvm [x] with loader jvm [y] gives [x, y]. Lists that are missing
// or not arrays count as empty, so both lists exist afterwards, and other members of the base's
// arguments are kept.
void merge_arguments(Object& base, const Value& loader_arguments) {
    auto& arguments = arguments_of(base);
    for (const auto* list : {"jvm", "game"}) {
        Array merged;
        if (const auto* own = arguments.if_contains(list); own && own->is_array()) {
            merged = own->get_array();
        }
        if (const auto* object = loader_arguments.if_object()) {
            if (const auto* extra = object->if_contains(list); extra && extra->is_array()) {
                merged.insert(merged.end(), extra->get_array().begin(), extra->get_array().end());
            }
        }
        arguments[list] = std::move(merged);
    }
}

} // namespace

Value inherit(Value base, const Value& loader) {
    if (!base.is_object()) throw Error("Invalid base profile");
    if (!loader.is_object()) throw Error("Invalid loader profile");
    auto& merged = base.get_object();
    for (const auto& [name, value] : loader.get_object()) {
        if (name == orvane::json::detail::duplicates_key || name == "inheritsFrom") continue;
        if (name == "libraries") {
            merged["libraries"] = merged_libraries(merged, value);
        } else if (name == "arguments") {
            merge_arguments(merged, value);
        } else {
            merged[name] = value;
        }
    }
    return base;
}

} // namespace orvane_core::metadata
