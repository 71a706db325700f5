/*
 * Joins relative texts to a base folder and examines what is on disk without following a final
 * link. `safe_join` judges the text alone first and looks for links afterwards, so the disk is
 * examined only for a path already known to stay below its base.
 */
#include "files/paths.hpp"

#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace orvane_core::store {

namespace fs = std::filesystem;
using orvane::Error;

namespace {

/// The components of `text` split at runs of "/", with a trailing "/" ignored.
std::vector<std::string_view> components(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        // Empty pieces are dropped: a//b/ gives a and b.
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// `front` needs a text that is not empty, which `lexical_join` checks first. Whole components are
// compared, so a..b passes while a/../b does not; a single dot is refused only as the first
// component.
bool escapes(std::string_view relative) {
    if (relative.front() == '/') return true;
    const auto parts = components(relative);
    if (!parts.empty() && parts.front() == ".") return true;
    return std::ranges::any_of(parts, [](std::string_view part) { return part == ".."; });
}

bool is_link(const fs::path& path) {
    struct stat status {};
    return ::lstat(orvane::system_path(path), &status) == 0 && S_ISLNK(status.st_mode);
}

/// `path` without trailing separators, so that examining it does not follow a final link.
fs::path without_trailing_separator(fs::path path) {
    while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

} // namespace

fs::path lexical_join(const fs::path& base, std::string_view relative) {
    // The explicit length of 3 keeps the NUL in the set; without it the literal would be taken to
    // end before it.
    if (relative.empty() || relative.find_first_of(std::string_view(":\\\0", 3)) != relative.npos)
        throw Error("Unsafe artifact path");
    if (escapes(relative)) throw Error(fmt::format("Unsafe artifact path: {}", relative));
    auto joined = base.native();
    if (!joined.ends_with('/')) joined += '/';
    joined += relative;
    return fs::path(std::move(joined));
}

void reject_symlinks(const fs::path& path) {
    auto current = without_trailing_separator(path);
    // Climbs from the path itself, so of several links the deepest is named. An absolute path ends
    // at /, which is its own parent, and a relative one at the empty path.
    while (!current.empty()) {
        if (is_link(current))
            throw Error(
                fmt::format("Symlinks are not allowed in managed paths: {}", current.string()));
        auto parent = current.parent_path();
        if (parent == current) return;
        current = std::move(parent);
    }
}

fs::path safe_join(const fs::path& base, std::string_view relative) {
    auto joined = lexical_join(base, relative);
    reject_symlinks(joined);
    return joined;
}

bool is_within(const fs::path& inner, const fs::path& outer) {
    auto inside = inner.begin();
    for (const auto& part : outer) {
        if (part.empty()) continue; // a trailing separator
        while (inside != inner.end() && inside->empty()) ++inside;
        // `inner` running out first means it has fewer components than `outer` and cannot lie
        // below it. Comparing components instead of text keeps /a/bc from counting as within /a/b.
        if (inside == inner.end() || *inside != part) return false;
        ++inside;
    }
    return true;
}

std::optional<std::filesystem::file_status> entry_status(const std::filesystem::path& path) {
    std::error_code code;
    const auto status = std::filesystem::symlink_status(path, code);
    if (code && !orvane::is_not_found(code)) throw orvane::system_error(code);
    // A missing entry can show up as an error code or as the type not_found; both give nothing.
    if (code || status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    return status;
}

bool entry_exists(const std::filesystem::path& path) {
    std::error_code code;
    return std::filesystem::exists(std::filesystem::symlink_status(path, code));
}

} // namespace orvane_core::store
