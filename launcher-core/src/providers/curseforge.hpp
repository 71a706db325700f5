#pragma once

// The client of the CurseForge API (version 1) and the records it reads. A client is built for
// one operation over a copy of the shared network client, whose connections it reuses; CurseForge
// projects and files reach the rest of the core as the provider-neutral records, with
// identifiers "cf:" followed by the CurseForge number.

#include "net/network.hpp"
#include "providers/modrinth.hpp"
#include "providers/modrinth_records.hpp"
#include "support/http.hpp"
#include "support/url.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane_core::content {
class ContentStore;
}
namespace orvane_core::modrinth {
struct DownloadedMod;
}

namespace orvane_core::curseforge {

/// The game id of Minecraft: every project and file the launcher accepts has it.
inline constexpr std::uint64_t minecraft_game_id = 432;
inline constexpr std::string_view id_prefix = "cf:";

// ---- Records of the API's answers ----

/// A single answer.
template <class T>
struct Envelope {
    T data;
    BOOST_DESCRIBE_CLASS(Envelope, (), (data), (), ())
};

struct Pagination {
    std::uint64_t index = 0; // position of the page's first result
    std::uint64_t total_count = 0;
};
BOOST_DESCRIBE_STRUCT(Pagination, (), (index, total_count))

/// A paged answer.
template <class T>
struct Page {
    std::vector<T> data;
    Pagination pagination;
    BOOST_DESCRIBE_CLASS(Page, (), (data, pagination), (), ())
};

/// A checksum of a file; algorithm 1 is SHA-1, the others are carried but never used.
struct Hash {
    std::string value;
    std::uint8_t algo = 0;
};
BOOST_DESCRIBE_STRUCT(Hash, (), (value, algo))

struct Links {
    std::string website_url;
    std::optional<std::string> source_url;
    std::optional<std::string> wiki_url;
    std::optional<std::string> issues_url;
};
BOOST_DESCRIBE_STRUCT(Links, (), (website_url, source_url, wiki_url, issues_url))

struct Author {
    std::string name;
    std::optional<std::string> url;
    std::optional<std::string> avatar_url;
};
BOOST_DESCRIBE_STRUCT(Author, (), (name, url, avatar_url))

struct Logo {
    std::string url;
};
BOOST_DESCRIBE_STRUCT(Logo, (), (url))

/// A category, or a class when `is_class` is set.
struct Tag {
    std::uint64_t id = 0;
    std::string name;
    std::optional<std::uint64_t> class_id;
    bool is_class = false;
};
BOOST_DESCRIBE_STRUCT(Tag, (), (id, name, class_id, is_class))

/// An entry of a project's latest files, read only for its checksums.
struct DiscoveryFile {
    std::uint64_t mod_id = 0;
    std::vector<Hash> hashes;
    bool is_server_pack = false;
};
BOOST_DESCRIBE_STRUCT(DiscoveryFile, (), (mod_id, hashes, is_server_pack))

struct File;
struct ManualDownload;

/// A CurseForge project.
struct Mod {
    std::uint64_t id = 0;
    std::uint64_t game_id = 0;
    std::optional<std::uint64_t> class_id;
    std::string name;
    std::string summary;
    std::string slug;
    std::vector<DiscoveryFile> latest_files;
    std::vector<Author> authors;
    std::optional<Logo> logo;
    std::vector<Tag> categories;
    double download_count = 0;
    std::string date_modified;
    std::string date_released;
    Links links;

    /// The content folder of the project's class: "mods", "resourcepacks", "shaderpacks" or
    /// "datapacks".
    std::string folder() const;
    /// The record of this project's `file` for a browser download; "Unexpected CurseForge
    /// project" for another project's file and "Invalid CurseForge website URL" unless the
    /// project's page is on the website under "/minecraft/".
    ManualDownload manual_download(const File& file, bool verified) const;
};
BOOST_DESCRIBE_STRUCT(Mod, (),
                      (id, game_id, class_id, name, summary, slug, latest_files, authors, logo,
                       categories, download_count, date_modified, date_released, links))

/// What a project's page shows besides its description; sent to the interface as it is.
struct ProjectMetadata {
    std::uint64_t id = 0;
    std::uint64_t game_id = 0;
    std::vector<modrinth::GalleryImage> screenshots;
    std::vector<Author> authors;
    Links links;
};
BOOST_DESCRIBE_STRUCT(ProjectMetadata, (), (id, game_id, screenshots, authors, links))

struct FileDependency {
    std::uint64_t mod_id = 0;
    std::uint8_t relation_type = 0; // 3 required, 5 incompatible
};
BOOST_DESCRIBE_STRUCT(FileDependency, (), (mod_id, relation_type))

/// A CurseForge file.
struct File {
    std::uint64_t id = 0;
    std::uint64_t mod_id = 0;
    std::uint64_t game_id = 0;
    std::string display_name;
    std::string file_name;
    std::uint64_t file_length = 0;
    std::optional<std::uint64_t> download_count;
    /// None for a file that only a browser may download.
    std::optional<std::string> download_url;
    std::vector<Hash> hashes;
    /// Game versions and loader names ("Forge", "Fabric", "NeoForge"), in the API's order.
    std::vector<std::string> game_versions;
    std::uint8_t release_type = 0; // 1 release, 2 beta, anything else alpha
    std::string file_date;
    std::vector<FileDependency> dependencies;
    bool is_available = false;
    std::uint8_t file_status = 0; // 7 and 8 also count as available
    bool is_server_pack = false;

    /// Fails unless the file is a Minecraft file that is available, with a safe portable name
    /// and a SHA-1 of 40 hexadecimal digits.
    void validate() const;
    /// The value of the first SHA-1 checksum.
    std::string_view sha1() const;
    /// The file as a provider-neutral version, after `validate`.
    modrinth::Version version() const;
};
BOOST_DESCRIBE_STRUCT(File, (),
                      (id, mod_id, game_id, display_name, file_name, file_length, download_count,
                       download_url, hashes, game_versions, release_type, file_date, dependencies,
                       is_available, file_status, is_server_pack))

/// One row of the website's download counts of a project's files.
struct PublicFileStats {
    std::uint64_t id = 0; // the file
    std::uint64_t project_id = 0;
    std::uint64_t total_downloads = 0;
    std::string date_created;
};
BOOST_DESCRIBE_STRUCT(PublicFileStats, (), (id, project_id, total_downloads, date_created))

/// A file that the player must download in a browser, as the interface lists it.
struct ManualDownload {
    std::string id; // "cf:" and the file id
    std::string filename;
    std::string name; // the project's
    std::optional<std::string> icon;
    /// Set by the caller: the file is in the content store already.
    bool verified = false;
    /// The file's download page on the website.
    std::string url;
};
BOOST_DESCRIBE_STRUCT(ManualDownload, (), (id, filename, name, icon, verified, url))

// ---- Mapping onto the provider-neutral records ----

/// A project as a search hit.
modrinth::Project project_hit(const Mod& project);
/// A category for searches of `kind`, named by its decimal number.
modrinth::Category category(const Tag& tag, const std::string& kind);

// ---- The client ----

/// The API key: `ORVANE_CURSEFORGE_API_KEY` when it is set (even blank), else the one the
/// program was built with; none when it is blank. Read anew on every call.
std::optional<std::string> key();
/// Whether CurseForge can be used: exactly when `CurseForge` can be built.
bool configured();

/// A CurseForge project or file id, with or without "cf:": a non-zero unsigned number.
std::uint64_t numeric(std::string_view text);
/// The CurseForge class of a content kind ("mod", "resourcepack", "modpack", "shader",
/// "datapack").
std::uint64_t class_id(std::string_view kind);

/// True for an HTTPS address without user information or port (443 aside) on one of the
/// CurseForge file hosts: the only addresses files are downloaded from.
bool download_host(const orvane::Url& url);

/// The CurseForge mod-loader type of "forge" (1), "fabric" (4) or "neoforge" (6).
std::uint64_t mod_loader_type(std::string_view loader);

class CurseForge : public modrinth::Catalog {
public:
    /// Fails when no API key is configured or the key cannot be sent as a header.
    explicit CurseForge(net::Network network);

    /// Sends an API request with the key and user agent, never following a redirect; no answer
    /// at all is "Cannot reach CurseForge".
    orvane::http::Response response(orvane::http::Request request) const;
    /// Turns a status other than 2xx into its sentence.
    static const orvane::http::Response& check_response(const orvane::http::Response& response);

    // Search and browsing.

    /// One page of projects of `kind`; the hits are the projects of that class only.
    modrinth::Search search(const std::string& query, const std::string& kind, std::uint64_t offset,
                            const modrinth::SearchOptions& options) const;
    std::vector<modrinth::Category> categories(const std::string& kind) const;
    /// The project's logo when it lies on an image host that may be shown.
    std::optional<std::string> project_icon(const std::string& project) const;
    ProjectMetadata project_metadata(const std::string& project) const;
    /// The project's description as CurseForge serves it (HTML).
    std::string project_description(const std::string& project) const;
    /// Every requested project, by id.
    std::map<std::uint64_t, Mod> content_projects(const std::vector<std::uint64_t>& ids) const;

    // Files as versions.

    /// The project's usable files as versions, newest first; an empty game version or loader
    /// ("forge", "fabric", "neoforge") leaves that filter out.
    std::vector<modrinth::Version> project_versions(const std::string& project,
                                                    const std::string& game_version,
                                                    const std::string& loader) const;
    /// Exactly the requested files, in the API's order.
    std::vector<File> files(const std::vector<std::uint64_t>& ids) const;
    File file(const std::string& id) const;
    std::string version_changelog(const std::string& project, const std::string& file) const;
    /// One page (of 50) of the website's download counts of the project's files.
    std::vector<PublicFileStats> version_downloads(const std::string& project,
                                                   std::uint32_t page) const;

    // Downloads.

    /// Streams the file at `url` into `receiver`, following at most four redirects itself and
    /// refusing every hop off the file hosts before it is requested.
    void download(const orvane::Url& url, const orvane::http::Receiver& receiver) const;
    /// Streams the file's download; a file without an address must be downloaded by hand.
    void open_download(const File& file, const orvane::http::Receiver& receiver) const;
    /// The record of a file that must be downloaded in a browser, with its project looked up.
    ManualDownload manual_download(const File& file, bool verified) const;

    // Files in the content store (defined with the store, in content/curseforge_downloads.cpp).

    /// The stored object of the file, downloaded unless an object with its SHA-1 and size is
    /// stored already (so a file without a download address that the player imported is
    /// found). `progress` is the content store's byte callback.
    std::filesystem::path
    fetch_with_progress(const File& file, content::ContentStore& store,
                        const std::filesystem::path& root,
                        const std::function<void(std::uint64_t)>& progress) const;
    /// `fetch_with_progress` without progress.
    std::filesystem::path fetch(const File& file, content::ContentStore& store,
                                const std::filesystem::path& root) const;
    /// Fetches the files of resolved versions ("cf:" and a file id) with six threads, after
    /// checking that each file is still the one resolution saw. Each result's file carries the
    /// object's SHA-512 as "sha512". All files are tried; the first failure to finish is thrown.
    std::vector<modrinth::DownloadedMod>
    download_mods(content::ContentStore& store, const std::filesystem::path& root,
                  std::vector<modrinth::Version> versions) const;
    /// The files that still need a browser download, in order: those without a download
    /// address whose content is not stored yet.
    std::vector<ManualDownload> manual_downloads(const std::vector<File>& files,
                                                 const std::filesystem::path& root) const;
    /// Stores the player's file `path` as the content of the CurseForge file `id`, which it
    /// must match by size and SHA-1.
    void import_download(const std::filesystem::path& root, const std::string& id,
                         const std::filesystem::path& path) const;

    modrinth::Version version(const std::string& id) const override;
    std::vector<modrinth::Version> versions(const std::string& project,
                                            const std::string& game_version,
                                            const std::string& loader) const override;

private:
    using Query = std::vector<std::pair<std::string, std::string>>;

    /// A GET or POST (with a JSON body) to `path` below the API's base.
    orvane::http::Request request(const std::string& path, const Query& query = {},
                                  std::optional<orvane::json::Value> body = {}) const;
    /// Sends the request and reads its answer as a `T`; an answer that is not one fails with
    /// the decoding error, caused by the reader's.
    template <class T>
    T fetch_record(orvane::http::Request request) const {
        const auto answer = response(std::move(request));
        return orvane::with_context("error decoding response body",
                                    [&] { return orvane::json::parse<T>(answer.body); });
    }
    /// The files of the ids as the API returns them, chunk by chunk.
    std::vector<File> fetch_files(const std::vector<std::uint64_t>& ids) const;

    net::Network network_;
    std::string base_;
    std::string key_;
};

} // namespace orvane_core::curseforge

namespace orvane::json {

/// The API's keys are camelCase.
struct CurseForgeRules : CamelCaseRecord {};

template <>
struct Rules<orvane_core::curseforge::Pagination> : CurseForgeRules {};
template <>
struct Rules<orvane_core::curseforge::Hash> : CurseForgeRules {};
template <>
struct Rules<orvane_core::curseforge::Links> : CurseForgeRules {};
template <>
struct Rules<orvane_core::curseforge::Author> : CurseForgeRules {};
template <>
struct Rules<orvane_core::curseforge::Logo> : CurseForgeRules {};
template <>
struct Rules<orvane_core::curseforge::Tag> : CurseForgeRules {
    static constexpr std::array defaulted{"is_class"sv};
};
template <>
struct Rules<orvane_core::curseforge::DiscoveryFile> : CurseForgeRules {
    static constexpr std::array defaulted{"is_server_pack"sv};
};
template <>
struct Rules<orvane_core::curseforge::Mod> : CurseForgeRules {
    static constexpr std::array defaulted{"slug"sv, "latest_files"sv, "date_released"sv};
};
template <>
struct Rules<orvane_core::curseforge::ProjectMetadata> : CurseForgeRules {};
template <>
struct Rules<orvane_core::curseforge::FileDependency> : CurseForgeRules {};
template <>
struct Rules<orvane_core::curseforge::File> : CurseForgeRules {
    static constexpr std::array defaulted{"file_status"sv, "is_server_pack"sv};
};
template <>
struct Rules<orvane_core::curseforge::PublicFileStats> : CurseForgeRules {};
template <>
struct Rules<orvane_core::curseforge::ManualDownload> : RecordRules {};

} // namespace orvane::json
