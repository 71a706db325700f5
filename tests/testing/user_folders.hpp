#pragma once

#include <filesystem>

namespace orvane::testing {

/// Points HOME and the XDG folders of this test process at a private folder (made once, kept
/// until the process ends), so that the trash, caches and settings of the person running the
/// tests are never touched. Call it before anything reads those folders.
const std::filesystem::path& private_user_folders();

} // namespace orvane::testing
