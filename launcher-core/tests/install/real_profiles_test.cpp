// Every recorded version profile, alone or under its recorded loader, installs through the
// pipeline into a Linux launch plan. The profiles' files are stand-ins: each artifact the
// profile names is served small, and its checksum and size are rewritten to match.

#include "install/metadata.hpp"
#include "launcher-core/tests/install/game_fixture.hpp"
#include "launcher-core/tests/install/samples.hpp"
#include "support/text.hpp"
#include "tests/testing/archives.hpp"

#include <gmock/gmock.h>

namespace orvane_core::install {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::read_file;
namespace fs = std::filesystem;
namespace json = orvane::json;
namespace standins = orvane::standins;

// Searches the whole lowercased path, so a folder or classifier such as natives-macos counts as
// much as an ending such as .dll. The endings matter for the unpacked native files, which are
// checked with this as well as the class path.
bool foreign(std::string_view path) {
    const auto lower = orvane::ascii_lower(path);
    for (const auto* system : {"windows", "macos", "osx", "objc", ".dll", ".dylib", ".jnilib"}) {
        if (lower.find(system) != std::string::npos) return true;
    }
    return false;
}

/// The object at a path of members, to change in place; null when a step is missing.
json::Object* object_at(json::Object& object, std::initializer_list<std::string_view> path) {
    // The result points into the caller's object, so what is written through it changes the
    // profile itself. The steps {"downloads", "client"} end at the client object inside downloads.
    auto* current = &object;
    for (const auto member : path) {
        auto* next = current->if_contains(member);
        // A member of another type ends the walk just as a missing one does, so as_object is
        // reached only for an object.
        if (!next || !next->is_object()) return nullptr;
        current = &next->as_object();
    }
    return current;
}

// A test calls install_version first, may then add a loader to the instance, and ends in
// expect_linux_plan, which runs the install. The fixture lasts for a whole test, so both members
// below carry over from one profile to the next.
struct RealProfiles : testing::GameInstall {
    std::size_t served = 0;
    std::map<std::string, std::string> bodies; // one stand-in per address, however often named

    /// Serves a stand-in for the artifact object and rewrites its checksum and size.
    void stand_in(json::Object& object, std::string body) {
        const auto* url = object.if_contains("url");
        // An artifact without an address cannot be served and keeps its recorded checksum and
        // size. The Forge test gives such libraries out through its installer instead.
        if (!url || !url->is_string() || url->as_string().empty()) return;
        const std::string address(url->as_string());
        // The first body given for an address wins, and later calls take it over. With a new body,
        // a profile rewritten earlier would hold a checksum that no longer matches what the
        // address serves.
        body = bodies.emplace(address, std::move(body)).first->second;
        auto fresh = artifact(address, body);
        object["sha1"] = fresh["sha1"];
        object["size"] = fresh["size"];
    }

    /// Stand-ins for every file of a profile: libraries (native archives as real zips), the
    /// client jar, a small asset index and the logging configuration.
    void stand_in_files(json::Object& profile) {
        for (auto& entry : profile["libraries"].as_array()) {
            auto& library = entry.as_object();
            const auto body = "stand-in " + std::to_string(++served);
            // A library with a downloads object names the address of each file; one without it has
            // only a Maven name to build the address from. Classifiers for every system are
            // served, so choosing the Linux one is left to the install.
            if (auto* downloads = library.if_contains("downloads");
                downloads && downloads->is_object()) {
                if (auto* artifact = downloads->as_object().if_contains("artifact"))
                    stand_in(artifact->as_object(), body);
                if (auto* classifiers = downloads->as_object().if_contains("classifiers")) {
                    // The classifier's key goes into the name of the library in the archive.
                    // Unpacking the wrong archive therefore shows: a name like
                    // lib7natives-windows.so is caught by foreign() in the natives folder.
                    for (auto& classifier : classifiers->as_object())
                        stand_in(classifier.value().as_object(),
                                 testing::native_zip(dir.path(), "lib" + std::to_string(++served) +
                                                                     std::string(classifier.key()) +
                                                                     ".so"));
                }
            } else if (const auto* name = library.if_contains("name")) {
                const auto* base = library.if_contains("url");
                // The Maven path is appended without a separator, so the repository address must
                // end in a slash. The name org.ow2.asm:asm:9.7.1 adds
                // org/ow2/asm/asm/9.7.1/asm-9.7.1.jar.
                auto url =
                    base ? std::string(base->as_string()) : net::addresses().library_repository;
                url += metadata::maven_path(name->as_string());
                const auto& kept = bodies.emplace(url, body).first->second;
                standins::serve(services, url, standins::Reply::bytes(kept));
                // In this shape the checksum sits on the library itself and must be that of the
                // kept body, not of the body made for this library.
                library["sha1"] = standins::sha1_of(kept);
            }
        }
        // A profile may lack any of the next three parts; object_at then gives null and the part
        // is skipped, which lets loader profiles go through here too.
        if (auto* client = object_at(profile, {"downloads", "client"}))
            stand_in(*client, "client jar");
        // Only the id survives from the recorded index. It is copied out before the assignment
        // replaces the object that index points to, as the right side is evaluated first.
        if (auto* index = object_at(profile, {"assetIndex"}))
            profile["assetIndex"] =
                asset_index(std::string(index->at("id").as_string()), {{"a", "asset"}});
        if (auto* file = object_at(profile, {"logging", "client", "file"}))
            stand_in(*file, "<Configuration/>");
    }

    // The profile passed in only tells whether Linux natives are to be expected; the plan comes
    // from the instance and the served files. Under a loader the caller passes the base version's
    // profile.
    void expect_linux_plan(const std::string& version, const json::Value& profile) {
        SCOPED_TRACE(version);
        const auto plan = install();
        // The class path is the argument after -cp. If -cp were missing, the position would be one
        // past the size and at() would throw.
        const auto classpath = plan.args.at(std::find(plan.args.begin(), plan.args.end(), "-cp") -
                                            plan.args.begin() + 1);
        for (const auto& entry : orvane::split(classpath, ':'))
            EXPECT_FALSE(foreign(entry)) << entry;
        // The client jar has to come last and bears the game version even under a loader.
        EXPECT_TRUE(classpath.ends_with("/versions/" + version + "/" + version + ".jar"));

        const auto natives =
            native_cache::files(data / "natives" / orvane::to_string(instance.id) / "current");
        for (const auto& name : natives) EXPECT_FALSE(foreign(name)) << name;
        bool linux_natives = false;
        for (const auto& library : profile.at("libraries").as_array())
            linux_natives = linux_natives || json::find(library, {"natives", "linux"});
        // Holds both ways: a profile with a natives entry for Linux must leave files in the
        // folder, and one without must leave it empty.
        EXPECT_EQ(!natives.empty(), linux_natives);

        std::string line;
        for (const auto& arg : plan.args) line += arg + ' ';
        // This option belongs to Java on macOS, so its presence would mean that a rule was judged
        // for the wrong system.
        EXPECT_THAT(line, Not(HasSubstr("-XstartOnFirstThread")));
    }

    json::Object read_profile(const fs::path& file) {
        return json::parse_value(read_file(file)).as_object();
    }

    /// Installs the version `profile` names, its files stood in.
    void install_version(json::Object profile) {
        // Has to come before serve_versions, since it rewrites the checksums inside the profile
        // that is served. The parameter is a copy, so the caller's profile keeps its recorded
        // values.
        stand_in_files(profile);
        const json::Value document = profile;
        const auto* major = json::find(document, {"javaVersion", "majorVersion"});
        // A profile that names no Java version is run with Java 8.
        use_java(major ? static_cast<std::uint32_t>(major->to_number<std::int64_t>()) : 8);
        instance.game_version = std::string(profile.at("id").as_string());
        serve_versions({profile});
    }
};

TEST_F(RealProfiles, EveryRecordedVersionGivesALinuxPlan) {
    REQUIRE_SAMPLES(samples);
    int versions = 0;
    for (const auto& entry : fs::directory_iterator(samples / "mojang/versions")) {
        auto profile = read_profile(entry.path());
        install_version(profile);
        expect_linux_plan(instance.game_version, profile);
        ++versions;
    }
    // Keeps the test from passing on a samples folder with few or no profiles in it.
    EXPECT_GE(versions, 22);
}

TEST_F(RealProfiles, TheRecordedFabricProfileGivesALinuxPlan) {
    REQUIRE_SAMPLES(samples);
    install_version(read_profile(samples / "mojang/versions/1.21.4.json"));
    auto fabric = read_profile(samples / "fabric/profile-1.21.4-0.16.10.json");
    // Rewritten before it is turned into text below, so the served loader profile carries the new
    // checksums.
    stand_in_files(fabric);
    standins::serve_fabric_profile(services, net::addresses().fabric_meta, "1.21.4", "0.16.10",
                                   json::write_value(fabric));
    instance.loader = model::Fabric{"0.16.10"};
    const auto plan = install();
    EXPECT_EQ(plan.main_class, "net.fabricmc.loader.impl.launch.knot.KnotClient");
    // Installs a second time, now with the files of the first install already in place.
    expect_linux_plan("1.21.4", read_profile(samples / "mojang/versions/1.21.4.json"));
    EXPECT_EQ(read_file(root / "libraries/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar").substr(0, 8),
              "stand-in");
}

TEST_F(RealProfiles, TheRecordedForgeProfileGivesALinuxPlan) {
    REQUIRE_SAMPLES(samples);
    install_version(read_profile(samples / "mojang/versions/1.20.2.json"));
    // The recorded profile is the one inside the 1.20.2 installer; the stand-in installer leaves
    // it and every library it generates, and the rest is fetched from the Forge repository.
    testing::Installer installer;
    auto loader = read_profile(samples / "forge/version-1.20.2-48.1.0.json");
    stand_in_files(loader);
    installer.install_profile["minecraft"] = "1.20.2";
    installer.install_profile.erase("data");
    installer.loader_profile = loader;
    const std::string id(loader.at("id").as_string());
    // Each output is one string: the source entry, a space, then the place it is left at.
    installer.outputs = {fmt::format("version.json versions/{0}/{0}.json", id)};
    for (const auto& library : loader.at("libraries").as_array()) {
        const auto* artifact = json::find(library, {"downloads", "artifact"});
        // Libraries with an address were served by stand_in_files. The others travel inside the
        // installer and are put under libraries/ by its outputs.
        if (!artifact || !artifact->at("url").as_string().empty()) continue;
        const std::string path(artifact->at("path").as_string());
        installer.extra.push_back(orvane::testing::file_entry("out/" + path, "generated"));
        installer.outputs.push_back("out/" + path + " libraries/" + path);
    }
    standins::serve_maven_file(
        services,
        net::addresses().forge_maven +
            "/net/minecraftforge/forge/1.20.2-48.1.0/forge-1.20.2-48.1.0-installer.jar",
        installer.jar(dir.path()));
    instance.java = model::ExplicitJava{ORVANE_JAVA};
    instance.loader = model::Forge{"1.20.2-48.1.0"};
    const auto plan = install();
    EXPECT_EQ(plan.main_class, loader.at("mainClass").as_string());
    expect_linux_plan("1.20.2", read_profile(samples / "mojang/versions/1.20.2.json"));
}

} // namespace
} // namespace orvane_core::install
