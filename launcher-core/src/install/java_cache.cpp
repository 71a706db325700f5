/*
 * Keeps finished Java inspections in memory and in a JSON file, so that a runtime need not be
 * started for every query. An entry holds the inspection result and fingerprints of the files that
 * identify the runtime, and it is used only while all of them still match. Each inspection first
 * makes sure the host identity is known and the right cache file is loaded, then answers from an
 * entry or starts the runtime. File problems are mostly absorbed: the cost is a new inspection,
 * not a failed one.
 */
#include "install/java.hpp"
#include "platform/system.hpp"
#include "support/file_io.hpp"

namespace fs = std::filesystem;
using orvane::Error;
namespace json = orvane::json;

namespace orvane_core::java {

namespace {

constexpr std::uint32_t receipt_format = 1;
constexpr std::string_view cache_file_name = "java-checks-v1.json";
/// The executable and the two "release" files; an entry needs a virtual-machine library more.
constexpr std::size_t files_before_libraries = 3;

std::optional<std::string> read_text(const fs::path& file) {
    try {
        return orvane::read_file(file);
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<verification::Fingerprint> fingerprint_of(const fs::path& path) {
    try {
        return verification::Fingerprint::read(path);
    } catch (const Error&) {
        return std::nullopt;
    }
}

/// A file still as it was: the same fingerprint, or still unreadable.
bool unchanged(const CheckedFile& file) {
    const auto now = fingerprint_of(file.path);
    // A file that was unreadable before and can be read now counts as changed, and so does the
    // reverse.
    return now ? file.fingerprint == now : !file.fingerprint;
}

// Filters entries from disk. The entry must describe the same executable as its key, list at least
// one library beyond the fixed three files, and hold a real fingerprint of the executable;
// otherwise a match would prove too little.
bool acceptable(const fs::path& key, const CachedJava& entry) {
    if (entry.java.path != key || entry.files.size() <= files_before_libraries) return false;
    return std::ranges::any_of(entry.files, [&](const CheckedFile& file) {
        return file.path == key && file.fingerprint.has_value();
    });
}

/// The places below a runtime's home where its virtual-machine library may lie.
std::vector<fs::path> library_candidates(const fs::path& home, const std::string& arch) {
    // Older layouts name the folder differently from the normalised architecture: "x86_64" is
    // looked up as "lib/amd64/server", while "aarch64" stays as it is.
    const std::string folder_arch = arch == "x86" ? "i386" : arch == "x86_64" ? "amd64" : arch;
    const std::vector<fs::path> folders{"lib/server",
                                        "lib/client",
                                        "bin/server",
                                        "bin/client",
                                        fs::path("lib") / folder_arch / "server",
                                        fs::path("lib") / folder_arch / "client"};
    std::vector<fs::path> found;
    // The second root covers a development kit that keeps its runtime in a "jre" subfolder.
    for (const auto& root : {home, home / "jre"}) {
        for (const auto& folder : folders) {
            auto library = root / folder / orvane::platform::jvm_library_name();
            std::error_code code;
            if (fs::is_regular_file(library, code)) found.push_back(std::move(library));
        }
    }
    return found;
}

} // namespace

Cache::Cache(HostIdentity host) : compute_host_(std::move(host)) {}

const std::optional<std::string>& Cache::host() {
    // Computed once for all threads. If the computation throws, the once flag stays unset and the
    // next call tries again.
    std::call_once(host_once_, [&] {
        host_ = compute_host_();
        // Set only after host_ is filled, so a thread that sees true, as in invalidate, may read
        // host_ without going through call_once.
        host_computed_.store(true);
    });
    return host_;
}

// Expects host() to have run already and the caller to hold both locks. A missing file, another
// format or another host leaves the entries empty.
void Cache::load(const fs::path& file, Entries& entries) {
    entries.clear();
    if (!host_) return;
    try {
        store::reject_symlinks(file);
        const auto text = read_text(file);
        if (!text) return;
        const auto receipt = json::parse<InspectionReceipt>(*text);
        if (receipt.format != receipt_format || receipt.host != *host_ ||
            !receipt.entries.is_object())
            return;
        for (const auto& [key, value] : receipt.entries.get_object()) {
            try {
                auto entry = json::from_value<CachedJava>(value);
                const auto path = fs::path(std::string(key));
                if (acceptable(path, entry)) entries.insert_or_assign(path, std::move(entry));
            } catch (const Error&) {
                // an entry that does not read is dropped like one that does not qualify
            }
        }
    } catch (const Error&) {
        entries.clear(); // an unusable file means an empty cache
    }
}

// One changed file is enough to reject the entry; it is not erased here, since inspect does that
// before starting the runtime again.
std::optional<Java> Cache::remembered(Entries& entries, const fs::path& executable) {
    const auto found = entries.find(executable);
    if (found == entries.end() || !std::ranges::all_of(found->second.files, unchanged))
        return std::nullopt;
    return found->second.java;
}

void Cache::remember(Entries& entries, const fs::path& executable, const Inspection& inspection) {
    const fs::path home(inspection.home);
    // The "release" file is listed both in the home and one level above, as the home may be a
    // "jre" folder inside a kit. A missing one is still recorded, so its later appearance
    // invalidates the entry.
    std::vector<fs::path> paths{executable, home / "release", home / "../release"};
    for (auto& library : library_candidates(home, inspection.java.platform.arch))
        paths.push_back(std::move(library));
    // A runtime whose home starts another executable would be checked by the wrong files.
    if (paths.size() <= files_before_libraries || java::executable(home / "bin/java") != executable)
        return;
    CachedJava entry{inspection.java, {}};
    for (auto& path : paths) {
        // The fingerprint must be read before the path is moved into the entry.
        auto fingerprint = fingerprint_of(path);
        entry.files.push_back({std::move(path), std::move(fingerprint)});
    }
    entries.insert_or_assign(executable, std::move(entry));
}

Java Cache::inspect(const fs::path& path, bool recheck, const fs::path& runtimes_folder) {
    host();
    const auto file = runtimes_folder / cache_file_name;
    // Held until the function returns, which keeps inspections from overlapping and the loaded
    // file from being swapped midway.
    auto loaded = loaded_.lock();
    // Asking with a different runtimes folder discards the entries in memory and loads that
    // folder's file.
    if (*loaded != file) {
        load(file, *entries_.lock());
        *loaded = file;
    }
    const auto found = executable(path);
    if (!found) throw Error("Java executable not found");

    std::optional<Inspection> inspection;
    std::exception_ptr failure;
    {
        auto entries = entries_.lock();
        if (!recheck) {
            if (auto java = remembered(*entries, *found)) return *java;
        }
        // Dropped before the start, so a failing runtime, or one that remember declines to store,
        // leaves no old entry behind.
        entries->erase(*found);
        try {
            inspection = inspect_runtime(*found);
            remember(*entries, *found, *inspection);
        } catch (...) {
            failure = std::current_exception(); // the runtime stays forgotten, on disk too
        }
    }
    // The entry lock is released by now, because persist takes it again. Writing comes before the
    // rethrow so that the file forgets a failed runtime as well.
    persist_quietly(file, host_);
    if (failure) std::rethrow_exception(failure);
    return inspection->java;
}

void Cache::invalidate(const fs::path& path) {
    auto loaded = loaded_.lock();
    // A deleted executable no longer resolves; the path as given is then the key, which matches if
    // it was already canonical.
    const auto key = executable(path).value_or(path);
    entries_.lock()->erase(key);
    if (!*loaded) return;
    // The host identity is not computed here: without one, nothing is written.
    persist_quietly(**loaded, host_computed_.load() ? host_ : std::nullopt);
}

void Cache::persist_quietly(const fs::path& file, const std::optional<std::string>& host) {
    try {
        persist(file, host);
    } catch (const Error&) {
        // the cache only saves work: an inspection or invalidation stands without the file
    }
}

void Cache::persist(const fs::path& file, const std::optional<std::string>& host) {
    if (!host) return;
    store::reject_symlinks(file);
    // The text is built under the entry lock, but the file is read and written after its release.
    const auto document = entries_.with([&](const Entries& entries) {
        json::Object listed;
        for (const auto& [key, entry] : entries)
            listed.emplace(key.string(), json::to_value(entry));
        return json::write(InspectionReceipt{receipt_format, *host, std::move(listed)});
    });
    // A file that cannot be read compares unequal to the document, so it is written anew.
    if (read_text(file) == document) return;
    store::atomic_write(file, document);
}

} // namespace orvane_core::java

namespace orvane::json {

using orvane_core::java::CheckedFile;

// The order is path, then fingerprint, matching write; a null second element stands for a file
// that could not be read.
CheckedFile Codec<CheckedFile>::read(const Value& value) {
    const auto pair = json::read<std::vector<Value>>(value);
    if (pair.size() != 2)
        throw Invalid("invalid length " + std::to_string(pair.size()) + ", expected a pair");
    return {json::read<std::filesystem::path>(pair[0]),
            json::read<std::optional<orvane_core::verification::Fingerprint>>(pair[1])};
}

Value Codec<CheckedFile>::write(const CheckedFile& file) {
    return Array{json::to_value(file.path), json::to_value(file.fingerprint)};
}

} // namespace orvane::json
