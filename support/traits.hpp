#pragma once

// Type traits that several parts of the program ask of their types.

#include <optional>
#include <type_traits>
#include <vector>

namespace orvane {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

} // namespace orvane
