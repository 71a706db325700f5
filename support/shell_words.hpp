#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

/// Splits a command line into words by the POSIX shell's quoting rules: blanks separate words,
/// single quotes keep everything, double quotes keep everything but a backslash before "$",
/// "`", '"', "\" or a line end, and a backslash outside quotes keeps the next character (a
/// backslash and line end vanish). Nothing when a quote is left open or the text ends in a
/// lone backslash. No expansion of any kind.
std::optional<std::vector<std::string>> split_shell_words(std::string_view text);

} // namespace orvane
