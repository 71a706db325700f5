#pragma once

// The folder of platform libraries that the game loads, kept per instance and reused while its
// receipt still describes the inputs and the files.

#include "install/java.hpp"
#include "support/json.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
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

/// What the native cache uses of the network client.
struct Checks {
    /// The verifier's re-check mode; nothing when the client carries no verifier.
    std::optional<bool> verifier_recheck;
    /// `Network::verify_file`: whether the file has the checksum.
    std::function<bool(const std::filesystem::path&, std::string_view checksum)> verify_file;
};

/// The "current" folder of `natives_folder`, holding the extracted archives: reused when the
/// receipt matches the inputs and every source and output still verifies, rebuilt otherwise.
std::filesystem::path prepare(const Checks& network, const std::filesystem::path& natives_folder,
                              const orvane::json::Value& profile, const java::Java& java,
                              const std::vector<NativeArchive>& natives);

/// The sorted "/"-separated paths of the regular files below `folder`; a symbolic link anywhere
/// fails the call.
std::vector<std::string> files(const std::filesystem::path& folder);

} // namespace orvane_core::native_cache
