// Every recorded version profile, alone or under its recorded loader, gives a Linux launch plan.

#include "install/inheritance.hpp"
#include "install/launch_plan.hpp"
#include "install/quick_play_args.hpp"
#include "install/rules.hpp"
#include "launcher-core/tests/install/samples.hpp"
#include "support/text.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_core::install {
namespace {

namespace fs = std::filesystem;
namespace json = orvane::json;
using orvane::testing::read_file;
using orvane::testing::TempDir;
using orvane::testing::write_file;
using ::testing::HasSubstr;
using ::testing::Not;

// Fixed here, so the rules give the same choices whatever machine runs the tests.
const metadata::Platform linux_java{"linux", "x86_64", "6.1.0-18-amd64"};

/// The archives the install takes for a profile: class path entries and native archives, chosen
/// as the install pipeline chooses them.
struct Chosen {
    std::vector<std::string> classpath;
    std::vector<std::string> natives;
};

// Works on the profile alone and downloads nothing. One library can give a class path entry, a
// native archive, both or neither.
Chosen choose(const json::Value& profile) {
    Chosen chosen;
    for (const auto& library : profile.at("libraries").as_array()) {
        // A library without rules gives a null pointer here, which counts as allowed.
        if (!metadata::allowed(json::find(library, {"rules"}), linux_java)) continue;
        // Only an explicit false drops the library; when the member is missing or true, it stays.
        if (const auto* client = json::find(library, {"clientreq"}); client && *client == false)
            continue;
        // Without a downloads member the path is built from the Maven name. A library that has
        // downloads but no artifact adds nothing to the class path and can still bring natives
        // below.
        if (!json::find(library, {"downloads"})) {
            chosen.classpath.push_back(metadata::maven_path(library.at("name").as_string()));
        } else if (const auto* artifact = json::find(library, {"downloads", "artifact"})) {
            chosen.classpath.emplace_back(artifact->at("path").as_string());
        }
        // Two steps: natives maps the system to a classifier, for example linux to natives-linux,
        // and that classifier is the key of the archive under downloads. A classifier without an
        // archive is reported, and the walk goes on with the remaining libraries.
        if (const auto* classifier = json::find(library, {"natives", linux_java.os})) {
            const auto* native = json::find(
                library, {"downloads", "classifiers", std::string_view(classifier->as_string())});
            if (!native)
                ADD_FAILURE() << "no Linux native for " << library.at("name");
            else
                chosen.natives.emplace_back(native->at("path").as_string());
        }
    }
    return chosen;
}

// File endings such as .dll are not looked for, because only the paths of archives are checked
// here, not what is unpacked from them.
bool foreign(std::string_view path) {
    const auto lower = orvane::ascii_lower(path);
    for (const auto* system : {"windows", "macos", "osx", "objc"}) {
        if (lower.find(system) != std::string::npos) return true;
    }
    return false;
}

/// Downloads go to small stand-in files; the paths rules are those of a plain join.
PlanFiles stand_in_files() {
    // The download ignores which artifact was asked for and writes the same text to any target, so
    // the checksums recorded in the profile play no part in these tests.
    return {
        .safe_join = [](const fs::path& base, const fs::path& relative) { return base / relative; },
        .reject_symlinks = [](const fs::path&) {},
        .atomic_write = [](const fs::path& path, std::string_view text) { write_file(path, text); },
        .download = [](const ArtifactDownload&,
                       const fs::path& target) { write_file(target, "<Configuration/>"); }};
}

void expect_linux_plan(const fs::path& data, const std::string& game_version,
                       const json::Value& profile) {
    SCOPED_TRACE(game_version);
    const auto chosen = choose(profile);
    // A failed assertion leaves only this function, so the callers still go on to their next
    // profile.
    ASSERT_FALSE(chosen.classpath.empty());
    for (const auto& path : chosen.classpath) EXPECT_FALSE(foreign(path)) << path;
    for (const auto& path : chosen.natives) EXPECT_FALSE(foreign(path)) << path;
    const auto has_linux = [](const std::vector<std::string>& paths) {
        return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
            return path.find("natives-linux") != std::string::npos;
        });
    };
    // Profiles bring Linux natives in one of two ways: as ordinary libraries on the class path, or
    // as classifier archives. Either list may therefore hold them, but one of them must.
    EXPECT_TRUE(has_linux(chosen.classpath) || has_linux(chosen.natives));

    PlanInputs inputs;
    inputs.profile = profile;
    inputs.java = {.path = "/usr/lib/jvm/java/bin/java", .major = 21, .platform = linux_java};
    for (const auto& path : chosen.classpath)
        inputs.classpath.push_back(data / "cache/libraries" / path);
    inputs.client_jar = data / "cache/versions" / game_version / (game_version + ".jar");
    // The client jar is added after the libraries and so stands last on the class path.
    inputs.classpath.push_back(inputs.client_jar);
    inputs.natives_directory = data / "natives/instance/current";
    inputs.game_root = data / "cache";
    const auto* index = json::find(profile, {"assetIndex", "id"});
    // A profile that names no asset index falls back to the id legacy.
    inputs.asset_index = index ? std::string(index->as_string()) : "legacy";
    // The plan file is named after this id. Several versions share one data folder, so a new id
    // for each keeps the check for the file below from being met by the plan of an earlier
    // version.
    inputs.instance = {.id = orvane::random_uuid(),
                       .game_version = game_version,
                       .directory = data / "games/instance",
                       .window = PlanWindow{},
                       .jvm_args = {"-Xms512M", "-Xmx2048M"}};
    const auto plan = launch_plan(data, inputs, stand_in_files());

    std::string line;
    // Every argument is followed by a space, the last one too, which is why the ending compared
    // below has one.
    for (const auto& arg : plan.args) line += arg + ' ';
    EXPECT_THAT(line, Not(HasSubstr("-XstartOnFirstThread")));
    EXPECT_THAT(line, HasSubstr(data.string() + "/cache/libraries/"));
    EXPECT_THAT(line, HasSubstr(inputs.client_jar.string()));
    // The plan may keep its account placeholders, so these are filled in a copy first: "--username
    // ${auth_player_name}" becomes "--username account". Any "${" left after that is a variable
    // the plan failed to fill.
    auto filled = line;
    for (const auto* account : {"${auth_player_name}", "${auth_uuid}", "${auth_access_token}",
                                "${auth_session}", "${clientid}", "${auth_xuid}"}) {
        // Each search starts again from the beginning. The loop ends because the word put in
        // contains no placeholder.
        for (auto found = filled.find(account); found != std::string::npos;
             found = filled.find(account)) {
            filled.replace(found, std::string_view(account).size(), "account");
        }
    }
    EXPECT_THAT(filled, Not(HasSubstr("${")));
    // The default PlanWindow stands for 1280 by 720, and its size must be the last thing on the
    // line.
    EXPECT_TRUE(line.ends_with("--width 1280 --height 720 "));
    EXPECT_TRUE(fs::exists(data / "plans" / (orvane::to_string(inputs.instance.id) + ".json")));

    // Versions that offer Quick Play open a world with it.
    if (quick_play::supports_target(profile, quick_play::Kind::singleplayer)) {
        // Only the destination changes; the other inputs stay as they were for the first plan.
        inputs.destination = quick_play::Destination{quick_play::Kind::singleplayer, "New World"};
        const auto direct = build_plan(inputs, stand_in_files());
        EXPECT_THAT(direct.args, ::testing::Contains("--quickPlaySingleplayer"));
        EXPECT_TRUE(fs::is_directory(inputs.instance.directory / "quickPlay/orvane"));
    }
}

json::Value read_json(const fs::path& path) {
    return json::parse_value(read_file(path));
}

TEST(RealVersions, EveryRecordedVersionGivesALinuxPlan) {
    REQUIRE_SAMPLES(samples);
    TempDir data;
    int versions = 0;
    for (const auto& entry : fs::directory_iterator(samples / "mojang/versions")) {
        const auto profile = read_json(entry.path());
        // Recorded files are named after their version, and stem() drops just the last ending, so
        // 1.21.4.json gives 1.21.4.
        expect_linux_plan(data.path(), entry.path().stem().string(), profile);
        ++versions;
    }
    // Too few recorded profiles must fail the test, since the loop alone would pass on an empty
    // folder.
    EXPECT_GE(versions, 22);
}

TEST(RealVersions, RecordedLoaderProfilesGiveALinuxPlan) {
    REQUIRE_SAMPLES(samples);
    TempDir data;
    for (const auto* loader :
         {"fabric/profile-1.21.4-0.16.10.json", "forge/version-1.20.2-48.1.0.json",
          "forge/version-1.8.9-11.15.1.2318.json"}) {
        const auto profile = read_json(samples / loader);
        // A loader profile holds only its additions and names the version it builds on, whose
        // recorded profile must be among the samples too.
        const std::string base_version(profile.at("inheritsFrom").as_string());
        const auto merged = metadata::inherit(
            read_json(samples / "mojang/versions" / (base_version + ".json")), profile);
        // The base goes in first and the loader second; where both name a main class, the loader's
        // has to win.
        EXPECT_EQ(merged.at("mainClass"), profile.at("mainClass"));
        // The base version is passed, not the loader's id, so the client jar expected is that of
        // the plain game.
        expect_linux_plan(data.path(), base_version, merged);
    }
}

} // namespace
} // namespace orvane_core::install
