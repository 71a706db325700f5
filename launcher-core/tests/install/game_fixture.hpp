#pragma once

// A data directory, the game's services on the stand-in server, a network client reaching them
// and an instance to install: what every test of the install pipeline starts from.

#include "files/verification.hpp"
#include "install/java.hpp"
#include "install/native_cache.hpp"
#include "install/pipeline.hpp"
#include "launcher-core/tests/install/fake_java.hpp"
#include "model/instance.hpp"
#include "net/addresses.hpp"
#include "net/network.hpp"
#include "session/process.hpp"
#include "support/digest.hpp"
#include "support/time.hpp"
#include "tests/standins/game_services.hpp"
#include "tests/standins/standin.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/temp_dir.hpp"
#include "tests/testing/user_folders.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>

namespace orvane_core::testing {

namespace json = orvane::json;
namespace standins = orvane::standins;
using orvane::testing::read_file;
using orvane::testing::write_file;

/// Bytes of a zip archive holding one native library.
inline std::string native_zip(const fs::path& scratch, const std::string& name) {
    // The manifest entry gives the archive something besides the library, which the META-INF/
    // exclusion in version_profile can leave out.
    const auto file = scratch / (name + ".zip");
    orvane::testing::write_zip(file, {orvane::testing::file_entry("META-INF/MANIFEST.MF", "x"),
                                      orvane::testing::file_entry(name, "elf " + name)});
    return read_file(file);
}

// Declaration order matters: services must exist before network asks it for its certificate and
// proxy, and the mutex and lists must outlive network, whose callbacks write to them.
struct GameInstall : ::testing::Test {
    orvane::testing::TempDir dir;
    fs::path data = dir / "data";
    fs::path root = data / "cache";
    // Lies in the private home and not below dir, so it does not disappear together with dir.
    fs::path official = orvane::testing::private_user_folders() / ".minecraft";
    standins::StandIn services;
    // Guards statuses and details, so the callbacks may arrive from several threads. A test should
    // read the lists once the work has ended.
    std::mutex sink_mutex;
    std::vector<std::string> statuses;
    std::vector<net::ProgressDetail> details;
    net::Network network{[this](const std::string& line) { record(line); },
                         net::Connection{services.authority_pem(), services.proxy()}};
    std::shared_ptr<verification::Cache> receipts = std::make_shared<verification::Cache>();
    // processes keeps a pointer to this clock, so it is declared first and destroyed last.
    orvane::ManualClock clock; // only installers time out; a test moves it
    std::shared_ptr<process::Processes> processes =
        process::Processes::open(data, {.clock = &clock, .journal_folder = {}});
    // The callback returns a fixed text, so nothing in it varies with the machine running the
    // tests.
    java::Cache java_checks{[] { return std::optional<std::string>("linux:x86_64:test"); }};
    model::Instance instance{"Test", data / "games/test"};
    fs::path java_home = dir / "jdk";

    GameInstall() {
        // Set on the original, so the copies made by launching report to the same lists.
        network.progress = [this](const net::ProgressDetail& detail) {
            std::lock_guard lock(sink_mutex);
            details.push_back(detail);
        };
        // An earlier test may have left files here, and each test has to start without them.
        fs::remove_all(official);
        instance.game_version = "1.20.1";
        instance.memory_min_mb = 512;
        instance.memory_max_mb = 2048;
        // Marks the directory as belonging to this instance by storing its id.
        write_file(instance.directory / ".orvane-instance", orvane::to_string(instance.id));
    }

    void record(const std::string& line) {
        std::lock_guard lock(sink_mutex);
        statuses.push_back(line);
    }

    /// A stand-in runtime reporting Java `major`, chosen for that major version.
    fs::path use_java(std::uint32_t major) {
        // use_java(17) reports 17.0.2. All calls share java_home, so a second call with another
        // major rewrites the same script, and the earlier override then leads to a runtime
        // reporting the newer version.
        const auto java = make_fake_java(java_home, {.version = std::to_string(major) + ".0.2"});
        instance.java_overrides[major] = java;
        return java;
    }

    /// Serves `body` at `url` and returns the artifact object that names it.
    json::Object artifact(const std::string& url, const std::string& body,
                          std::optional<std::string> path = std::nullopt) {
        standins::serve(services, url, standins::Reply::bytes(body));
        // Digest and size come from the served body, so the download passes its checks. To test a
        // mismatch, change the returned object or serve other bytes at the URL.
        json::Object object{{"sha1", standins::sha1_of(body)}, {"size", body.size()}, {"url", url}};
        // Without a path the key is absent, not null; client jars and asset indexes are described
        // that way.
        if (path) object["path"] = *path;
        return object;
    }

    /// A library in the artifact form, served from the library repository.
    json::Object library(const std::string& path, const std::string& body) {
        // The name comes from the file's stem: com/example/lib/1.0/lib-1.0.jar becomes
        // stand.in:lib-1.0:1. It therefore does not follow the directory, and only the artifact's
        // path says where the file belongs.
        return {{"name", "stand.in:" + fs::path(path).stem().string() + ":1"},
                {"downloads",
                 json::Object{{"artifact",
                               artifact(net::addresses().library_repository + path, body, path)}}}};
    }

    /// An asset index with `objects` (name to content), served with its objects.
    json::Object asset_index(const std::string& id,
                             const std::map<std::string, std::string>& objects,
                             bool virtual_copies = false) {
        json::Object listed;
        for (const auto& [name, body] : objects) {
            // Serves the content and returns its hash, the only link between the listed name and
            // the stored object.
            const auto hash = standins::serve_asset(services, net::addresses().asset_store, body);
            listed[name] = json::Object{{"hash", hash}, {"size", body.size()}};
        }
        json::Object index{{"objects", listed}};
        // Written only on request, so the usual index has no such key at all.
        if (virtual_copies) index["virtual"] = true;
        // The index is served as a document of its own; the profile gets just this entry with its
        // digest, size, URL and id.
        auto entry = artifact("https://piston-meta.mojang.com/v1/indexes/" + id + ".json",
                              json::write_value(index));
        entry["id"] = id;
        return entry;
    }

    /// A small current-form version profile: a library for every system, natives in both
    /// forms, a client jar and two assets.
    json::Object version_profile(const std::string& id, std::uint32_t major) {
        // An allow rule for one system excludes the others, since a rule list that matches nothing
        // denies the library.
        const auto linux_only =
            json::Array{json::Object{{"action", "allow"}, {"os", json::Object{{"name", "linux"}}}}};
        const auto windows_only = json::Array{
            json::Object{{"action", "allow"}, {"os", json::Object{{"name", "windows"}}}}};
        // The newer form: natives are an ordinary library with its own jar, and the rules alone
        // decide whether it applies.
        auto linux_native = library("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar",
                                    native_zip(dir.path(), "liblwjgl.so"));
        linux_native["rules"] = linux_only;
        auto windows_native = library("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar",
                                      native_zip(dir.path(), "lwjgl.dll"));
        windows_native["rules"] = windows_only;
        // The older form: one library for several systems. The natives map turns the system's name
        // into a classifier, so linux leads to natives-linux, whose archive holds libplatform.so.
        json::Object legacy_native{
            {"name", "org.lwjgl.lwjgl:lwjgl-platform:2.9.4"},
            {"natives", json::Object{{"linux", "natives-linux"}, {"windows", "natives-windows"}}},
            {"extract", json::Object{{"exclude", json::Array{"META-INF/"}}}},
            {"downloads",
             json::Object{
                 {"classifiers",
                  json::Object{
                      {"natives-linux",
                       artifact(net::addresses().library_repository + "platform-linux.jar",
                                native_zip(dir.path(), "libplatform.so"), "platform-linux.jar")},
                      {"natives-windows",
                       artifact(net::addresses().library_repository + "platform-windows.jar",
                                native_zip(dir.path(), "platform.dll"),
                                "platform-windows.jar")}}}}}};
        // The client's bytes contain the id, so two versions never share a client digest. The
        // placeholders in the arguments are left for the launcher to fill in, which lets a test
        // examine the finished command line.
        return {
            {"id", id},
            {"javaVersion", json::Object{{"majorVersion", major}}},
            {"mainClass", "net.minecraft.client.main.Main"},
            {"downloads",
             json::Object{{"client", artifact("https://piston-data.mojang.com/v1/objects/" + id +
                                                  "/client.jar",
                                              "client " + id)}}},
            {"assetIndex",
             asset_index("5", {{"icons/a.png", "asset a"}, {"lang/b.json", "asset b"}})},
            {"libraries", json::Array{library("com/example/lib/1.0/lib-1.0.jar", "library bytes"),
                                      linux_native, windows_native, legacy_native}},
            {"arguments",
             json::Object{{"jvm", json::Array{"-Djava.library.path=${natives_directory}", "-cp",
                                              "${classpath}"}},
                          {"game", json::Array{"--username", "${auth_player_name}", "--assetIndex",
                                               "${assets_index_name}", "--accessToken",
                                               "${auth_access_token}"}}}}};
    }

    /// Lists the profiles in a newly published manifest and serves them; the cached manifest is
    /// dropped, as it would be once the launcher refreshes it.
    void serve_versions(const std::vector<json::Object>& profiles) {
        fs::remove_all(root / "metadata");
        // Starts empty on each call, so the manifest lists just the profiles passed now; a test
        // that adds a version must pass the earlier ones again.
        std::vector<standins::ServedVersion> versions;
        for (const auto& profile : profiles) {
            const std::string id(profile.at("id").as_string());
            versions.push_back({id, "https://piston-meta.mojang.com/v1/packages/" + id + ".json",
                                json::write_value(profile)});
        }
        standins::serve_versions(services, net::addresses().version_manifest, versions);
    }

    /// The network client of one preparation that launches the game: receipts are trusted.
    net::Network launching() const {
        // Works on a copy, so the network member stays without verification and can be passed to
        // install as it is.
        auto copy = network;
        // Opened anew for each launch, so a second install reads the receipts that the first one
        // saved.
        copy.verification = verification::Cache::open(receipts, data, false);
        return copy;
    }

    // Runs one preparation with the given client. The quick play destination is optional and empty
    // by default.
    install::Prepared install(const net::Network& with,
                              const std::optional<quick_play::RecentPlay>& destination = {}) {
        auto plan =
            install::prepare_profiled(with, instance, data, *processes, java_checks, destination);
        // Reached only if the preparation did not throw, so a failed one saves nothing here. The
        // pointer is null when the plain network member was passed.
        if (with.verification) with.verification->save();
        return plan;
    }
    install::Prepared install() { return install(launching()); }

    // Compare the counts before and after a step to see whether it went to the network.
    std::size_t request_count() const { return services.requests().size(); }
};

/// A Forge installer jar of the stand-in installer with its install profile, loader profile and
/// the outputs it leaves.
struct Installer {
    // The members are plain data that jar reads when called, so a test changes them first and
    // packs afterwards.
    static constexpr std::string_view forge_version = "1.20.1-47.2.0";
    static constexpr std::string_view loader_id = "1.20.1-forge-47.2.0";
    static inline const std::string forge_libraries = "net/minecraftforge/forge/1.20.1-47.2.0/";

    // Text in square brackets names a library by its coordinates. PATCHED stands for
    // net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-client.jar, the file that the
    // last line of outputs produces, so a change to one needs the same change in the other.
    json::Object install_profile{
        {"spec", 1},
        {"minecraft", "1.20.1"},
        {"json", "//version.json"},
        {"data",
         json::Object{
             {"PATCHED",
              json::Object{{"client", "[net.minecraftforge:forge:1.20.1-47.2.0:client]"}}},
             {"MAPPINGS", json::Object{{"client", "[de.oceanlabs.mcp:mcp:1.20.1:mappings@txt]"}}},
             {"BINPATCH", json::Object{{"client", "/data/client.lzma"}}}}}};
    // Builds on 1.20.1 through inheritsFrom, so that version has to be served as well. The
    // library's path equals the destination in the second line of outputs: the installer leaves
    // this file itself.
    json::Object loader_profile{
        {"id", loader_id},
        {"inheritsFrom", "1.20.1"},
        {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"},
        {"libraries",
         json::Array{json::Object{
             {"name", "net.minecraftforge:forge:1.20.1-47.2.0:universal"},
             {"downloads",
              json::Object{
                  {"artifact",
                   json::Object{{"path", forge_libraries + "forge-1.20.1-47.2.0-universal.jar"},
                                {"url", ""}}}}}}}}};
    // Each line names an entry of the jar and then the place where it is to end up. Any source
    // used here has to be packed by jar or listed in extra.
    std::vector<std::string> outputs{
        "version.json versions/1.20.1-forge-47.2.0/1.20.1-forge-47.2.0.json",
        "out/universal libraries/" + forge_libraries + "forge-1.20.1-47.2.0-universal.jar",
        "out/client libraries/" + forge_libraries + "forge-1.20.1-47.2.0-client.jar"};

    /// Extra entries of the jar, which outputs can name.
    std::vector<orvane::testing::Entry> extra;

    std::string jar(const fs::path& scratch) const {
        std::string plan;
        // Ends each line with a newline; the result travels in the jar as standin/outputs.txt.
        for (const auto& line : outputs) plan += line + "\n";
        // A fixed name, so a second jar in the same scratch folder replaces the first. Callers
        // keep the returned bytes and not the file.
        const auto file = scratch / "installer.jar";
        std::vector<orvane::testing::Entry> entries{
            orvane::testing::file_entry("META-INF/MANIFEST.MF",
                                        "Manifest-Version: 1.0\nMain-Class: StandInInstaller\n"),
            orvane::testing::file_entry(
                "StandInInstaller.class",
                orvane::testing::read_file(fs::path(ORVANE_STANDIN_INSTALLER_CLASSES) /
                                           "StandInInstaller.class")),
            orvane::testing::file_entry("install_profile.json", json::write_value(install_profile)),
            orvane::testing::file_entry("version.json", json::write_value(loader_profile)),
            orvane::testing::file_entry("out/universal", "universal classes"),
            orvane::testing::file_entry("out/client", "patched client"),
            orvane::testing::file_entry("standin/outputs.txt", plan)};
        // Goes behind the fixed entries, which therefore keep their positions whatever a test
        // adds.
        entries.insert(entries.end(), extra.begin(), extra.end());
        orvane::testing::write_zip(file, entries);
        return orvane::testing::read_file(file);
    }
};

/// Reports every file opened below some folders while it lives: the files a step reads.
class OpenedFiles {
public:
    // An inotify watch covers one directory and not its subfolders, so each existing one gets its
    // own. Folders created later are not watched, which means the tree must be complete before
    // this object is made.
    explicit OpenedFiles(const std::vector<fs::path>& folders) : fd_(::inotify_init1(IN_NONBLOCK)) {
        for (const auto& folder : folders) {
            std::error_code code;
            watch(folder);
            // With the error code a missing or unreadable folder ends the walk quietly instead of
            // throwing.
            for (fs::recursive_directory_iterator it(folder, code), end; !code && it != end;
                 it.increment(code)) {
                if (it->is_directory()) watch(it->path());
            }
        }
    }
    // Closing the descriptor also removes its watches.
    ~OpenedFiles() { ::close(fd_); }

    /// Names of the files opened so far.
    std::set<std::string> opened() {
        std::set<std::string> names;
        // The kernel writes event structures straight into this buffer, so it needs their
        // alignment.
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const auto got = ::read(fd_, buffer, sizeof buffer);
            // The descriptor does not block: once the queue is empty, read returns -1 and the loop
            // ends instead of waiting.
            if (got <= 0) break;
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Opened directories are skipped, among them those the constructor's own walk
                // opened. Events without a name concern the watched folder itself.
                if (!(event->mask & IN_ISDIR) && event->len > 0)
                    names.insert((folders_[event->wd] / event->name).string());
                // Events vary in length: len counts the name with its padding, and leaving it out
                // would land inside the name.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    void watch(const fs::path& folder) {
        const int wd = ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
        // A folder that cannot be watched is passed over. Events carry just the watch number and a
        // bare file name, so this map is needed to rebuild the full path.
        if (wd >= 0) folders_[wd] = folder;
    }

    int fd_;
    std::map<int, fs::path> folders_;
};

} // namespace orvane_core::testing
