/*
 * Converts C++ values to and from Boost.JSON values through one Codec specialisation per kind of
 * type, picked at compile time. Containers, optionals, records and variants call the codecs of
 * what they hold, so a read walks down the JSON tree and stops at the first mismatch by throwing
 * Invalid. Nested reads run inside detail::at, which is given the key or index being read so that
 * the error can be located. A variant picks its alternative by the tag and then hands the members
 * to that record's own codec.
 */
#pragma once

// How each type reads from and writes to JSON: the basic types, containers, described
// enumerations, described records and tagged variants. Include `support/json.hpp`.

#include "support/json_rules.hpp"
#include "support/text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <filesystem>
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

// Lets a member hold JSON just as it came. Its inside is not checked here, so a key repeated
// within it is not refused as it would be in a record.
template <>
struct Codec<Value> {
    static Value read(const Value& value) { return value; }
    static Value write(const Value& value) { return value; }
};

template <>
struct Codec<bool> {
    static bool read(const Value& value) {
        // Nothing is coerced: 1 or "true" is refused. The codecs rely on invalid_type not
        // returning, which is why no return follows it in the functions that end with it.
        if (!value.is_bool()) invalid_type(value, "a boolean");
        return value.get_bool();
    }
    static Value write(bool value) { return value; }
};

// bool satisfies std::integral, so it is excluded here to leave it to its own codec and keep
// numbers from being read as booleans.
template <std::integral T>
requires(!std::same_as<T, bool>) struct Codec<T> {
    static T read(const Value& value) {
        constexpr auto expected = std::is_signed_v<T> ? "a signed integer" : "an unsigned integer";
        // Boost.JSON keeps integers as either int64 or uint64, and its parser uses uint64 only for
        // those above the int64 maximum, so both kinds must be tried for any T.
        if (value.is_int64()) {
            const auto number = value.get_int64();
            // std::in_range compares by value across signedness, so the cast cannot change the
            // number. For a uint8_t, 255 passes, while 300 and -1 fall through to the throw below.
            if (std::in_range<T>(number)) return static_cast<T>(number);
        } else if (value.is_uint64()) {
            const auto number = value.get_uint64();
            if (std::in_range<T>(number)) return static_cast<T>(number);
        } else {
            // A number stored as a double ends here too, so 3.0 is refused for an integer member
            // even though its value is whole.
            invalid_type(value, expected);
        }
        throw Invalid("invalid value: " + describe_value(value) + ", expected " +
                      std::string(boost::core::type_name<T>()));
    }
    static Value write(T value) {
        // Widening to exactly int64 or uint64 selects the matching kind of Boost.JSON number and
        // loses nothing for narrower types.
        if constexpr (std::is_signed_v<T>) return static_cast<std::int64_t>(value);
        return static_cast<std::uint64_t>(value);
    }
};

template <std::floating_point T>
struct Codec<T> {
    // Integers are accepted as well, so 1 reads as 1.0. Those too large for the mantissa of T are
    // rounded, which for a double starts above 2^53.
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
        // The check comes before the text is placed in the value, so a bad path fails the whole
        // write. No key or index is attached to this error, because writing does not go through
        // detail::at.
        if (!is_utf8(text)) throw Error("path contains invalid UTF-8 characters");
        return boost::json::string(text);
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static std::optional<T> read(const Value& value) {
        // Null is tested before T's codec sees the value, so an optional<Value> cannot tell null
        // from empty. An absent key never gets here; read_object deals with that case.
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
            // The index becomes part of the error's location, so a bad third element is reported
            // under [2]. Elements keep the order of the array.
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
        for (const auto& member : value.get_object()) {
            const auto key = member.key();
            // This member is the parser's record of repeated keys, not data. Without the skip it
            // would be read as a T and either fail or appear as an extra entry.
            if (key == detail::duplicates_key) continue;
            // Keys within one JSON object are distinct, but a custom Compare may treat two of them
            // as equal. The later one's value then wins, while the spelling of the first key
            // stays.
            result.insert_or_assign(std::string(key), detail::at(std::string(key), [&] {
                                        return Codec<T>::read(member.value());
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

namespace detail {

/// The codec of a map whose keys are written as text. `Key::read` reads a key's text (nothing
/// when it is no key), `Key::write` writes one, and `Key::expected` names what a key must be.
template <class Map, class Key>
struct KeyedMapCodec {
    using Item = typename Map::mapped_type;
    static Map read(const Value& value) {
        if (!value.is_object()) invalid_type(value, "a map");
        Map result;
        for (const auto& member : value.get_object()) {
            // The skip must come before Key::read, since the mark is not a key of the map and
            // would otherwise be judged as one.
            if (member.key() == duplicates_key) continue;
            const std::string_view text = member.key();
            const auto read_key = Key::read(text);
            if (!read_key)
                throw Invalid("invalid value: string \"" + std::string(text) + "\", expected " +
                              std::string(Key::expected) + " as map key");
            // Different texts can give the same key: with decimal keys, "8" and "08" both read as
            // 8, and the later one in the object replaces the earlier.
            result.insert_or_assign(*read_key,
                                    at(text, [&] { return Codec<Item>::read(member.value()); }));
        }
        return result;
    }
    static Value write(const Map& values) {
        Object object;
        object.reserve(values.size());
        // Object::emplace leaves an existing entry alone, so Key::write must give a different text
        // for each key or entries would be lost.
        for (const auto& [key, item] : values)
            object.emplace(Key::write(key), Codec<Item>::write(item));
        return object;
    }
};

/// Unsigned numbers as map keys, in decimal text.
template <std::unsigned_integral K>
struct DecimalKey {
    static constexpr std::string_view expected = "an unsigned number";
    static std::optional<K> read(std::string_view text) {
        K number{};
        // from_chars takes no leading space or sign and reports overflow, so " 8", "+8" and "-8"
        // are refused, as is "300" for a uint8_t. It stops quietly at the first other character:
        // "12a" yields 12 with end short of the text's end, which the test below turns into a
        // refusal.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return number;
    }
    static std::string write(K key) { return std::to_string(key); }
};

} // namespace detail

/// A map keyed by unsigned numbers written as decimal text, in ascending order:
/// {"8": …, "17": …}. A key that is not such a number fails the read.
template <std::unsigned_integral K, class T, class Compare>
requires(!std::same_as<K, bool>) struct Codec<std::map<K, T, Compare>>
    : detail::KeyedMapCodec<std::map<K, T, Compare>, detail::DecimalKey<K>> {
};

/// A described enumeration, written as the enumerator's name (a trailing "_" dropped).
template <class T>
requires std::is_enum_v<T> && boost::describe::has_describe_enumerators<T>::value struct Codec<T> {
    static T read(const Value& value) {
        if (!value.is_string()) invalid_type(value, "a variant name");
        const std::string_view text = value.get_string();
        std::optional<T> found;
        // Names are gathered even after a match because the error message lists them all. The
        // views stay valid, as they refer to static descriptions and not to the JSON value.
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
        // If two enumerators share a value, the one described last gives the written name, while
        // both names can be read.
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto e) {
            if (e.value == value) name = name_of(e.name);
        });
        return boost::json::string(name);
    }

private:
    static std::string_view name_of(std::string_view name) {
        // An explicit rename is returned as it stands, so the underscore rule below does not apply
        // to it. Reading and writing both come through here, which keeps the two directions in
        // step.
        for (const auto& [from, to] : Rules<T>::renamed) {
            if (from == name) return to;
        }
        // Only one underscore is dropped: default_ becomes default, but a__ becomes a_.
        if (name.ends_with('_')) name.remove_suffix(1);
        return name;
    }
};

/// A described struct.
template <class T>
requires boost::describe::has_describe_members<T>::value struct Codec<T> : detail::DescribedCodec {
    static T read(const Value& value) {
        if (value.is_object()) return read_object(value.get_object());
        // A record whose own rules set a tag_key is read from an object only. A variant calls
        // read_array directly and so does not pass this test.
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
        // Keys already in the object keep their place, so a tag put in beforehand stays first in
        // the output.
        for_each_written(record, [&](const std::string& key, const auto& field) {
            using Field = std::remove_cvref_t<decltype(field)>;
            object.insert_or_assign(key, Codec<Field>::write(field));
        });
    }

    /// Calls `visit(key, field)` for each member that is written, in declaration order.
    template <class Visit>
    static void for_each_written(const T& record, Visit&& visit) {
        // The compact text writer in support/json.hpp uses this same walk, so compact and pretty
        // output leave out the same members. A return inside the lambda skips one member, not the
        // rest.
        boost::mp11::mp_for_each<detail::members<T>>([&](auto member) {
            const auto& field = record.*member.pointer;
            using Field = std::remove_cvref_t<decltype(field)>;
            if constexpr (detail::is_optional<Field>::value) {
                // An optional is omitted or written as null depending on the record's rules.
                // Optionals are handled first because they have no empty(); the branch below
                // covers strings, containers and paths.
                if (!field && detail::omitted_when_empty<T>(member.name, true)) return;
            } else if constexpr (requires(const Field& f) { f.empty(); }) {
                if (field.empty() && detail::omitted_when_empty<T>(member.name, false)) return;
            }
            visit(detail::key_of<T>(member.name), field);
        });
    }

    /// Reads the members in the order the object gives them, so that the first wrong or repeated
    /// member is the one named; a required member that is absent is named only after them.
    static T read_object(const Object& object, std::string_view skip = {}) {
        constexpr std::size_t count = boost::mp11::mp_size<detail::members<T>>::value;
        // Built once per record type, in declaration order. The position of a key in this list is
        // also its index in seen and the index given to read_member, so all three must keep the
        // same order.
        static const std::vector<std::string> keys = detail::keys_of<T>();
        // Value-initialising applies the struct's own member initialisers, and those are what an
        // absent optional or defaulted member keeps.
        T record{};
        std::array<bool, count> seen{};
        for (const auto& [key, item] : object) {
            // Must precede the lookup, or a record with deny_unknown would report the mark itself
            // as an unknown field.
            if (key == detail::duplicates_key) continue;
            const auto index = static_cast<std::size_t>(
                std::find(keys.begin(), keys.end(), std::string_view(key)) - keys.begin());
            // Unknown keys leave the loop body before the repetition check, so an unknown key
            // given twice is not reported as a duplicate.
            if (index == count) {
                if constexpr (Rules<T>::deny_unknown) {
                    // skip is the tag key when a variant reads its alternative. The tag is not a
                    // member of the record and would be refused here otherwise.
                    if (key != skip) throw unknown_field(key);
                }
                continue;
            }
            // The object holds a single entry per key, so repetition shows only through the
            // remembered keys. Checking before the value is read means a repeated field is
            // reported as such even if its value is also wrong.
            if (detail::repeated(object, key))
                throw Invalid("duplicate field `" + keys[index] + "`");
            // A record with no members has no index to dispatch on, so the call is compiled out.
            if constexpr (count > 0) read_member(record, index, keys[index], item);
            seen[index] = true;
        }
        // For members name and version, the object {"version": "1"} leaves seen as {false, true},
        // so index 0 throws for name unless it is optional or defaulted. A null given for a
        // required member counts as seen and is judged by that member's codec.
        boost::mp11::mp_for_each<boost::mp11::mp_iota_c<count>>([&](auto index) {
            using Member = boost::mp11::mp_at_c<detail::members<T>, index>;
            using Field = std::remove_cvref_t<decltype(record.*Member::pointer)>;
            if (seen[index] || detail::is_optional<Field>::value ||
                detail::defaulted<T>(Member::name))
                return;
            throw Invalid("missing field `" + keys[index] + "`");
        });
        return record;
    }

    /// Reads the positional form: the members' values in declaration order. The array may end
    /// early only where the members left keep their default values.
    static T read_array(const Array& array) {
        constexpr std::size_t count = boost::mp11::mp_size<detail::members<T>>::value;
        // Too many values are refused before anything is read, so the loop below never leaves a
        // value unused.
        if (array.size() > count) throw wrong_length(array.size());
        T record{};
        std::size_t index = 0;
        boost::mp11::mp_for_each<detail::members<T>>([&](auto member) {
            auto& field = record.*member.pointer;
            using Field = std::remove_cvref_t<decltype(field)>;
            // Once the values run out, index no longer moves and every remaining member is tested
            // here. One that may not be absent fails the whole read.
            if (index >= array.size()) {
                if (!detail::is_optional<Field>::value && detail::defaulted<T>(member.name)) return;
                // An optional at the end may be left off only with optional_tail. Without it, one
                // value for a record of one required and one optional member fails with length 1,
                // although the object form would accept the same absence.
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
    /// Reads the value of the member at `index` in declaration order, under `key`, into `record`.
    static void read_member(T& record, std::size_t index, const std::string& key,
                            const Value& item) {
        constexpr std::size_t count = boost::mp11::mp_size<detail::members<T>>::value;
        // Turns the run-time index into a compile-time position, so that the member's type and
        // codec are known inside the lambda. index must be below count, which read_object ensures
        // by dropping unknown keys first.
        boost::mp11::mp_with_index<count>(index, [&](auto position) {
            using Member = boost::mp11::mp_at_c<detail::members<T>, position>;
            auto& field = record.*Member::pointer;
            using Field = std::remove_cvref_t<decltype(field)>;
            field = detail::at(key, [&] { return Codec<Field>::read(item); });
        });
    }

    static Invalid unknown_field(std::string_view key) {
        // names only views these strings, so keys has to live until the message has been built.
        const auto keys = detail::keys_of<T>();
        std::vector<std::string_view> names(keys.begin(), keys.end());
        return Invalid("unknown field `" + std::string(key) + "`, expected " +
                       detail::one_of(names));
    }

    static Invalid wrong_length(std::size_t size) {
        constexpr std::size_t count = boost::mp11::mp_size<detail::members<T>>::value;
        return Invalid("invalid length " + std::to_string(size) + ", expected " +
                       detail::record_name<T>() + " with " + std::to_string(count) +
                       (count == 1 ? " element" : " elements"));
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
        // An empty array has no first element to serve as the tag, so it falls through to the type
        // error.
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
                // The tag goes in before the members so that it leads the written object.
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
        // This check is needed here because the record's reader passes over the tag as a key it
        // does not know, before it looks for repetition.
        if (detail::repeated(object, tag_key))
            throw Invalid("duplicate field `" + std::string(tag_key) + "`");
        return select(*tag, [&]<class A>() { return Codec<A>::read_object(object, tag_key); });
    }

    static Variant read_array(const Array& array) {
        // Drops the tag, which needs the non-empty array that read has already ensured. Positions
        // and lengths in errors are then counted without the tag: in ["fabric", 5] the wrong value
        // is reported at [0].
        const Array values(array.begin() + 1, array.end());
        return select(array.front(), [&]<class A>() { return Codec<A>::read_array(values); });
    }

    /// Reads the alternative that `tag` names with `read`.
    template <class Read>
    static Variant select(const Value& tag, Read&& read) {
        if (!tag.is_string()) invalid_type(tag, "variant identifier");
        // Optional, so that no alternative has to be default-constructed and an unmatched tag can
        // be told apart.
        std::optional<Variant> result;
        (
            [&] {
                // The fold tries the alternatives in order and the first matching tag wins. If
                // reading that alternative fails, the exception leaves at once and no other
                // alternative is tried.
                if (!result && tag.get_string() == Rules<Alternatives>::tag)
                    result.emplace(read.template operator()<Alternatives>());
            }(),
            ...);
        if (!result) {
            throw Invalid("unknown variant `" + std::string(tag.get_string()) + "`, expected " +
                          detail::one_of({Rules<Alternatives>::tag...}));
        }
        // *result is an lvalue, so without the move the whole variant would be copied.
        return std::move(*result);
    }
};

} // namespace orvane::json
