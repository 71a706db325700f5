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
    /// Puts the folder in place of `target`, which is removed first with everything in it.
    /// A failure of either step is the system error; after a failed removal the folder stays
    /// staged, after a failed rename `target` is gone.
    void replace(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
};

} // namespace orvane
