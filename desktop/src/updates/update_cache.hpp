#pragma once

#include <filesystem>
#include <string_view>

// The saved-update cache: the folder "launcher-update" of the data directory, holding a
// verified package ("package.bin") and its receipt ("pending.json"). A package without a
// receipt counts as no saved update.
namespace orvane_desktop::update_cache {

class Cache {
public:
    explicit Cache(const std::filesystem::path& data_directory)
        : folder_(data_directory / "launcher-update") {}

    /// The folder's file `name`; fails when the path passes through a symbolic link.
    std::filesystem::path path(std::string_view name) const;

    /// Removes the receipt, then the package; a missing file is no error.
    void clear() const;

private:
    std::filesystem::path folder_;
};

} // namespace orvane_desktop::update_cache

namespace orvane_desktop::updates {

/// Removes the saved update of `data_directory`; a failure is only printed.
void clear_cache(const std::filesystem::path& data_directory);

} // namespace orvane_desktop::updates
