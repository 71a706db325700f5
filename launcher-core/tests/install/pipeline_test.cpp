/*
 * Runs whole installations against served replies and a temporary game folder, from the version
 * manifest to the finished launch plan. The fixture serves one version and a Java to match; a test
 * then alters the profile, the replies or the files on disk and calls install(). Results are read
 * from the returned plan, the files written, the recorded status messages and the list of
 * requests, which shows what was fetched and what was reused. Replies and files persist within a
 * test, so the order of its steps matters.
 */
#include "launcher-core/tests/install/game_fixture.hpp"
#include "tests/testing/matchers.hpp"

#include <gmock/gmock.h>

namespace orvane_core::install {
namespace {

using orvane::testing::FailsWith;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::read_file;
using testing::write_file;
namespace fs = std::filesystem;
namespace json = orvane::json;
namespace standins = orvane::standins;

// Starts each test with version 1.20.1, which asks for Java 17, and a Java of that version. Tests
// that need another profile call serve_versions again before installing.
struct Pipeline : testing::GameInstall {
    Pipeline() {
        use_java(17);
        serve_versions({version_profile("1.20.1", 17)});
    }

    // Gives the argument that follows -cp, or an empty string if the plan has no such argument. It
    // relies on -cp not being the last argument.
    static std::string classpath_of(const Prepared& plan) {
        const auto at = std::find(plan.args.begin(), plan.args.end(), "-cp");
        return at == plan.args.end() ? std::string() : *(at + 1);
    }
    // The folder belongs to one instance and is named by its id, unlike the libraries and assets,
    // which lie under the common root.
    std::vector<std::string> natives() const {
        return native_cache::files(data / "natives" / orvane::to_string(instance.id) / "current");
    }
    fs::path library_file(const std::string& path) const { return root / "libraries" / path; }
};

TEST_F(Pipeline, InstallsTheLinuxLibrariesNativesAssetsAndWritesTheRedactedPlan) {
    const auto plan = install();
    const auto classpath = classpath_of(plan);
    // Order is part of the check: the libraries come in sequence and the game's own jar is last,
    // joined by colons as Java expects on Linux.
    EXPECT_EQ(classpath,
              library_file("com/example/lib/1.0/lib-1.0.jar").string() + ":" +
                  library_file("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar").string() +
                  ":" + (root / "versions/1.20.1/1.20.1.jar").string());
    EXPECT_THAT(natives(), ElementsAre("libplatform.so"));
    EXPECT_FALSE(fs::exists(library_file("platform-windows.jar")));
    EXPECT_FALSE(fs::exists(library_file("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar")));
    EXPECT_EQ(plan.java.path, java_home / "bin/java");
    EXPECT_EQ(plan.java.platform.os, "linux");
    // The returned plan still holds the placeholder for the token. The copy written to disk, read
    // below, must hold neither the token nor its placeholder, but a neutral mark.
    EXPECT_THAT(plan.args, Contains("${auth_access_token}"));
    // An object is stored under its SHA-1, in a folder named by the first two digits of that hash.
    EXPECT_EQ(read_file(root / "assets/objects" / standins::sha1_of("asset a").substr(0, 2) /
                        standins::sha1_of("asset a")),
              "asset a");

    const auto file = read_file(data / "plans" / (orvane::to_string(instance.id) + ".json"));
    EXPECT_THAT(file, HasSubstr("<account>"));
    EXPECT_THAT(file, Not(HasSubstr("${auth_access_token}")));
    EXPECT_EQ(statuses.back(), "Installation verified; launch plan ready");
    EXPECT_THAT(statuses, Contains("Verifying 2 game assets"));
    ASSERT_GE(details.size(), 2u);
    EXPECT_EQ(details.back().label, "Game assets · 0 files reused from Minecraft");
    EXPECT_EQ(details.back().completed, 2u);
}

TEST_F(Pipeline, ASecondLaunchAsksNothingAndAThirdReadsNoFileAndStartsNoJava) {
    const auto first = install();
    // The counter is taken after the first install, which had to fetch everything; later runs are
    // compared with it.
    const auto after_first = request_count();
    EXPECT_EQ(install(), first);
    EXPECT_EQ(request_count(), after_first);

    const auto starts = testing::starts_of(java_home);
    // Watching begins after the second install, so the files that the first two runs opened are
    // not counted against the third.
    testing::OpenedFiles watch({root / "libraries", root / "assets/objects", root / "versions",
                                data / "natives", java_home});
    EXPECT_EQ(install(), first);
    EXPECT_EQ(request_count(), after_first);
    // The Java found earlier must be remembered; starting it again to ask for its version would
    // raise this number.
    EXPECT_EQ(testing::starts_of(java_home), starts);
    std::set<std::string> read;
    for (const auto& name : watch.opened()) {
        if (!name.ends_with(".json")) read.insert(name); // the version profile is read back
    }
    EXPECT_THAT(read, IsEmpty());
}

TEST_F(Pipeline, ACorruptedLibraryIsTheOnlyFileFetchedAgain) {
    install();
    const auto before = request_count();
    write_file(library_file("com/example/lib/1.0/lib-1.0.jar"), "damaged");
    install();
    const auto requests = services.requests();
    // One more request than before means that the damaged file was noticed and that the intact
    // ones were not fetched with it.
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().path, "/com/example/lib/1.0/lib-1.0.jar");
    EXPECT_EQ(read_file(library_file("com/example/lib/1.0/lib-1.0.jar")), "library bytes");
}

TEST_F(Pipeline, FilesOfTheOfficialGameFolderAreCopiedAndLeftUntouched) {
    const auto object =
        "objects/" + standins::sha1_of("asset a").substr(0, 2) + "/" + standins::sha1_of("asset a");
    // The contents equal what the profile describes, so these files pass verification and can take
    // the place of a download.
    write_file(official / "libraries/com/example/lib/1.0/lib-1.0.jar", "library bytes");
    write_file(official / "assets" / object, "asset a");
    const auto before = fs::last_write_time(official / "assets" / object);
    install();
    // An empty list of requests shows that the library came from the official folder. The file
    // under root could not show this, since a download would have given the same bytes.
    EXPECT_THAT(requests_for(services, net::addresses().library_repository +
                                           "com/example/lib/1.0/lib-1.0.jar"),
                IsEmpty());
    EXPECT_EQ(read_file(root / "assets" / object), "asset a");
    // Contents and time of change are both compared, because rewriting a file with the same bytes
    // would escape a check of the contents.
    EXPECT_EQ(fs::last_write_time(official / "assets" / object), before);
    EXPECT_EQ(read_file(official / "libraries/com/example/lib/1.0/lib-1.0.jar"), "library bytes");
    // The two files are one library of 13 bytes and one asset of 7. Their 20 bytes round to 0.0
    // MiB. The last detail counts assets alone and so says 1.
    EXPECT_THAT(statuses, Contains(HasSubstr("Reused 2 verified files from Minecraft (0.0 MiB); "
                                             "originals unchanged")));
    EXPECT_EQ(details.back().label, "Game assets · 1 files reused from Minecraft");
}

TEST_F(Pipeline, ChecksTheInstanceItsFolderAndTheVersionFirst) {
    // The owner file must match the id exactly; a trailing newline is enough to refuse the folder.
    write_file(instance.directory / ".orvane-instance", orvane::to_string(instance.id) + "\n");
    EXPECT_THAT([&] { install(); }, FailsWith("Game directory ownership changed"));
    // The ownership check comes before the first request, so a refused folder costs no network
    // traffic.
    EXPECT_EQ(request_count(), 0u);
    // The right content is restored, otherwise the next two cases would stop at the ownership
    // check.
    write_file(instance.directory / ".orvane-instance", orvane::to_string(instance.id));

    EXPECT_THAT(
        [&] {
            // The world named here does not exist in the instance folder, and the install fails on
            // that and not later at the start of the game.
            install(network,
                    quick_play::RecentPlay{.kind = quick_play::Kind::singleplayer, .target = "w"});
        },
        FailsWith("This world no longer exists"));

    instance.game_version = "1.99";
    EXPECT_THAT([&] { install(); }, FailsWith("Game version does not exist in Mojang manifest"));
    EXPECT_EQ(requests_for(services, net::addresses().version_manifest).size(), 2u)
        << "one cached read that was fetched, and the one refresh";
}

TEST_F(Pipeline, CreatesNothingThroughALinkedNativesFolder) {
    fs::create_directories(dir / "elsewhere");
    fs::create_directories(data);
    // The link target exists and can be written to, so a missing check would show as new files in
    // elsewhere.
    fs::create_directory_symlink(dir / "elsewhere", data / "natives");
    EXPECT_THAT([&] { install(); }, FailsWith("Symlinks are not allowed in managed paths: " +
                                              (data / "natives").string()));
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST_F(Pipeline, AVersionMissingFromTheCachedManifestIsFoundAfterOneRefresh) {
    // This install stores the manifest that lists 1.20.1 alone; the list served afterwards is seen
    // only if the manifest is fetched again.
    install();
    std::vector<standins::ServedVersion> versions;
    for (const auto& profile : {version_profile("1.20.1", 17), version_profile("1.21.4", 17)}) {
        const std::string id(profile.at("id").as_string());
        versions.push_back({id, "https://piston-meta.mojang.com/v1/packages/" + id + ".json",
                            json::write_value(profile)});
    }
    standins::serve_versions(services, net::addresses().version_manifest, versions);
    instance.game_version = "1.21.4";
    install();
    // One request came from the first install and one from the refresh that the unknown id caused.
    EXPECT_EQ(requests_for(services, net::addresses().version_manifest).size(), 2u);
}

TEST_F(Pipeline, RefusesAProfileWhoseIdIsAnotherVersion) {
    auto profile = version_profile("1.20.1", 17);
    // The manifest lists this document as 1.20.1 while the document calls itself 1.20.2. Its
    // download succeeds, and the mismatch is found on reading it.
    profile["id"] = "1.20.2";
    standins::serve_versions(services, net::addresses().version_manifest,
                             {{"1.20.1", "https://piston-meta.mojang.com/v1/packages/x.json",
                               json::write_value(profile)}});
    EXPECT_THAT([&] { install(); }, FailsWith("Version metadata ID mismatch"));
}

/// A profile with one Maven-form library whose checksum is found as `library` says.
struct MavenLibrary : Pipeline {
    std::string url = "https://maven.fabricmc.net/net/fabricmc/x/1/x-1.jar";
    fs::path file = root / "libraries/net/fabricmc/x/1/x-1.jar";

    // Fills in the name and repository, so a test passes only the members that concern the
    // checksum. The coordinate net.fabricmc:x:1 leads to the path that url and file spell out.
    void serve_with(json::Object library) {
        library["name"] = "net.fabricmc:x:1";
        // The profile says http, while the reply is registered for the https address alone. A
        // successful download thus proves that the scheme was raised.
        library["url"] = "http://maven.fabricmc.net/";
        auto profile = version_profile("1.20.1", 17);
        profile["libraries"].as_array().push_back(std::move(library));
        serve_versions({profile});
        standins::serve(services, url, standins::Reply::bytes("maven bytes"));
    }
};

TEST_F(MavenLibrary, UsesItsChecksumsItsSha1OrThePublishedText) {
    const auto right = standins::sha1_of("maven bytes");
    // Both forms carry the checksum within the profile, so the .sha1 file next to the jar must not
    // be requested.
    for (const auto& library :
         {json::Object{{"checksums", json::Array{right}}}, json::Object{{"sha1", right}}}) {
        serve_with(library);
        install();
        EXPECT_EQ(read_file(file), "maven bytes");
        EXPECT_THAT(requests_for(services, url + ".sha1"), IsEmpty());
        // Removed so that the next round has to download the jar again and cannot pass on the file
        // already there.
        fs::remove(file);
    }
    // An empty list counts as no checksum, and the published .sha1 text is used. That text also
    // holds a file name after the hash, which must be ignored.
    serve_with({{"checksums", json::Array{}}});
    standins::serve(services, url + ".sha1", standins::Reply::text(right + "  x-1.jar\n"));
    const auto fetched = requests_for(services, url).size();
    install();
    EXPECT_EQ(requests_for(services, url + ".sha1").size(), 1u);
    EXPECT_EQ(requests_for(services, url).size(), fetched + 1) << "fetched over https";

    standins::serve(services, url, standins::Reply::bytes("other bytes"));
    // With the file in place the install could keep it; without it the changed bytes are fetched,
    // fail the checksum and are refused.
    fs::remove(file);
    EXPECT_THAT([&] { install(); }, FailsWith("Unable to download"));
}

TEST_F(MavenLibrary, GoesUncheckedOnlyWhenTheRepositoryHasNoChecksum) {
    serve_with({});
    // A 503 says nothing about whether a checksum exists, so the install stops and leaves no file.
    // The 404 below is a clear answer that there is none, and then the jar is taken unchecked.
    standins::serve(services, url + ".sha1", standins::Reply::refuse(503));
    EXPECT_THAT([&] { install(); }, FailsWith("No checksum for " + url));
    EXPECT_FALSE(fs::exists(file));

    standins::serve(services, url + ".sha1", standins::Reply::refuse(404));
    install();
    EXPECT_EQ(read_file(file), "maven bytes");

    // The checksum is out of reach again, but now the jar is on disk from the last install, and it
    // is kept without another download.
    standins::serve(services, url + ".sha1", standins::Reply::refuse(503));
    const auto fetched = requests_for(services, url).size();
    install();
    EXPECT_EQ(requests_for(services, url).size(), fetched)
        << "a file that matches its sidecar is kept";
}

TEST_F(Pipeline, FollowsTheLibraryRules) {
    auto profile = version_profile("1.20.1", 17);
    auto& libraries = profile["libraries"].as_array();
    auto skipped = library("skipped.jar", "s");
    skipped["clientreq"] = false;
    auto kept = library("kept.jar", "k");
    // Only the boolean false leaves a library out. The text "false" does not, and so kept.jar
    // appears in the classpath.
    kept["clientreq"] = "false";
    auto generated = library("generated.jar", "g");
    generated["downloads"].as_object()["artifact"].as_object()["url"] = "";
    libraries.insert(libraries.end(), {skipped, kept, generated});
    serve_versions({profile});
    EXPECT_THAT([&] { install(); },
                FailsWith("Missing generated loader artifact " +
                          library_file("generated.jar").string() + "; reinstall the loader"));
    // The same profile that was just refused installs once the file is there; the launcher uses it
    // but never makes it.
    write_file(library_file("generated.jar"), "made by an installer");
    const auto classpath = classpath_of(install());
    EXPECT_THAT(classpath, HasSubstr("kept.jar"));
    EXPECT_THAT(classpath, HasSubstr("generated.jar"));
    EXPECT_THAT(classpath, Not(HasSubstr("skipped.jar")));

    const std::pair<json::Value, const char*> broken[] = {
        {json::Object{{"downloads", json::Object{{"artifact", json::Object{}}}}},
         "Missing artifact path"},
        {json::Object{{"url", "https://x/"}}, "Missing library name"},
        {json::Object{{"name", "a:b:1"},
                      {"natives", json::Object{{"linux", "natives-${arch}"}}},
                      {"downloads", json::Object{}}},
         "Missing native for Java architecture"},
    };
    for (const auto& [entry, message] : broken) {
        // Each broken entry is added to a new profile, since an earlier one left in the list would
        // fail first and hide the message under test.
        auto changed = version_profile("1.20.1", 17);
        changed["libraries"].as_array().push_back(entry);
        serve_versions({changed});
        EXPECT_THAT([&] { install(); }, FailsWith(message)) << json::write_value(entry);
    }
}

struct Assets : Pipeline {
    // Replaces the asset index of the usual profile with one named legacy and serves the result.
    // The virtual_copies flag asks for copies under readable names beside the hashed objects.
    json::Object with_index(const std::map<std::string, std::string>& objects,
                            bool virtual_copies = false) {
        auto profile = version_profile("1.20.1", 17);
        profile["assetIndex"] = asset_index("legacy", objects, virtual_copies);
        serve_versions({profile});
        return profile;
    }
};

TEST_F(Assets, ReportsEveryTwentyFifthObjectAndTheLast) {
    std::map<std::string, std::string> objects;
    // 30 is more than 25 and no multiple of it, so the last report can be told apart from the
    // periodic one: 0 at the start, 25, then 30.
    for (int i = 0; i < 30; ++i) objects[fmt::format("o/{:02}", i)] = fmt::format("object {}", i);
    with_index(objects);
    install();
    std::vector<std::uint64_t> completed;
    for (const auto& detail : details) {
        // The same list also receives details of other steps, which are filtered out by their
        // label.
        if (detail.label.starts_with("Game assets")) completed.push_back(detail.completed);
    }
    EXPECT_THAT(completed, ElementsAre(0u, 25u, 30u));
    EXPECT_EQ(details.back().total, 30u);
}

TEST_F(Assets, MakesVirtualCopiesOnceAndNeverOverwritesOne) {
    with_index({{"sounds/a.ogg", "sound"}}, true);
    install();
    const auto copy = root / "assets/virtual/legacy/sounds/a.ogg";
    EXPECT_EQ(read_file(copy), "sound");
    // The copy no longer equals its object. The install must stop and name the file instead of
    // restoring it, as a player may have changed it.
    write_file(copy, "edited");
    EXPECT_THAT([&] { install(); },
                FailsWith("Existing resource differs; refusing to overwrite " + copy.string()));
    EXPECT_EQ(read_file(copy), "edited");
}

TEST_F(Assets, KeepsVirtualCopiesInsideTheAssetsFolderWhateverTheIndexIdentifier) {
    const auto outside = dir.path() / "outside";
    auto profile = version_profile("1.20.1", 17);
    // The identifier is an absolute path. Joining such a path to a folder with std::filesystem
    // discards the folder, so without the check the copies would land outside the assets.
    profile["assetIndex"] = asset_index(outside.string(), {{"sounds/a.ogg", "sound"}}, true);
    serve_versions({profile});
    EXPECT_THAT([&] { install(); }, FailsWith("Unsafe artifact path: " + outside.string()));
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(Assets, RefusesBadIndexes) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"objects":[]})", "Invalid asset index"},
        {R"({"objects":{"a":{"size":1}}})", "Asset hash missing"},
        {R"({"objects":{"a":{"hash":"abc"}}})", "Invalid asset hash"},
        {R"({"objects":{"../a":{"hash":"da39a3ee5e6b4b0d3255bfef95601890afd80709"}},"virtual":true})",
         "Unsafe artifact path"},
    };
    // The cases fail at successive stages: the shape of the index, a missing hash, a malformed
    // hash, and last an object name that climbs out of its folder, which needs a well-formed hash
    // to get that far.
    for (const auto& [index, message] : cases) {
        auto profile = version_profile("1.20.1", 17);
        auto entry = artifact("https://piston-meta.mojang.com/v1/packages/bad.json", index);
        entry["id"] = "bad";
        profile["assetIndex"] = entry;
        serve_versions({profile});
        // The cases share one index name, so the file left by the previous case is removed. On the
        // first round there is none, which fs::remove does not treat as an error.
        fs::remove(root / "assets/indexes/bad.json");
        standins::serve_asset(services, net::addresses().asset_store, "");
        EXPECT_THAT([&] { install(); }, FailsWith(message)) << index;
    }
    auto profile = version_profile("1.20.1", 17);
    // Without an id there is no name to store the index under, and the install refuses the
    // version.
    profile["assetIndex"].as_object().erase("id");
    serve_versions({profile});
    EXPECT_THAT([&] { install(); }, FailsWith("This version has no supported asset index"));
}

} // namespace
} // namespace orvane_core::install
