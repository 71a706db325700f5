#pragma once

// Finding the Java runtimes of this machine, inspecting them, and remembering inspections.

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "files/verification.hpp"
#include "install/metadata.hpp"
#include "support/guarded.hpp"
#include "support/json.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_core::java {

/// What a runtime reports of itself.
struct Inspection {
    Java java;
    std::string home;
};

/// Executables of the installed runtimes, canonical, in search order, without repeats: the
/// search path's "java", `JAVA_HOME`, then every entry of the system's Java folders.
std::vector<std::filesystem::path> candidates();

/// The canonical path of the file that `path` names; a bare name is looked up in `PATH`.
/// Only existence matters.
std::optional<std::filesystem::path> executable(const std::filesystem::path& path);

/// Starts the runtime once with "-XshowSettings:properties -version" and reads its report.
Inspection inspect_runtime(const std::filesystem::path& path);
/// The `Java` of `inspect_runtime`.
Java inspect(const std::filesystem::path& path);
/// Every candidate that inspects, in candidate order; the others are left out.
std::vector<Java> discover();

/// Reads the report a runtime wrote to its standard error (`inspect_runtime` after the start).
Inspection read_report(std::string_view report, const std::filesystem::path& path);
/// The major version of a "java.version" value: "1.8.0_402" is 8, "21.0.5" is 21.
std::uint32_t major_version(std::string_view version);

/// "linux:x86_64:" and the system's release report; nothing when that cannot be read.
std::optional<std::string> host_identity();

/// One file of a runtime and its fingerprint when the entry was made (none: it could not be
/// read then). Written as a two-element array.
struct CheckedFile {
    std::filesystem::path path;
    std::optional<verification::Fingerprint> fingerprint;
};

/// One remembered inspection.
struct CachedJava {
    Java java;
    std::vector<CheckedFile> files;
};
BOOST_DESCRIBE_STRUCT(CachedJava, (), (java, files))

/// The whole inspection cache file.
struct InspectionReceipt {
    std::uint32_t format = 1;
    std::string host;
    /// Canonical executable path to `CachedJava`; read entry by entry.
    orvane::json::Value entries;
};
BOOST_DESCRIBE_STRUCT(InspectionReceipt, (), (format, host, entries))

/// Remembers inspections in "java-checks-v1.json" of a runtimes folder, so that a runtime is
/// started again only when its own files or the system changed. Safe to share between threads:
/// the load lock is always taken before the entry lock, and inspections never overlap.
class Cache {
public:
    using HostIdentity = std::function<std::optional<std::string>()>;
    explicit Cache(HostIdentity host = host_identity);

    /// The inspection of the runtime `path` names, from the cache unless `recheck` is set or
    /// the runtime's files changed. Fails with "Java executable not found" or the inspection's
    /// error (which also forgets the runtime).
    Java inspect(const std::filesystem::path& path, bool recheck,
                 const std::filesystem::path& runtimes_folder);
    /// Forgets the runtime `path` names. Never fails.
    void invalidate(const std::filesystem::path& path);
    /// Writes the entries to `file` when its bytes would change; without a host identity the
    /// cache lives in memory only.
    void persist(const std::filesystem::path& file, const std::optional<std::string>& host);

private:
    using Entries = std::map<std::filesystem::path, CachedJava>;

    const std::optional<std::string>& host();
    void load(const std::filesystem::path& file, Entries& entries);
    std::optional<Java> remembered(Entries& entries, const std::filesystem::path& executable);
    void remember(Entries& entries, const std::filesystem::path& executable,
                  const Inspection& inspection);

    void persist_quietly(const std::filesystem::path& file, const std::optional<std::string>& host);

    HostIdentity compute_host_;
    std::once_flag host_once_;
    std::atomic<bool> host_computed_{false};
    std::optional<std::string> host_;
    orvane::Guarded<std::optional<std::filesystem::path>> loaded_; // the load lock
    orvane::Guarded<Entries> entries_;                             // the entry lock
};

} // namespace orvane_core::java

namespace orvane::json {

template <>
struct Codec<orvane_core::java::CheckedFile> {
    static orvane_core::java::CheckedFile read(const Value& value);
    static Value write(const orvane_core::java::CheckedFile& file);
};

} // namespace orvane::json
