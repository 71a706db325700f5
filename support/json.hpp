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

#include "support/json_codecs.hpp"

#include <charconv>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvane::json {

/// Parses JSON text. A repeated key keeps its last value and is remembered, so that a record
/// reading the object can refuse it; nesting deeper than 128 levels is refused, and so is a key
/// that starts with a NUL character, the mark of the remembered keys.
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
