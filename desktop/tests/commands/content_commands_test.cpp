// The content commands through the dispatcher, over a real core in a temporary data directory.

#include "commands/content.hpp"
#include "commands/dispatcher.hpp"
#include "launcher/launcher.hpp"
#include "support/task_pool.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/update_activity.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <future>

namespace orvane_desktop {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace json = orvane::json;
namespace core = orvane_core;
using orvane::testing::write_file;

struct ContentCommands : ::testing::Test {
    orvane::testing::TempDir data;
    std::shared_ptr<core::Launcher> launcher = core::Launcher::open(data.path());
    orvane::TaskPool pool;
    shell::States states;
    Commands commands{pool, states};
    core::model::Instance instance = launcher->mutate(std::nullopt, [](core::store::Store& store) {
        return store.create_version("Game", "1.21", [](core::model::Instance&) {});
    });
    std::string id = orvane::to_string(instance.id);
    fs::path mods = instance.directory / "mods";

    ContentCommands() {
        states.add(launcher);
        add_content_commands(commands);
    }

    shell::Answer call(const std::string& name, const json::Object& args) {
        auto promise = std::make_shared<std::promise<shell::Answer>>();
        auto answer = promise->get_future();
        EXPECT_TRUE(commands.dispatch(
            Call{name, args, Caller{"main", 1}, shell::Reply([promise](shell::Answer given) {
                     promise->set_value(std::move(given));
                 })}))
            << name;
        EXPECT_EQ(answer.wait_for(30s), std::future_status::ready) << name;
        return answer.get();
    }
    json::Value ok(const std::string& name, const json::Object& args) {
        const auto answer = call(name, args);
        EXPECT_TRUE(answer.ok) << name << ": " << json::write_value(answer.value);
        return answer.value;
    }
    std::string error(const std::string& name, const json::Object& args) {
        const auto answer = call(name, args);
        EXPECT_FALSE(answer.ok) << name;
        return answer.value.is_string() ? std::string(answer.value.get_string())
                                        : json::write_value(answer.value);
    }
    json::Object removal(std::string filename, json::Array expected) const {
        return {{"id", id},
                {"kind", "mod"},
                {"filename", std::move(filename)},
                {"includeDependents", false},
                {"expectedDependents", std::move(expected)},
                {"cleanupDependencies", json::Array()}};
    }
};

TEST_F(ContentCommands, ARemovalIsUndoneOnceThroughTheCommands) {
    write_file(mods / "a.jar", "a");
    const auto removed = ok("remove_content", removal("a.jar", {}));
    EXPECT_EQ(removed.at("filenames"), json::Array{"a.jar"});
    EXPECT_EQ(removed.at("managed_dependencies"), json::Array());
    EXPECT_FALSE(fs::exists(mods / "a.jar"));

    const json::Object undo{{"id", id}, {"kind", "mod"}, {"batch", removed.at("batch")}};
    EXPECT_EQ(ok("undo_content_removal", undo), json::Array{"a.jar"});
    EXPECT_TRUE(fs::exists(mods / "a.jar"));
    EXPECT_THAT(error("undo_content_removal", undo),
                ::testing::StartsWith("This removal can no longer be undone: "));

    auto without_cleanup = removal("a.jar", {});
    without_cleanup.erase("cleanupDependencies");
    EXPECT_EQ(error("remove_content", without_cleanup),
              "invalid args `cleanupDependencies` for command `remove_content`: command "
              "remove_content missing required key cleanupDependencies");
    EXPECT_TRUE(fs::exists(mods / "a.jar"));
}

TEST_F(ContentCommands, ChangesPassTheirActionToTheStoreUnchanged) {
    write_file(mods / "example.jar", "x");
    const auto change = [&](std::string action) {
        return json::Object{
            {"id", id}, {"kind", "mod"}, {"filename", "example.jar"}, {"action", action}};
    };
    EXPECT_EQ(ok("change_content", change("disable")), nullptr);
    EXPECT_TRUE(fs::exists(mods / "example.jar.disabled"));
    EXPECT_EQ(
        ok("change_mod", {{"id", id}, {"filename", "example.jar.disabled"}, {"action", "enable"}}),
        nullptr);
    for (const auto* action : {"Enable", "delete"})
        EXPECT_EQ(error("change_content", change(action)), "Unknown mod action") << action;
    EXPECT_THAT(error("content_files", {{"id", id}, {"kind", "mods"}}),
                ::testing::StartsWith("invalid args `kind` for command `content_files`: "));
    EXPECT_EQ(error("set_content_managed",
                    {{"id", id}, {"kind", "mod"}, {"filename", "example.jar"}, {"managed", true}}),
              "This content is not managed");
}

TEST_F(ContentCommands, ReadingCommandsAnswerTheCoreRecords) {
    write_file(mods / "a.jar", "a");
    EXPECT_EQ(ok("content_count", {{"id", id}}), 1);
    EXPECT_EQ(ok("mods", {{"id", id}}), ok("content_files", {{"id", id}, {"kind", "mod"}}));
    EXPECT_EQ(ok("content_listing", {{"id", id}, {"kind", "mod"}}),
              ok("content_listing", {{"id", id}, {"kind", "mod"}, {"bundled", nullptr}}));
    EXPECT_EQ(ok("content_listing", {{"id", id}, {"kind", "mod"}, {"bundled", true}}),
              (json::Object{{"files", json::Array()}, {"details", json::Array()}}));
    EXPECT_EQ(ok("content_membership", {{"id", id}, {"kind", "resourcepack"}}),
              (json::Object{{"projects", json::Array()}, {"hashes", json::Array()}}));
    const auto stamp = ok("content_membership_stamp", {{"id", id}, {"kind", "mod"}});
    EXPECT_EQ(ok("content_membership_stamp", {{"id", id}, {"kind", "mod"}}), stamp);
    EXPECT_EQ(ok("check_project_membership", {{"id", id}, {"kind", "mod"}, {"projects", {"cf:1"}}}),
              false);
    EXPECT_EQ(ok("indexed_project_matches", {{"kind", "mod"}, {"projects", {"cf:1"}}}),
              (json::Object{{id, false}}));
    EXPECT_EQ(
        ok("content_identity_files", {{"id", id}, {"kind", "mod"}, {"filenames", json::Array()}}),
        json::Array());
    EXPECT_EQ(ok("content_identity_files", {{"id", id}, {"kind", "mod"}}).as_array().size(), 1u);
    EXPECT_EQ(error("mods", {{"id", orvane::to_string(orvane::random_uuid())}}),
              "Instance not found");
}

TEST_F(ContentCommands, ARestartToUpdateRefusesChangesButNotReading) {
    write_file(mods / "a.jar", "a");
    const auto restart = update_activity::restart();
    EXPECT_EQ(error("remove_content", removal("a.jar", {})),
              "The launcher is restarting to update.");
    EXPECT_EQ(error("change_content",
                    {{"id", id}, {"kind", "mod"}, {"filename", "a.jar"}, {"action", "disable"}}),
              "The launcher is restarting to update.");
    EXPECT_TRUE(fs::exists(mods / "a.jar"));
    EXPECT_EQ(ok("content_count", {{"id", id}}), 1);
}

} // namespace
} // namespace orvane_desktop
