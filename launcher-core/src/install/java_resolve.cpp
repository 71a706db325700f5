/*
 * Chooses the Java executable for a required major version. An explicit choice is final; otherwise
 * the launcher's managed runtime, then installed ones, then a fresh download are tried in that
 * order. Inspections of existing runtimes go through the shared cache. A download is unpacked in a
 * staging folder, moved into place, inspected and finally recorded in "runtime.json", the file by
 * which later calls recognise it.
 */
#include "install/java_resolve.hpp"

#include "net/addresses.hpp"
#include "platform/system.hpp"
#include "support/archive.hpp"
#include "support/file_io.hpp"
#include "support/text.hpp"
#include "support/url.hpp"

namespace fs = std::filesystem;
namespace json = orvane::json;
using orvane::Error;

namespace orvane_core::java {

namespace {

/// The launcher's own architecture: the only one whose runtimes start games.
constexpr std::string_view required_arch = "x86_64";

// For major 21 this gives "java-21-x86_64"; both lookup and provisioning use it, so they must
// agree on the name.
std::string folder_name(std::uint32_t major) {
    return "java-" + std::to_string(major) + "-" + std::string(required_arch);
}

// The version is compared first, so a runtime wrong in both respects is reported by its version.
// The match is exact: Java 21 does not satisfy a request for 17.
void check(const Java& java, std::uint32_t major) {
    if (java.major != major) {
        throw Error("Minecraft requires Java " + std::to_string(major) + "; selected Java is " +
                    std::to_string(java.major) + ". Choose Auto or an appropriate executable.");
    }
    if (java.platform.arch != required_arch) {
        throw Error("This profile requires " + std::string(required_arch) + " Java");
    }
}

Java checked(const Java& java, std::uint32_t major) {
    check(java, major);
    return java;
}

/// The managed runtime of `folder`, when it was completed once; its check decides.
std::optional<Java> managed(const fs::path& folder, std::uint32_t major, bool recheck,
                            const fs::path& runtimes_folder, Cache& cache) {
    const auto record = folder / "runtime.json";
    std::error_code code;
    if (!fs::exists(fs::status(record, code)) || code) return std::nullopt;
    // This read stands outside the try block, so a record that exists but cannot be read or parsed
    // is an error and does not lead on to another runtime.
    const auto saved = json::parse<Java>(orvane::read_file(record));
    std::optional<Java> java;
    try {
        java = cache.inspect(saved.path, recheck, runtimes_folder);
    } catch (const Error&) {
        return std::nullopt; // moved or deleted: an installed or new runtime replaces it
    }
    // A runtime that starts but has the wrong version or architecture throws here, instead of
    // falling through to the installed ones.
    return checked(*java, major);
}

// Unlike an explicit choice, a candidate that does not fit is skipped silently, and the first
// fitting one in candidate order wins. Each candidate tried may cost a start if the cache has no
// valid entry.
std::optional<Java> installed(std::uint32_t major, bool recheck, const fs::path& runtimes_folder,
                              Cache& cache) {
    for (const auto& candidate : candidates()) {
        try {
            const auto java = cache.inspect(candidate, recheck, runtimes_folder);
            if (java.major == major && java.platform.arch == required_arch) return java;
        } catch (const Error&) {
            // a runtime that cannot report itself is not a choice
        }
    }
    return std::nullopt;
}

/// The archive of the latest release, as the API's first asset describes it.
struct Package {
    std::string link;
    std::string name;
    std::string checksum;
    std::optional<std::uint64_t> size;
};

// Accepts null and returns null for anything that is not an object, so lookups can be chained and
// only the last result needs a check.
const json::Value* member(const json::Value* value, std::string_view key) {
    if (!value || !value->is_object()) return nullptr;
    return value->get_object().if_contains(key);
}

std::string text_member(const json::Value* package, std::string_view key,
                        std::string_view missing) {
    const auto* value = member(package, key);
    if (!value || !value->is_string()) throw Error(std::string(missing));
    return std::string(value->get_string());
}

Package read_package(const json::Value& assets) {
    if (!assets.is_array() || assets.get_array().empty())
        throw Error("No compatible Temurin runtime available; select Java explicitly");
    // Only the first asset is considered. If "binary" or "package" is missing, the null passes
    // through and the first text_member call reports the missing download.
    const auto* package = member(member(&assets.get_array()[0], "binary"), "package");
    Package result{text_member(package, "link", "Missing Java download"),
                   text_member(package, "name", "Missing Java filename"),
                   text_member(package, "checksum", "Missing runtime checksum"), std::nullopt};
    // A blank checksum would let the archive through unchecked.
    if (orvane::trim(result.checksum).empty()) throw Error("Missing runtime checksum");
    // The size is optional. Both integer kinds are handled because a parsed number may be stored
    // as either; a negative or non-integer value leaves the size unset.
    if (const auto* size = member(package, "size")) {
        if (size->is_uint64()) result.size = size->get_uint64();
        if (size->is_int64() && size->get_int64() >= 0)
            result.size = static_cast<std::uint64_t>(size->get_int64());
    }
    return result;
}

// The format is decided by the file name alone: everything that does not end in ".zip" is read as
// a gzipped tar archive.
void unpack(const fs::path& archive, std::string_view name, const fs::path& folder) {
    if (name.ends_with(".zip")) {
        extract_zip(archive, folder, {});
    } else {
        orvane::archive::extract_tar_gz(archive, folder, unpack_limits);
    }
}

/// The first regular file "java" in a folder "bin", depth first in listing order.
fs::path find_executable(const fs::path& folder) {
    std::error_code code;
    fs::recursive_directory_iterator it(folder, code), end;
    for (; !code && it != end; it.increment(code)) {
        const auto& path = it->path();
        // The entry's own status is used, so a symbolic link named "java" is passed over in favour
        // of a real file.
        if (path.filename() == "java" && path.parent_path().filename() == "bin" &&
            it->symlink_status(code).type() == fs::file_type::regular)
            return fs::relative(path, folder);
    }
    // The loop also stops on a listing error, which must be told apart from a complete search that
    // found nothing.
    if (code) throw orvane::system_error(code);
    throw Error("Java archive has no executable");
}

void check_fs(std::error_code code) {
    if (code) throw orvane::system_error(code);
}

/// The API's answer for the latest release of `major`, keys in the order the API documents.
json::Value latest_release(std::uint32_t major, const net::Network& network) {
    const auto query =
        orvane::form_encode({{"architecture", "x64"},
                             {"image_type", "jre"},
                             {"os", std::string(orvane::platform::adoptium_os_name())},
                             {"vendor", "eclipse"}});
    return network.json<json::Value>(net::addresses().adoptium_api + "/v3/assets/latest/" +
                                     std::to_string(major) + "/hotspot?" + query);
}

Java provision(std::uint32_t major, const fs::path& runtimes_folder, const net::Network& network) {
    network.status("Provisioning Temurin Java " + std::to_string(major) + " (" +
                   std::string(required_arch) + ")");
    const auto assets = latest_release(major, network);
    const auto package = read_package(assets);
    // The file name comes from the API's answer, so it is joined through safe_join and not
    // appended directly.
    const auto archive = store::safe_join(runtimes_folder / "downloads", package.name);
    network.download(package.link, archive, package.checksum, package.size);

    std::error_code code;
    fs::create_directories(runtimes_folder, code);
    check_fs(code);
    orvane::StagingFolder temporary(runtimes_folder);
    // The result is relative to the staging folder, for example "jdk-21/bin/java", so it still
    // holds after the move. An archive without an executable throws here, before the final folder
    // is replaced.
    const auto inside = unpack_runtime(archive, package.name, temporary.path());
    const auto folder = runtimes_folder / folder_name(major);
    temporary.replace(folder);
    // Inspected at its final place, because the path in the result is what gets recorded. This
    // calls the plain inspection, not the cache.
    const auto java = checked(inspect(folder / inside), major);
    // Written last: if the inspection or check throws, no record is written for this runtime, and
    // a folder without one is ignored by managed.
    store::atomic_write(folder / "runtime.json", json::write(java));
    return java;
}

} // namespace

fs::path unpack_runtime(const fs::path& archive, std::string_view name, const fs::path& folder) {
    unpack(archive, name, folder);
    return find_executable(folder);
}

// A failure with an explicit path is passed to the caller and never replaced by another runtime.
// In the automatic case, provisioning starts only after both searches return nothing.
Java resolve(const std::optional<fs::path>& explicit_java, std::uint32_t major,
             const fs::path& runtimes_folder, const net::Network& network, Cache& cache) {
    // Without a verification object there is nothing to vouch for earlier checks, so the runtime
    // is started again.
    const bool recheck = !network.verification || network.verification->rechecks();
    if (explicit_java)
        return checked(cache.inspect(*explicit_java, recheck, runtimes_folder), major);
    const auto folder = runtimes_folder / folder_name(major);
    if (auto java = managed(folder, major, recheck, runtimes_folder, cache)) return *java;
    if (auto java = installed(major, recheck, runtimes_folder, cache)) return *java;
    return provision(major, runtimes_folder, network);
}

} // namespace orvane_core::java
