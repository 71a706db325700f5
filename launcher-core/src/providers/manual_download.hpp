#pragma once

// A CurseForge file that the player must download in a browser, as the interface shows it.

#include "support/json.hpp"

#include <optional>
#include <string>

namespace orvane_core::curseforge {

struct ManualDownload {
    /// "cf:" followed by the file number.
    std::string id;
    std::string filename;
    /// The project's name.
    std::string name;
    std::optional<std::string> icon;
    /// The file is in the content store already.
    bool verified = false;
    /// The page on which the browser download starts.
    std::string url;
    bool operator==(const ManualDownload&) const = default;
};
BOOST_DESCRIBE_STRUCT(ManualDownload, (), (id, filename, name, icon, verified, url))

} // namespace orvane_core::curseforge
