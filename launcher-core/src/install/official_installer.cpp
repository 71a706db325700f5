// Forge and NeoForge: their official installer runs once per installer, Java major version and
// set of produced libraries; a receipt in "installers" lets later installs skip the run.

#include "files/atomic_write.hpp"
#include "files/paths.hpp"
#include "install/inheritance.hpp"
#include "install/loader_install.hpp"
#include "install/loaders.hpp"
#include "install/metadata.hpp"
#include "support/archive.hpp"
#include "support/file_io.hpp"
#include "support/text.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>
#include <fmt/format.h>

namespace orvane_core::loaders {

/// One library file a run produced.
struct GeneratedFile {
    // Checked again by the path helpers each time it is joined to a folder, because a receipt is
    // read back from disk.
    std::string path; // relative to "libraries"
    std::string sha256;
};
BOOST_DESCRIBE_STRUCT(GeneratedFile, (), (path, sha256))

/// What a complete run was made with and what it left behind.
struct InstallerReceipt {
    std::vector<GeneratedFile> generated; // ascending by path
    // The trimmed checksum text published beside the installer jar. A new text under the same
    // version makes the receipt stale.
    std::string installer_sha1;
    std::uint32_t java_major = 0;
};
BOOST_DESCRIBE_STRUCT(InstallerReceipt, (), (generated, installer_sha1, java_major))

namespace {

namespace fs = std::filesystem;
namespace json = orvane::json;
using orvane::Error;

// A profile file with no profiles in it. The installer expects launcher_profiles.json in its
// target folder before it accepts that folder as a game directory.
constexpr std::string_view launcher_profiles_stub = R"({"profiles":{}})";
constexpr std::string_view legacy_game = "1.8.9";

/// The names and files of one loader version's installer.
struct Installer {
    std::string kind;
    std::string version;
    std::string display;
    std::string url;
    std::string checksum;
    fs::path file;
    fs::path log;
    fs::path receipt;
};

// Derives every name from kind, version and game and fetches the checksum text, but leaves the jar
// itself to the caller.
Installer locate(const net::Network& network, std::string_view kind, std::string_view version,
                 const std::string& game, const fs::path& game_root) {
    const auto source = installer_source(game, kind);
    const auto file_name = fmt::format("{}-{}-installer.jar", source.artifact, version);
    // Forge keeps the bare version and other kinds get a prefix, so equal version texts don't
    // share a log or receipt: forge 1.2 gives "1.2.complete.json", neoforge 1.2 gives
    // "neoforge-1.2.complete.json".
    const auto receipt_name =
        kind == "forge" ? std::string(version) : fmt::format("neoforge-{}", version);
    Installer installer{.kind = std::string(kind),
                        .version = std::string(version),
                        .display = kind == "neoforge" ? "NeoForge" : "Forge",
                        .url = fmt::format("{}/{}/{}", source.repository, version, file_name)};
    installer.checksum =
        std::string(orvane::trim(network.metadata_text(game_root, installer.url + ".sha1", false)));
    // A blank checksum text would let the installer run unchecked.
    if (installer.checksum.empty()) throw Error("Invalid artifact checksum");
    const auto folder = game_root / "installers";
    installer.file = store::lexical_join(folder, file_name);
    installer.log = store::lexical_join(folder, receipt_name + ".log");
    installer.receipt = store::lexical_join(folder, receipt_name + ".complete.json");
    store::reject_symlinks(installer.file);
    return installer;
}

// An absent, unreadable or malformed receipt gives no value, which the caller treats like a run
// that never completed. A damaged receipt costs one more run instead of blocking the install.
std::optional<InstallerReceipt> read_receipt(const fs::path& file) {
    try {
        return json::parse<InstallerReceipt>(orvane::read_file(file));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Compares only the checksum and Java major of `expected`, whose `generated` list is still empty,
// then checks each file the receipt lists against its recorded SHA-256. A mismatch, missing file,
// symbolic link or exception answers false, so the caller runs the installer again.
bool still_holds(const net::Network& network, const fs::path& game_root,
                 const InstallerReceipt& receipt, const InstallerReceipt& expected) {
    if (receipt.installer_sha1 != expected.installer_sha1 ||
        receipt.java_major != expected.java_major)
        return false;
    try {
        for (const auto& file : receipt.generated) {
            const auto path = store::lexical_join(game_root / "libraries", file.path);
            store::reject_symlinks(path);
            std::error_code code;
            if (!fs::is_regular_file(path, code) || !network.verify_file(path, file.sha256))
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

/// Most bytes read from one installer entry: profiles and the contained loader jar.
constexpr std::size_t entry_limit = 256u << 20;

/// The bytes of the archive entry of exactly that name.
std::string entry(const orvane::archive::ZipReader& archive, std::string_view name) {
    const auto index = archive.find(std::string(name));
    if (!index) throw Error(fmt::format("Mod loader installer has no entry {}", name));
    return archive.read(*index, entry_limit);
}

// The error_code overload keeps a missing or unreadable path from throwing; it counts as no file.
// Links are followed.
bool is_file(const fs::path& path) {
    std::error_code code;
    return fs::is_regular_file(path, code);
}

// Starts the jar with the game root as both target folder and working directory. Nothing is
// returned about the outcome, so the caller has to look for the files that should now exist.
void run(const Installer& installer, const fs::path& game_root, const java::Java& java,
         process::Processes& processes, const orvane::Uuid& instance) {
    const auto profiles = store::safe_join(game_root, "launcher_profiles.json");
    store::atomic_write(profiles, launcher_profiles_stub);
    store::reject_symlinks(installer.log);
    std::error_code code;
    fs::create_directories(installer.log.parent_path(), code);
    if (code) throw orvane::system_error(code);
    // O_NOFOLLOW covers the last path component at the moment of opening, while the check above
    // also covers the ancestors. O_TRUNC leaves only the latest run in the log.
    const auto log =
        orvane::open_file(installer.log, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
    // Both output streams share one descriptor, so their messages land in a single log. `log` owns
    // that descriptor and keeps it open until this function ends.
    orvane::Command command{.program = java.path,
                            .arguments = {"-Djava.net.preferIPv4Stack=true", "-jar",
                                          installer.file.string(), "--installClient",
                                          game_root.string()},
                            .directory = game_root,
                            .environment = orvane::current_environment(),
                            .input = orvane::Stream::null(),
                            .output = orvane::Stream::to(log.get()),
                            .errors = orvane::Stream::to(log.get())};
    try {
        processes.run_installer(instance, std::move(command), installer_limit);
    } catch (const std::exception&) {
        throw Error(fmt::format("Installer log: {}", installer.log.string()),
                    std::current_exception());
    }
}

// Fills `generated` in its own copy of the receipt. The paths come from a std::set, which gives
// the ascending order the receipt promises. One missing file throws, so an incomplete run gets no
// receipt.
InstallerReceipt record_outputs(const fs::path& game_root, const json::Value& install_profile,
                                const json::Value& loader_profile, InstallerReceipt receipt) {
    for (const auto& path : generated_artifacts(game_root, install_profile, loader_profile)) {
        const auto file = store::safe_join(game_root / "libraries", path);
        if (!is_file(file))
            throw Error(fmt::format("Mod loader installer did not produce {}", file.string()));
        // With false the digest goes into a SHA-256 field; legacy() passes true and stores a
        // SHA-1.
        receipt.generated.push_back({path, net::hash_file(file, false)});
    }
    return receipt;
}

// Handles installers that have to be run. It checks the installer's claims first, decides whether
// an earlier run still counts, and starts the jar only if not. Both ways end in the same merge
// with `base`.
json::Value current(const net::Network& network, const Installer& installer,
                    const orvane::archive::ZipReader& archive, const json::Value& install_profile,
                    json::Value base, const std::string& game, const fs::path& game_root,
                    const java::Java& java, process::Processes& processes,
                    const orvane::Uuid& instance) {
    const auto* spec = json::find(install_profile, {"spec"});
    // Accepts a non-negative integer in either of the parser's two integer kinds: 0 and 1 pass,
    // while -1 and "1" are refused.
    if (!spec || !(spec->is_uint64() || (spec->is_int64() && spec->get_int64() >= 0)))
        throw Error("Unsupported mod loader installer format");
    const auto* minecraft = json::find_string(install_profile, {"minecraft"});
    if (!minecraft || minecraft->get_string() != game)
        throw Error("Mod loader installer targets another game");
    const auto* profile_entry = json::find_string(install_profile, {"json"});
    if (!profile_entry) throw Error("Missing mod loader launch profile");
    // entry() matches names exactly and archive names carry no leading slash, so "/version.json"
    // has to become "version.json".
    std::string_view entry_name = profile_entry->get_string();
    while (entry_name.starts_with('/')) entry_name.remove_prefix(1);
    const auto loader_profile = json::parse_value(entry(archive, entry_name));
    const auto* id = json::find_string(loader_profile, {"id"});
    if (!id) throw Error("Missing mod loader profile ID");
    // Has to come before the id is put into the versions path below.
    model::identifier(id->get_string());

    // Used twice: as what a reusable receipt must match, and as the start of the new receipt that
    // record_outputs() completes.
    InstallerReceipt expected{.installer_sha1 = installer.checksum, .java_major = java.major};
    const auto profile_json = store::safe_join(
        game_root, fmt::format("versions/{0}/{0}.json", std::string_view(id->get_string())));
    const auto receipt = read_receipt(installer.receipt);
    // The client profile isn't listed in the receipt, so its presence is tested separately;
    // without it even a matching receipt leads to a new run.
    if (!receipt || !still_holds(network, game_root, *receipt, expected) ||
        !is_file(profile_json)) {
        network.status(fmt::format("Running official {} {} client installer (may take several "
                                   "minutes)",
                                   installer.display, installer.version));
        run(installer, game_root, java, processes, instance);
        if (!is_file(profile_json))
            throw Error("Mod loader installer did not produce its client profile");
        const auto done = record_outputs(game_root, install_profile, loader_profile, expected);
        // Written last, after the outputs were found and hashed. A run that fails earlier leaves
        // no new receipt behind.
        store::atomic_write(installer.receipt, json::write(done));
    }
    // The merge takes the profile read from the archive, not the file the installer wrote, so it
    // is the same whether or not the run was skipped.
    return metadata::inherit(std::move(base), loader_profile);
}

// Installs without starting a process: it copies the one contained jar into the libraries and
// describes it in the embedded profile. No receipt is read or written.
json::Value legacy(const net::Network& network, const Installer& installer,
                   const orvane::archive::ZipReader& archive, const json::Value& install_profile,
                   json::Value base, const std::string& game, const fs::path& game_root) {
    if (installer.kind != "forge" || game != legacy_game)
        throw Error("This legacy Forge installer format is validated only for Minecraft 1.8.9");
    const auto* minecraft = json::find_string(install_profile, {"install", "minecraft"});
    if (!minecraft || minecraft->get_string() != game)
        throw Error("Mod loader installer targets another game");
    // Processors are steps that a running installer carries out, and this path never starts it.
    if (json::find(install_profile, {"processors"})) throw Error("Unexpected legacy processors");
    network.status("Installing Forge 1.8.9 embedded client profile");

    const auto* coordinate = json::find_string(install_profile, {"install", "path"});
    if (!coordinate) throw Error("Missing Forge coordinate");
    const auto relative = metadata::maven_path(coordinate->get_string());
    const auto target = store::safe_join(game_root / "libraries", relative);
    const auto* contained = json::find_string(install_profile, {"install", "filePath"});
    if (!contained) throw Error("Missing contained Forge JAR");
    // The coordinate decides where the jar is stored, not its name in the archive. It can be
    // extracted from the installer again, hence the refetchable mode.
    store::atomic_write(target, entry(archive, contained->get_string()),
                        store::Durability::refetchable);
    const auto sha1 = net::hash_file(target, true);

    // The caller has already found `versionInfo`, which makes this dereference valid. The copy is
    // needed because the parsed document is const.
    auto profile = *json::find(install_profile, {"versionInfo"});
    auto* libraries = profile.is_object() ? profile.get_object().if_contains("libraries") : nullptr;
    if (!libraries || !libraries->is_array()) throw Error("Missing mod loader libraries");
    for (auto& library : libraries->get_array()) {
        const auto* name = json::find_string(library, {"name"});
        // Entries whose name equals the coordinate exactly get a download record with the path and
        // SHA-1 of the jar just stored; the others keep what they declare.
        if (!name || name->get_string() != coordinate->get_string()) continue;
        library.get_object()["downloads"] = json::Object{
            {"artifact", json::Object{{"path", relative}, {"sha1", sha1}, {"url", installer.url}}}};
    }
    return metadata::inherit(std::move(base), profile);
}

} // namespace

// Fetches the installer, then lets its content choose the route: a `versionInfo` in
// install_profile.json leads to legacy(), its absence to current().
json::Value official_installer(const net::Network& network, std::string_view kind,
                               std::string_view version, json::Value base,
                               const fs::path& game_root, const java::Java& java,
                               process::Processes& processes, const orvane::Uuid& instance) {
    const auto* id = json::find_string(base, {"id"});
    if (!id) throw Error("Missing game version");
    // A copy, because `id` points into `base`, which is moved away below.
    const std::string game(id->get_string());
    // The version becomes part of a URL and of file names in locate(), so it is checked first.
    model::identifier(version);
    const auto installer = locate(network, kind, version, game, game_root);
    network.download(installer.url, installer.file, installer.checksum, std::nullopt);

    const orvane::archive::ZipReader archive(installer.file);
    const auto install_profile = json::parse_value(entry(archive, "install_profile.json"));
    if (json::find(install_profile, {"versionInfo"}))
        return legacy(network, installer, archive, install_profile, std::move(base), game,
                      game_root);
    return current(network, installer, archive, install_profile, std::move(base), game, game_root,
                   java, processes, instance);
}

// Collects what a run should leave below "libraries" from two sources: profile libraries without a
// download URL, and bracketed coordinates in the installer's data. The set merges duplicates. Part
// of the answer depends on which files exist, so record_outputs() calls it after the run.
std::set<std::string> generated_artifacts(const fs::path& game_root,
                                          const json::Value& install_profile,
                                          const json::Value& loader_profile) {
    const auto* libraries = json::find(loader_profile, {"libraries"});
    if (!libraries || !libraries->is_array()) throw Error("Missing mod loader libraries");
    std::set<std::string> paths;
    for (const auto& library : libraries->get_array()) {
        const auto* artifact = json::find(library, {"downloads", "artifact"});
        if (!artifact || !artifact->is_object()) continue;
        const auto* url = json::find_string(*artifact, {"url"});
        // A library with a URL can be downloaded the normal way. A missing or empty URL marks one
        // that the installer has to produce.
        if (url && !url->get_string().empty()) continue;
        const auto* path = json::find_string(*artifact, {"path"});
        if (!path) throw Error("Missing generated artifact path");
        paths.emplace(path->get_string());
    }
    const auto* data = json::find(install_profile, {"data"});
    if (!data || !data->is_object()) return paths;
    for (const auto& entry : data->get_object()) {
        const auto* client = json::find_string(entry.value(), {"client"});
        if (!client) continue;
        const std::string_view text = client->get_string();
        // Brackets mark the coordinate of a file: "[a:b:1]" passes "a:b:1" on. Values in another
        // form are skipped. The length test keeps size() - 2 from wrapping around.
        if (text.size() < 2 || !text.starts_with('[') || !text.ends_with(']')) continue;
        auto path = metadata::maven_path(text.substr(1, text.size() - 2));
        // PATCHED is reported even when its file is absent, so that record_outputs() fails on it.
        // Other entries count only if their file exists, so a file the installer didn't keep is no
        // error.
        if (entry.key() != "PATCHED") {
            const auto file = store::lexical_join(game_root / "libraries", path);
            store::reject_symlinks(file);
            if (!is_file(file)) continue;
        }
        paths.insert(std::move(path));
    }
    return paths;
}

} // namespace orvane_core::loaders
