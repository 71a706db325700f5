#pragma once

// The files of an install that the player must download in a browser. While the rest of the
// install goes on, a worker watches the Downloads folder, recognises each awaited file by its
// name, size and SHA-1 and imports it into the content store; a file that reaches the store any
// other way counts as well.

#include "packs/pack_install.hpp"
#include "providers/curseforge.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvane_core::manual_files {

/// The name without a browser's duplicate suffix: "example (1).jar" gives "example.jar".
std::optional<std::string> original_name(std::string_view name);

/// Candidates that had the right name and size but another SHA-1, by (path, file id), with the
/// modification time at which they were hashed.
using Rejected =
    std::map<std::pair<std::filesystem::path, std::uint64_t>, std::filesystem::file_time_type>;

/// Imports every candidate that matches an awaited file by name, size and SHA-1.
void discover(const std::filesystem::path& root, std::vector<std::filesystem::path> candidates,
              const std::vector<curseforge::File>& awaited, Rejected& rejected);

/// One background listing of a folder at a time, keeping the entries named like an expected
/// file. Dropping it ends the listing thread.
class FolderScan {
public:
    FolderScan(std::filesystem::path folder, std::set<std::string> names);
    ~FolderScan();
    FolderScan(const FolderScan&) = delete;
    FolderScan& operator=(const FolderScan&) = delete;

    /// The listing that finished last, or nothing new; asks for the next one.
    std::vector<std::filesystem::path> collect();

private:
    void run(std::filesystem::path folder, std::set<std::string> names);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = true;
    bool stopped_ = false;
    std::optional<std::vector<std::filesystem::path>> result_;
    std::thread thread_;
};

class Pending {
public:
    struct Entry {
        curseforge::File file;
        curseforge::ManualDownload record;
    };

    /// The files without a download address, by file name, each marked verified when the
    /// store holds it already.
    static Pending prepare(const std::filesystem::path& root,
                           const std::vector<curseforge::File>& files,
                           const std::map<std::uint64_t, curseforge::Mod>& projects);

    /// The file numbers still awaited.
    std::set<std::uint64_t> ids() const;
    std::vector<curseforge::ManualDownload> publish() const;
    const std::vector<Entry>& entries() const { return awaited_; }

    /// Runs `work` while a worker waits for the awaited files, then waits until every one is
    /// stored or the install is paused. After it returns without error every entry is stored.
    void alongside(const std::filesystem::path& root,
                   const std::optional<std::filesystem::path>& downloads,
                   pack_install::Install& install, const std::function<void()>& work) &&;

private:
    std::vector<Entry> awaited_;
};

} // namespace orvane_core::manual_files
