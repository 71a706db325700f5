#pragma once

// The updater facility of a test: a small file stands in for the running launcher, and updates
// are signed with a key of the real minisign program.

#include "tests/testing/minisign_signer.hpp"
#include "updates/self_update.hpp"

#include <filesystem>
#include <fstream>

namespace orvane_desktop::updates {

/// Writes the running launcher 1.0.0 at `program` and makes `facility` update it with packages
/// signed by `signer`, reached over `connection`. Restarts are left to the caller.
inline void facility_for(Facility& facility, const orvane::testing::MinisignSigner& signer,
                         const std::filesystem::path& program,
                         orvane_core::net::Connection connection) {
    std::ofstream(program, std::ios::binary) << "the running launcher 1.0.0";
    facility.config = updater::Config{signer.public_key(), false};
    facility.executable = program;
    facility.connection = std::move(connection);
}

} // namespace orvane_desktop::updates
