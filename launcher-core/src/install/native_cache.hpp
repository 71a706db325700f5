#pragma once

// The folder of platform libraries that the game loads, kept per instance and reused while its
// receipt still describes the inputs and the files.

#include "install/java.hpp"
#include "net/network.hpp"
#include "support/json.hpp"

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvane_core::native_cache {

/// Orders archive paths component by component.
struct PathOrder {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::filesystem::path(a) < std::filesystem::path(b);
    }
};

/// What the last complete extraction was made from and what it produced.
struct Receipt {
    /// Format, merged profile, platform, Java major version and the natives list.
    orvane::json::Value inputs;
    /// Archive path as passed in, to its lower-case SHA-256.
    std::map<std::string, std::string, PathOrder> sources;
    /// File below "current", "/"-separated, to its lower-case SHA-256.
    std::map<std::string, std::string> outputs;
};
BOOST_DESCRIBE_STRUCT(Receipt, (), (inputs, sources, outputs))

/// One native archive and the entry-name prefixes not to extract from it.
using NativeArchive = std::pair<std::filesystem::path, std::vector<std::string>>;

/// The "current" folder of `natives_folder`, holding the extracted archives: reused when the
/// receipt matches the inputs and every source and output still verifies through `network`'s
/// verifier, rebuilt otherwise and always when the client has no verifier or it re-checks.
std::filesystem::path prepare(const net::Network& network,
                              const std::filesystem::path& natives_folder,
                              const orvane::json::Value& profile, const java::Java& java,
                              const std::vector<NativeArchive>& natives);

/// The sorted "/"-separated paths of the regular files below `folder`; a symbolic link anywhere
/// fails the call.
std::vector<std::string> files(const std::filesystem::path& folder);

} // namespace orvane_core::native_cache
