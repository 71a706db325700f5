/*
 * Finds Java executables, starts them and turns their property report into a typed description.
 * Discovery takes the canonical candidate paths and inspects each one, dropping those that throw.
 * An inspection runs the executable with a time limit, then picks version, architecture, system
 * version and home out of its error stream. A property that is absent or cannot be interpreted
 * makes the inspection fail.
 */
#include "install/java.hpp"

#include "platform/system.hpp"
#include "session/process.hpp"
#include "support/subprocess.hpp"
#include "support/text.hpp"

#include <cstdlib>
#include <limits>

namespace fs = std::filesystem;
using orvane::Error;

namespace orvane_core::java {

namespace {

/// A runtime that has not reported itself by then is stuck and counts as failing.
constexpr std::chrono::seconds inspection_limit{30};

// Resolving needs the file to exist, so a missing path gives nothing here instead of an exception;
// symbolic links are followed to the real file.
std::optional<fs::path> canonical_path(const fs::path& path) {
    std::error_code code;
    auto result = fs::canonical(path, code);
    if (code) return std::nullopt;
    return result;
}

// Tries the folders from left to right and returns the first hit. An empty piece, as in "/a::/b",
// leaves the bare name, which resolves against the current directory.
std::optional<fs::path> search_path(const fs::path& name) {
    const char* variable = std::getenv("PATH");
    if (!variable) return std::nullopt;
    std::string_view folders = variable;
    while (true) {
        const auto end = folders.find(':');
        if (auto found = canonical_path(fs::path(folders.substr(0, end)) / name)) return found;
        if (end == std::string_view::npos) return std::nullopt;
        folders.remove_prefix(end + 1);
    }
}

/// Entries of a folder in listing order; a folder or entry that cannot be read gives nothing.
std::vector<fs::path> listing(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code code;
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
        entries.push_back(it->path());
    return entries;
}

/// The value of the first trimmed line that begins with "{name} = ".
std::string property(std::string_view report, std::string_view name) {
    // The separator is part of the prefix, so asking for "java.version" does not match a
    // "java.version.date = ..." line.
    const auto prefix = std::string(name) + " = ";
    while (!report.empty()) {
        const auto end = report.find('\n');
        auto line = report.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = orvane::trim(line);
        if (line.starts_with(prefix)) return std::string(line.substr(prefix.size()));
        if (end == std::string_view::npos) break;
        report.remove_prefix(end + 1);
    }
    throw Error("Java did not report " + std::string(name));
}

// Folds the different spellings of one architecture into a single name, because callers compare
// the result as plain text.
std::string architecture(std::string_view reported) {
    if (reported == "x86" || reported == "i386") return "x86";
    if (reported == "amd64" || reported == "x86_64") return "x86_64";
    if (reported == "arm64" || reported == "aarch64") return "aarch64";
    throw Error("Unsupported Java architecture");
}

} // namespace

// A bare name such as "java" has one component and goes to the PATH search; "./java" has two and
// is resolved as a path.
std::optional<fs::path> executable(const fs::path& path) {
    const auto count = std::distance(path.begin(), path.end());
    if (count > 1 || path.is_absolute()) return canonical_path(path);
    return search_path(path);
}

std::vector<fs::path> candidates() {
    std::vector<fs::path> paths{"java"};
    if (const char* home = std::getenv("JAVA_HOME")) paths.push_back(fs::path(home) / "bin/java");
    for (const auto& [folder, inside] : orvane::platform::java_folders()) {
        for (const auto& entry : listing(folder)) paths.push_back(entry / inside);
    }
    std::vector<fs::path> found;
    for (const auto& path : paths) {
        const auto resolved = executable(path);
        // Comparing canonical paths makes several links to one runtime collapse into a single
        // entry, placed where it was first met.
        if (resolved && std::ranges::find(found, *resolved) == found.end())
            found.push_back(*resolved);
    }
    return found;
}

// Splits at '.', '-' and '+'. In "1.8.0_402" the first piece is "1", so the second, "8", is the
// major version; "21-ea" gives 21 directly. A lone "1" has no second piece and fails as empty.
std::uint32_t major_version(std::string_view version) {
    const auto piece = [&](std::size_t index) {
        std::string_view rest = version;
        for (std::size_t i = 0;; ++i) {
            const auto end = rest.find_first_of(".-+");
            if (i == index) return rest.substr(0, end);
            if (end == std::string_view::npos) return std::string_view{};
            rest.remove_prefix(end + 1);
        }
    };
    auto number = piece(0);
    if (number == "1") number = piece(1);
    if (number.empty()) throw Error("cannot parse integer from empty string");
    std::uint64_t value = 0;
    // All characters are checked before any arithmetic, so a long text with a stray letter is
    // reported as an invalid digit and not as too large.
    for (const char c : number) {
        if (c < '0' || c > '9') throw Error("invalid digit found in string");
    }
    for (const char c : number) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit stops the loop while the 64-bit value is still far from
        // overflowing.
        if (value > std::numeric_limits<std::uint32_t>::max())
            throw Error("number too large to fit in target type");
    }
    return static_cast<std::uint32_t>(value);
}

Inspection read_report(std::string_view report, const fs::path& path) {
    const auto version = property(report, "java.version");
    const auto arch = property(report, "os.arch");
    const auto os_version = property(report, "os.version");
    auto home = property(report, "java.home");
    // Starts from the host's platform, then takes architecture and system version from the runtime
    // itself, since its architecture can differ from the host's.
    auto platform = metadata::Platform::host();
    const auto major = major_version(version);
    platform.arch = architecture(arch);
    platform.version = os_version;
    // A relative path depends on the current directory, so the executable is then derived from the
    // reported home instead.
    auto executable = path.is_absolute() ? path : fs::path(home) / "bin" / "java";
    return {Java{std::move(executable), major, std::move(platform)}, std::move(home)};
}

Inspection inspect_runtime(const fs::path& path) {
    const auto finished = orvane::with_context("Cannot run Java", [&] {
        return orvane::run(
            {.program = path,
             .arguments = {"-XshowSettings:properties", "-version"},
             .environment = process::java_environment(orvane::current_environment())},
            {.timeout = inspection_limit});
    });
    if (!finished.status.success()) throw Error("Java executable failed");
    // The settings and version text arrive on the error stream, so standard output is not read.
    return read_report(orvane::utf8_lossy(finished.errors), path);
}

Java inspect(const fs::path& path) {
    return inspect_runtime(path).java;
}

std::vector<Java> discover() {
    std::vector<Java> found;
    for (const auto& path : candidates()) {
        try {
            found.push_back(inspect(path));
        } catch (const Error&) {
            // a runtime that cannot report itself is not offered
        }
    }
    return found;
}

// The architecture part is fixed text; only the system name and release report vary. The cache
// compares the whole string to tell whether stored inspections still apply.
std::optional<std::string> host_identity() {
    const auto report = orvane::platform::release_report();
    if (!report) return std::nullopt;
    return std::string(orvane::platform::game_os_name()) + ":x86_64:" + *report;
}

} // namespace orvane_core::java
