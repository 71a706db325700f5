#pragma once

#include <filesystem>
#include <string>

namespace orvane {

/// The whole content of a file; fails with the system error.
std::string read_file(const std::filesystem::path& file);

/// A new folder ".tmp" and six random letters or digits inside `parent`, removed with
/// everything in it when this goes out of scope, unless released (renamed into place).
class StagingFolder {
public:
    explicit StagingFolder(const std::filesystem::path& parent);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// Keeps the folder (or what was renamed from it) after this goes out of scope.
    void release() { path_.clear(); }

private:
    std::filesystem::path path_;
};

} // namespace orvane
