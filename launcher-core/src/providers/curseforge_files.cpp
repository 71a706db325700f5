// CurseForge files: listed as versions, fetched by id, with changelogs and download counts.

#include "net/addresses.hpp"
#include "providers/curseforge.hpp"
#include "support/error.hpp"
#include "support/url.hpp"

#include <algorithm>
#include <set>

namespace orvane_core::curseforge {

using orvane::Error;
namespace http = orvane::http;
namespace json = orvane::json;
using namespace std::chrono_literals;

namespace {

// Serves as both the requested page size and the step between pages in project_versions. The two
// must agree, or the listing would skip or repeat files. The last index follows from it: page 200
// starts at 199 * 50 = 9950.
constexpr std::uint64_t files_per_page = 50;
/// The index of the last page a listing asks for: at most 200 pages, 10,000 files.
constexpr std::uint64_t last_page_index = 9950;
// Longer id lists are split into requests of this size: 120 ids go out as 50, 50 and 20.
constexpr std::size_t files_per_request = 50;
constexpr auto statistics_time_limit = 8s;

bool lists(const std::vector<std::string>& values, const std::string& wanted) {
    return std::ranges::find(values, wanted) != values.end();
}

/// Whether a listed file can be offered at all; others are left out without a word.
bool offered(const File& file) {
    // The SHA-1 test matters beyond filtering: File::version throws for a file without that hash,
    // and a single such file would then fail the whole listing.
    return file.is_available && !file.is_server_pack &&
           std::ranges::any_of(file.hashes, [](const Hash& hash) { return hash.algo == 1; });
}

} // namespace

// Gathers the pages, converting offered files as they arrive, then filters the result again and
// sorts it newest first. File::version validates what it converts, so an offered file with a
// malformed name or checksum makes the whole call throw.
std::vector<modrinth::Version> CurseForge::project_versions(const std::string& project,
                                                            const std::string& game_version,
                                                            const std::string& loader) const {
    // The project id and the loader are converted before the first request, so an unsupported
    // loader throws without any network traffic.
    const auto id = numeric(project);
    // 0: no loader filter
    const std::uint64_t loader_type = loader.empty() ? 0 : mod_loader_type(loader);
    std::vector<modrinth::Version> versions;
    for (std::uint64_t index = 0;; index += files_per_page) {
        Query pairs{{"index", std::to_string(index)}, {"pageSize", std::to_string(files_per_page)}};
        if (!game_version.empty()) pairs.emplace_back("gameVersion", game_version);
        if (loader_type != 0) pairs.emplace_back("modLoaderType", std::to_string(loader_type));
        const auto page =
            fetch_record<Page<File>>(request("mods/" + std::to_string(id) + "/files", pairs));
        for (const auto& file : page.data) {
            // Checked ahead of offered, so a file from another project fails the listing even if
            // it would have been left out anyway.
            if (file.mod_id != id) throw Error("CurseForge file belongs to another project");
            if (offered(file)) versions.push_back(file.version());
        }
        // Ends on an empty page, when the reported total is reached, or at the last permitted
        // index. With 120 files the pages start at 0, 50 and 100, and the third stops the loop
        // because 100 + 20 >= 120. Our own index is tested beside the server's, so the loop ends
        // even if the reported position never advances.
        const auto& at = page.pagination;
        if (page.data.empty() || at.index + page.data.size() >= at.total_count ||
            at.index >= last_page_index || index >= last_page_index)
            break;
    }
    // Applies the filters again to the converted records, whatever the server matched. A file that
    // carries no loader tag is therefore dropped as soon as a loader is asked for.
    std::erase_if(versions, [&](const modrinth::Version& version) {
        return (!game_version.empty() && !lists(version.game_versions, game_version)) ||
               (!loader.empty() && !lists(version.loaders, loader));
    });
    // The sort is stable, so versions with equal dates keep the order in which the pages listed
    // them.
    std::ranges::stable_sort(versions, std::ranges::greater{}, &modrinth::Version::date_published);
    return versions;
}

// Returns whatever the server sends, in its order and without checking for gaps or extras; files
// and file each add their own check. An empty id list makes no request and gives an empty result.
std::vector<File> CurseForge::fetch_files(const std::vector<std::uint64_t>& ids) const {
    std::vector<File> files;
    for (std::size_t start = 0; start < ids.size(); start += files_per_request) {
        const auto end = std::min(ids.size(), start + files_per_request);
        json::Array chunk;
        for (auto i = start; i < end; ++i) chunk.push_back(ids[i]);
        auto answer = fetch_record<Envelope<std::vector<File>>>(
            request("mods/files", {}, json::Value(json::Object{{"fileIds", chunk}})));
        std::ranges::move(answer.data, std::back_inserter(files));
    }
    return files;
}

// The strict form of fetch_files: a missing file fails the whole call instead of giving a shorter
// list. The order is still the server's, so callers must match files by id and not by position.
std::vector<File> CurseForge::files(const std::vector<std::uint64_t>& ids) const {
    auto files = fetch_files(ids);
    // A multiset keeps repeats visible. For ids 1 and 2, an answer of 1, 1 has the right size, but
    // 1 is counted twice and 2 not at all, so it is refused.
    std::multiset<std::uint64_t> returned;
    for (const auto& file : files) returned.insert(file.id);
    const bool exact = files.size() == ids.size() &&
                       std::ranges::all_of(ids, [&](auto id) { return returned.count(id) == 1; });
    if (!exact) throw Error("CurseForge did not return all requested files");
    return files;
}

// Goes through fetch_files, not files, and picks the record by id, so surplus records in the
// answer do no harm. The result has not been validated; version does that when it converts.
File CurseForge::file(const std::string& id) const {
    const auto number = numeric(id);
    auto files = fetch_files({number});
    const auto found = std::ranges::find(files, number, &File::id);
    if (found == files.end()) throw Error("CurseForge file is missing");
    // The element belongs to a local vector and is not itself a local variable, so without the
    // move it would be copied.
    return std::move(*found);
}

std::string CurseForge::version_changelog(const std::string& project,
                                          const std::string& file) const {
    // Both ids pass through numeric and back to text, so the path is built from numbers and not
    // from the caller's strings.
    const auto path = "mods/" + std::to_string(numeric(project)) + "/files/" +
                      std::to_string(numeric(file)) + "/changelog";
    return fetch_record<Envelope<std::string>>(request(path)).data;
}

// Returns one page of statistics for the given page index; a caller that wants more has to ask
// page by page.
std::vector<PublicFileStats> CurseForge::version_downloads(const std::string& project,
                                                           std::uint32_t page) const {
    const auto id = numeric(project);
    // The website's own statistics: not the API, so no key and none of its status sentences.
    http::Request get;
    get.url = "https://" + net::addresses().curseforge_website_host + "/api/v1/mods/" +
              std::to_string(id) + "/files?" +
              orvane::form_encode({{"pageIndex", std::to_string(page)},
                                   {"pageSize", std::to_string(files_per_page)},
                                   {"sort", "dateCreated"},
                                   {"sortDescending", "true"}});
    get.time_limit = statistics_time_limit;
    const auto answer = network_.client().send(get);
    http::check_status(answer);
    auto rows = json::parse<Envelope<std::vector<PublicFileStats>>>(answer.body).data;
    // One row from another project discards the whole page, so the counts returned all belong to
    // the requested project.
    if (std::ranges::any_of(rows, [&](const auto& row) { return row.project_id != id; }))
        throw Error("Unexpected CurseForge project");
    return rows;
}

// The conversion validates the file, so an unusable one throws here instead of yielding a version.
modrinth::Version CurseForge::version(const std::string& id) const {
    return file(id).version();
}

std::vector<modrinth::Version> CurseForge::versions(const std::string& project,
                                                    const std::string& game_version,
                                                    const std::string& loader) const {
    return project_versions(project, game_version, loader);
}

} // namespace orvane_core::curseforge
