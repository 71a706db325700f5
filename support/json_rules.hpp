#pragma once

// How a record states what it accepts (`json::Rules`), the error of a value that does not fit,
// and the helpers that the codecs of `support/json_codecs.hpp` share. Include `support/json.hpp`.

#include "support/error.hpp"
#include "support/traits.hpp"

#include <boost/core/type_name.hpp>
#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane::json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;

/// How a record's member names become JSON keys.
enum class Keys { as_declared, camel_case };

/// The rules of a record, to be specialised as `json::Rules<T>` beside the record:
///
///     template <> struct json::Rules<SharedFile> : json::RecordRules {
///         static constexpr std::array defaulted{"dependency"sv, "kept"sv};
///     };
struct RecordRules {
    static constexpr Keys keys = Keys::as_declared;
    /// An unknown key fails with "unknown field `k`, expected …" instead of being skipped.
    static constexpr bool deny_unknown = false;
    /// Every absent key keeps the member's default value.
    static constexpr bool all_defaulted = false;
    /// Members (as declared) that keep their default value when their key is absent.
    static constexpr std::array<std::string_view, 0> defaulted{};
    /// Empty optionals are left out when writing, instead of written as null.
    static constexpr bool omit_empty = false;
    /// Members (as declared) whose key is left out when they are empty (an empty optional, text
    /// or list), the others being written as they are.
    static constexpr std::array<std::string_view, 0> omitted_when_empty{};
    /// Members (as declared) whose key is not derived from their name: {member, key}.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 0> renamed{};
    /// The name of the record in errors, "struct {name}"; empty takes the type's own name.
    static constexpr std::string_view name{};
    /// For an alternative of a tagged variant: the tag value that selects it.
    static constexpr std::string_view tag{};
    /// For a tagged variant: the key that holds the tag.
    static constexpr std::string_view tag_key{};
    /// In the array form, optional members at the end may be left off.
    static constexpr bool optional_tail = false;
};

/// The rules of a record whose keys are its members' names in camel case.
struct CamelCaseRecord : RecordRules {
    static constexpr Keys keys = Keys::camel_case;
};

template <class T>
struct Rules : RecordRules {};

/// A text usable as a template argument: `Tagged<"fabric">`.
template <std::size_t N>
struct FixedText {
    char text[N]{};
    constexpr FixedText(const char (&from)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = from[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

/// The rules of a variant's alternative that only names its tag:
///     template <> struct json::Rules<Fabric> : json::Tagged<"fabric"> {};
template <FixedText Tag>
struct Tagged : RecordRules {
    static constexpr std::string_view tag = Tag.view();
};

/// The rules of a variant tagged by the key `Key`:
///     template <> struct json::Rules<Loader> : json::TaggedBy<"kind"> {};
template <FixedText Key>
struct TaggedBy : RecordRules {
    static constexpr std::string_view tag_key = Key.view();
};

/// A value that does not fit the record; `json::read` adds where it happened.
class Invalid : public Error {
public:
    explicit Invalid(std::string reason) : Error(std::move(reason)) {}
    /// Adds the key or index that contains the place found so far.
    void enclose(std::string segment) { path_.push_back(std::move(segment)); }
    /// The reason followed by its place: "missing field `id` at items[3]".
    std::string located() const;

private:
    std::vector<std::string> path_; // innermost first
};

/// Text for a value in an error: "string \"abc\"", "integer `3`", "null", …
std::string describe_value(const Value& value);
[[noreturn]] void invalid_type(const Value& value, std::string_view expected);

/// Reads and writes one type; specialise it for a type with its own JSON form.
template <class T, class = void>
struct Codec;

namespace detail {

/// The member under which `parse_value` lists the keys an object repeated. No text can hold it:
/// `parse_value` refuses every key that starts with a NUL character.
inline constexpr std::string_view duplicates_key{"\0duplicates", 11};

std::string camel_case(std::string_view name);
std::string plain_type_name(std::string_view qualified);
std::string one_of(const std::vector<std::string_view>& names);
bool repeated(const Object& object, std::string_view key);

/// The base of the mapping's own codec of described records, which `append` writes directly.
struct DescribedCodec {};

using orvane::is_optional;
using orvane::is_vector;

template <class T>
std::string record_name() {
    if constexpr (!Rules<T>::name.empty()) {
        return "struct " + std::string(Rules<T>::name);
    } else {
        return "struct " + plain_type_name(boost::core::type_name<T>());
    }
}

template <class T>
std::string key_of(std::string_view member) {
    for (const auto& [from, to] : Rules<T>::renamed) {
        if (from == member) return std::string(to);
    }
    if (member.ends_with('_')) member.remove_suffix(1); // `default_` is "default"
    if constexpr (Rules<T>::keys == Keys::camel_case) return camel_case(member);
    return std::string(member);
}

template <class T>
bool defaulted(std::string_view member) {
    if constexpr (Rules<T>::all_defaulted) return true;
    for (const auto& name : Rules<T>::defaulted) {
        if (name == member) return true;
    }
    return false;
}

/// Whether an empty `member` is left out: an optional one by `omit_empty` or by name, a text or
/// list only by name.
template <class T>
bool omitted_when_empty(std::string_view member, bool optional) {
    if (Rules<T>::omit_empty && optional) return true;
    for (const auto& name : Rules<T>::omitted_when_empty) {
        if (name == member) return true;
    }
    return false;
}

/// A record's members, those of its described bases first.
template <class T>
using members = boost::describe::describe_members<T, boost::describe::mod_public |
                                                         boost::describe::mod_inherited>;

template <class T>
std::vector<std::string> keys_of() {
    std::vector<std::string> keys;
    boost::mp11::mp_for_each<members<T>>(
        [&](auto member) { keys.push_back(key_of<T>(member.name)); });
    return keys;
}

/// Runs `read`, adding `segment` to the place named by an `Invalid` escaping it.
template <class Read>
decltype(auto) at(std::string_view segment, Read&& read) {
    try {
        return read();
    } catch (Invalid& error) {
        error.enclose(std::string(segment));
        throw;
    }
}

} // namespace detail

} // namespace orvane::json
