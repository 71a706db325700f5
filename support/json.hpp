#pragma once

// The one mapping between JSON and the program's records.
//
// A record is a plain struct described once with BOOST_DESCRIBE_STRUCT; enumerations are
// described with BOOST_DESCRIBE_ENUM. `json::parse<T>` reads text, `json::write` and
// `json::pretty` write it. What a record accepts is stated beside it by specialising
// `json::Rules<T>` (see `RecordRules`); the defaults are the strict ones:
//
//   - keys are written in declaration order, named as declared (or in camelCase);
//   - every member must be present, except `std::optional` ones, which read absent or null
//     as empty;
//   - a key given twice fails with "duplicate field `k`", unknown keys are skipped;
//   - integers must be whole numbers within the member type's range;
//   - a record may also be given as an array of its members in declaration order.
//
// Errors name the field and where it is: "missing field `name` at instances[2]".

#include "support/error.hpp"
#include "support/text.hpp"

#include <boost/core/type_name.hpp>
#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>

#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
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

/// Parses JSON text. A repeated key keeps its last value and is remembered, so that a record
/// reading the object can refuse it; nesting deeper than 128 levels is refused.
Value parse_value(std::string_view text);

/// Writes a JSON value: compact, or pretty with two-space indentation.
std::string write_value(const Value& value, bool pretty = false);

/// The value at a path of object members, as documents read member by member use it: null when
/// a member is missing or a step is not an object.
const Value* find(const Value& value, std::initializer_list<std::string_view> members);
/// The same, but only a text counts as present.
const Value* find_string(const Value& value, std::initializer_list<std::string_view> members);
// The answer points into `value`, so a temporary (a parsed text, an Object converted on the way
// in) would leave it dangling.
const Value* find(const Value&& value, std::initializer_list<std::string_view> members) = delete;
const Value* find_string(const Value&& value,
                         std::initializer_list<std::string_view> members) = delete;

namespace detail {

/// The member under which `parse_value` lists the keys an object repeated.
inline constexpr std::string_view duplicates_key{"\0duplicates", 11};

std::string camel_case(std::string_view name);
std::string plain_type_name(std::string_view qualified);
std::string one_of(const std::vector<std::string_view>& names);
bool repeated(const Object& object, std::string_view key);

/// The base of the mapping's own codec of described records, which `append` writes directly.
struct DescribedCodec {};

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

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

template <class T>
using members = boost::describe::describe_members<T, boost::describe::mod_public>;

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

template <class T>
T read(const Value& value) {
    return Codec<T>::read(value);
}

template <class T>
Value to_value(const T& value) {
    return Codec<T>::write(value);
}

/// Reads a record from a parsed value. Errors say where: "missing field `id` at items[3]".
template <class T>
T from_value(const Value& value) {
    try {
        return read<T>(value);
    } catch (const Invalid& error) {
        throw Error(error.located());
    }
}

/// Parses text as a `T`.
template <class T>
T parse(std::string_view text) {
    return from_value<T>(parse_value(text));
}

namespace detail {
void append_string(std::string_view text, std::string& out);
void append_double(double number, std::string& out);
/// Appends the compact JSON of `value` to `out`, without building a `Value` where the type's
/// form is the mapping's own.
template <class T>
void append(const T& value, std::string& out);
} // namespace detail

/// Writes compact JSON.
template <class T>
std::string write(const T& value) {
    std::string out;
    detail::append(value, out);
    return out;
}

/// Appends compact JSON to `out`, for a writer that gathers many records in one buffer.
template <class T>
void write(const T& value, std::string& out) {
    detail::append(value, out);
}

/// Writes pretty-printed JSON.
template <class T>
std::string pretty(const T& value) {
    return write_value(to_value(value), true);
}

// ---- Codecs of the basic types ----

template <>
struct Codec<Value> {
    static Value read(const Value& value) { return value; }
    static Value write(const Value& value) { return value; }
};

template <>
struct Codec<bool> {
    static bool read(const Value& value) {
        if (!value.is_bool()) invalid_type(value, "a boolean");
        return value.get_bool();
    }
    static Value write(bool value) { return value; }
};

template <std::integral T>
requires(!std::same_as<T, bool>) struct Codec<T> {
    static T read(const Value& value) {
        constexpr auto expected = std::is_signed_v<T> ? "a signed integer" : "an unsigned integer";
        if (value.is_int64()) {
            const auto number = value.get_int64();
            if (std::in_range<T>(number)) return static_cast<T>(number);
        } else if (value.is_uint64()) {
            const auto number = value.get_uint64();
            if (std::in_range<T>(number)) return static_cast<T>(number);
        } else {
            invalid_type(value, expected);
        }
        throw Invalid("invalid value: " + describe_value(value) + ", expected " +
                      std::string(boost::core::type_name<T>()));
    }
    static Value write(T value) {
        if constexpr (std::is_signed_v<T>) return static_cast<std::int64_t>(value);
        return static_cast<std::uint64_t>(value);
    }
};

template <std::floating_point T>
struct Codec<T> {
    static T read(const Value& value) {
        if (value.is_double()) return static_cast<T>(value.get_double());
        if (value.is_int64()) return static_cast<T>(value.get_int64());
        if (value.is_uint64()) return static_cast<T>(value.get_uint64());
        invalid_type(value, "a number");
    }
    static Value write(T value) { return static_cast<double>(value); }
};

template <>
struct Codec<std::string> {
    static std::string read(const Value& value) {
        if (!value.is_string()) invalid_type(value, "a string");
        return std::string(value.get_string());
    }
    static Value write(const std::string& value) { return boost::json::string(value); }
};

/// Paths are UTF-8 text; one that is not cannot be written.
template <>
struct Codec<std::filesystem::path> {
    static std::filesystem::path read(const Value& value) {
        return std::filesystem::path(Codec<std::string>::read(value));
    }
    static Value write(const std::filesystem::path& value) {
        const auto& text = value.native();
        if (!is_utf8(text)) throw Error("path contains invalid UTF-8 characters");
        return boost::json::string(text);
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static std::optional<T> read(const Value& value) {
        if (value.is_null()) return std::nullopt;
        return Codec<T>::read(value);
    }
    static Value write(const std::optional<T>& value) {
        if (!value) return nullptr;
        return Codec<T>::write(*value);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::vector<T> read(const Value& value) {
        if (!value.is_array()) invalid_type(value, "a sequence");
        const auto& array = value.get_array();
        std::vector<T> result;
        result.reserve(array.size());
        for (std::size_t i = 0; i < array.size(); ++i) {
            result.push_back(detail::at("[" + std::to_string(i) + "]",
                                        [&] { return Codec<T>::read(array[i]); }));
        }
        return result;
    }
    static Value write(const std::vector<T>& values) {
        Array array;
        array.reserve(values.size());
        for (const auto& item : values) array.push_back(Codec<T>::write(item));
        return array;
    }
};

/// A map of text keys; a repeated key keeps its last value.
template <class T, class Compare>
struct Codec<std::map<std::string, T, Compare>> {
    using Map = std::map<std::string, T, Compare>;
    static Map read(const Value& value) {
        if (!value.is_object()) invalid_type(value, "a map");
        Map result;
        for (const auto& [key, item] : value.get_object()) {
            if (key == detail::duplicates_key) continue;
            result.insert_or_assign(std::string(key), detail::at(std::string(key), [&] {
                                        return Codec<T>::read(item);
                                    }));
        }
        return result;
    }
    static Value write(const Map& values) {
        Object object;
        object.reserve(values.size());
        for (const auto& [key, item] : values) object.emplace(key, Codec<T>::write(item));
        return object;
    }
};

/// A map keyed by unsigned numbers written as decimal text, in ascending order:
/// {"8": …, "17": …}. A key that is not such a number fails the read.
template <std::unsigned_integral K, class T, class Compare>
requires(!std::same_as<K, bool>) struct Codec<std::map<K, T, Compare>> {
    using Map = std::map<K, T, Compare>;
    static Map read(const Value& value) {
        if (!value.is_object()) invalid_type(value, "a map");
        Map result;
        for (const auto& [key, item] : value.get_object()) {
            if (key == detail::duplicates_key) continue;
            const std::string_view text = key;
            K number{};
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), number);
            if (text.empty() || error != std::errc() || end != text.data() + text.size())
                throw Invalid("invalid value: string \"" + std::string(text) +
                              "\", expected an unsigned number as map key");
            result.insert_or_assign(number, detail::at(text, [&] { return Codec<T>::read(item); }));
        }
        return result;
    }
    static Value write(const Map& values) {
        Object object;
        object.reserve(values.size());
        for (const auto& [key, item] : values)
            object.emplace(std::to_string(key), Codec<T>::write(item));
        return object;
    }
};

/// A described enumeration, written as the enumerator's name (a trailing "_" dropped).
template <class T>
requires std::is_enum_v<T> && boost::describe::has_describe_enumerators<T>::value struct Codec<T> {
    static T read(const Value& value) {
        if (!value.is_string()) invalid_type(value, "a variant name");
        const std::string_view text = value.get_string();
        std::optional<T> found;
        std::vector<std::string_view> names;
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto e) {
            names.push_back(name_of(e.name));
            if (name_of(e.name) == text) found = e.value;
        });
        if (!found) {
            throw Invalid("unknown variant `" + std::string(text) + "`, expected " +
                          detail::one_of(names));
        }
        return *found;
    }
    static Value write(T value) {
        std::string_view name;
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto e) {
            if (e.value == value) name = name_of(e.name);
        });
        return boost::json::string(name);
    }

private:
    static std::string_view name_of(std::string_view name) {
        for (const auto& [from, to] : Rules<T>::renamed) {
            if (from == name) return to;
        }
        if (name.ends_with('_')) name.remove_suffix(1);
        return name;
    }
};

/// A described struct.
template <class T>
requires boost::describe::has_describe_members<T>::value struct Codec<T> : detail::DescribedCodec {
    static T read(const Value& value) {
        if (value.is_object()) return read_object(value.get_object());
        if (value.is_array() && Rules<T>::tag_key.empty()) return read_array(value.get_array());
        invalid_type(value, detail::record_name<T>());
    }

    static Value write(const T& record) {
        Object object;
        write_members(record, object);
        return object;
    }

    /// Writes the members into `object`, after what it holds already (a variant's tag).
    static void write_members(const T& record, Object& object) {
        for_each_written(record, [&](const std::string& key, const auto& field) {
            using Field = std::remove_cvref_t<decltype(field)>;
            object.insert_or_assign(key, Codec<Field>::write(field));
        });
    }

    /// Calls `visit(key, field)` for each member that is written, in declaration order.
    template <class Visit>
    static void for_each_written(const T& record, Visit&& visit) {
        boost::mp11::mp_for_each<detail::members<T>>([&](auto member) {
            const auto& field = record.*member.pointer;
            using Field = std::remove_cvref_t<decltype(field)>;
            if constexpr (detail::is_optional<Field>::value) {
                if (!field && detail::omitted_when_empty<T>(member.name, true)) return;
            } else if constexpr (requires(const Field& f) { f.empty(); }) {
                if (field.empty() && detail::omitted_when_empty<T>(member.name, false)) return;
            }
            visit(detail::key_of<T>(member.name), field);
        });
    }

    static T read_object(const Object& object, std::string_view skip = {}) {
        if constexpr (Rules<T>::deny_unknown) refuse_unknown(object, skip);
        T record{};
        boost::mp11::mp_for_each<detail::members<T>>([&](auto member) {
            auto& field = record.*member.pointer;
            using Field = std::remove_cvref_t<decltype(field)>;
            const auto key = detail::key_of<T>(member.name);
            if (detail::repeated(object, key)) throw Invalid("duplicate field `" + key + "`");
            const auto* found = object.if_contains(key);
            if (!found) {
                if (detail::is_optional<Field>::value || detail::defaulted<T>(member.name)) return;
                throw Invalid("missing field `" + key + "`");
            }
            field = detail::at(key, [&] { return Codec<Field>::read(*found); });
        });
        return record;
    }

    /// Reads the positional form: the members' values in declaration order. The array may end
    /// early only where the members left keep their default values.
    static T read_array(const Array& array) {
        constexpr std::size_t count = boost::mp11::mp_size<detail::members<T>>::value;
        if (array.size() > count) throw wrong_length(array.size());
        T record{};
        std::size_t index = 0;
        boost::mp11::mp_for_each<detail::members<T>>([&](auto member) {
            auto& field = record.*member.pointer;
            using Field = std::remove_cvref_t<decltype(field)>;
            if (index >= array.size()) {
                if (!detail::is_optional<Field>::value && detail::defaulted<T>(member.name)) return;
                if constexpr (Rules<T>::optional_tail && detail::is_optional<Field>::value) return;
                throw wrong_length(array.size());
            }
            field = detail::at("[" + std::to_string(index) + "]",
                               [&] { return Codec<Field>::read(array[index]); });
            ++index;
        });
        return record;
    }

private:
    static Invalid wrong_length(std::size_t size) {
        constexpr std::size_t count = boost::mp11::mp_size<detail::members<T>>::value;
        return Invalid("invalid length " + std::to_string(size) + ", expected " +
                       detail::record_name<T>() + " with " + std::to_string(count) +
                       (count == 1 ? " element" : " elements"));
    }

    static void refuse_unknown(const Object& object, std::string_view skip) {
        const auto keys = detail::keys_of<T>();
        for (const auto& [key, item] : object) {
            if (key == detail::duplicates_key || key == skip) continue;
            if (std::find(keys.begin(), keys.end(), std::string_view(key)) != keys.end()) continue;
            std::vector<std::string_view> names(keys.begin(), keys.end());
            throw Invalid("unknown field `" + std::string(key) + "`, expected " +
                          detail::one_of(names));
        }
    }
};

/// A variant of described records, tagged by the key that `Rules<Variant>::tag_key` names:
/// {"kind": "fabric", "version": "0.16.10"}. Each alternative names its tag in `Rules<A>::tag`.
/// It may also be given as an array of the tag and the alternative's values: ["fabric", "0.16.10"].
template <class... Alternatives>
requires(!Rules<std::variant<Alternatives...>>::tag_key
              .empty()) struct Codec<std::variant<Alternatives...>> {
    using Variant = std::variant<Alternatives...>;
    static constexpr std::string_view tag_key = Rules<Variant>::tag_key;

    static Variant read(const Value& value) {
        if (value.is_object()) return read_object(value.get_object());
        if (value.is_array() && !value.get_array().empty()) return read_array(value.get_array());
        std::string expected = "internally tagged enum";
        if constexpr (!Rules<Variant>::name.empty())
            expected += " " + std::string(Rules<Variant>::name);
        invalid_type(value, expected);
    }

    static Value write(const Variant& value) {
        return std::visit(
            [](const auto& alternative) -> Value {
                using A = std::remove_cvref_t<decltype(alternative)>;
                Object object;
                object.emplace(tag_key, boost::json::string(Rules<A>::tag));
                Codec<A>::write_members(alternative, object);
                return object;
            },
            value);
    }

private:
    static Variant read_object(const Object& object) {
        const auto* tag = object.if_contains(tag_key);
        if (!tag) throw Invalid("missing field `" + std::string(tag_key) + "`");
        if (detail::repeated(object, tag_key))
            throw Invalid("duplicate field `" + std::string(tag_key) + "`");
        return select(*tag, [&]<class A>() { return Codec<A>::read_object(object, tag_key); });
    }

    static Variant read_array(const Array& array) {
        const Array values(array.begin() + 1, array.end());
        return select(array.front(), [&]<class A>() { return Codec<A>::read_array(values); });
    }

    /// Reads the alternative that `tag` names with `read`.
    template <class Read>
    static Variant select(const Value& tag, Read&& read) {
        if (!tag.is_string()) invalid_type(tag, "variant identifier");
        std::optional<Variant> result;
        (
            [&] {
                if (!result && tag.get_string() == Rules<Alternatives>::tag)
                    result.emplace(read.template operator()<Alternatives>());
            }(),
            ...);
        if (!result) {
            throw Invalid("unknown variant `" + std::string(tag.get_string()) + "`, expected " +
                          detail::one_of({Rules<Alternatives>::tag...}));
        }
        return std::move(*result);
    }
};

template <class T>
void detail::append(const T& value, std::string& out) {
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
    } else if constexpr (std::is_floating_point_v<T>) {
        append_double(static_cast<double>(value), out);
    } else if constexpr (std::is_same_v<T, std::string>) {
        append_string(value, out);
    } else if constexpr (is_optional<T>::value) {
        if (value) {
            append(*value, out);
        } else {
            out += "null";
        }
    } else if constexpr (is_vector<T>::value) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ',';
            append(value[i], out);
        }
        out += ']';
    } else if constexpr (std::is_base_of_v<DescribedCodec, Codec<T>>) {
        out += '{';
        bool first = true;
        Codec<T>::for_each_written(value, [&](const std::string& key, const auto& field) {
            if (!first) out += ',';
            first = false;
            append_string(key, out);
            out += ':';
            append(field, out);
        });
        out += '}';
    } else {
        out += write_value(Codec<T>::write(value));
    }
}

} // namespace orvane::json
