#include "updates/update_cache.hpp"

#include "files/paths.hpp"
#include "support/error.hpp"

#include <cstdio>

namespace orvane_desktop::update_cache {

namespace fs = std::filesystem;

fs::path Cache::path(std::string_view name) const {
    auto path = folder_ / name;
    orvane_core::store::reject_symlinks(path);
    return path;
}

void Cache::clear() const {
    // The receipt goes first: an interruption leaves at most a package without one.
    for (const auto* name : {"pending.json", "package.bin"}) {
        std::error_code code;
        fs::remove(path(name), code);
        if (code && !orvane::is_not_found(code)) throw orvane::system_error(code);
    }
}

} // namespace orvane_desktop::update_cache

namespace orvane_desktop::updates {

void clear_cache(const std::filesystem::path& data_directory) {
    try {
        update_cache::Cache(data_directory).clear();
    } catch (const orvane::Error& error) {
        std::fprintf(stderr, "Couldn't remove saved launcher update: %s\n",
                     error.message().c_str());
    }
}

} // namespace orvane_desktop::updates
