// The content commands through the dispatcher, over a real core in a temporary data directory.

#include "commands/content.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/tests/commands/cleanup_woken.hpp"
#include "desktop/tests/commands/page_calls.hpp"
#include "launcher/launcher.hpp"
#include "support/task_pool.hpp"
#include "tests/testing/archives.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/cache_cleanup.hpp"
#include "updates/update_activity.hpp"

#include <gmock/gmock.h>

#include <filesystem>

namespace orvane_desktop {
namespace {

namespace fs = std::filesystem;
namespace json = orvane::json;
namespace core = orvane_core;
using orvane::testing::write_file;

// Members are built in declaration order and destroyed in reverse: the launcher opens on the
// temporary directory, the commands take the pool and the states, and the instance comes from the
// launcher. Reordering them would use something not yet built.
struct ContentCommands : ::testing::Test {
    orvane::testing::TempDir data;
    std::shared_ptr<core::Launcher> launcher = core::Launcher::open(data.path());
    orvane::TaskPool pool;
    shell::States states;
    Commands commands{pool, states};
    PageCalls page{commands};
    core::model::Instance instance = launcher->mutate(std::nullopt, [](core::store::Store& store) {
        return store.create_version("Game", "1.21", [](core::model::Instance&) {});
    });
    std::string id = orvane::to_string(instance.id);
    // Tests write straight into this folder, so such a file has no import behind it.
    fs::path mods = instance.directory / "mods";

    /// Downloads unused for 0 days go at once, so every finished removal wakes the loop.
    std::shared_ptr<cache_cleanup::CacheCleanup> cleanup =
        std::make_shared<cache_cleanup::CacheCleanup>(0);

    // Both states go in before a test dispatches, since a command whose state is missing is
    // answered with an error.
    ContentCommands() {
        states.add(launcher);
        states.add(cleanup);
        add_content_commands(commands);
    }

    // The caller gives the dependents it expects to lose. The empty cleanupDependencies array has
    // to be sent, because leaving the key out is itself an error.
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
    const auto removed = page.ok("remove_content", removal("a.jar", {}));
    EXPECT_EQ(removed.at("filenames"), json::Array{"a.jar"});
    EXPECT_EQ(removed.at("managed_dependencies"), json::Array());
    EXPECT_FALSE(fs::exists(mods / "a.jar"));

    // The batch from the removal's answer is what ties the undo to it. The same object is sent
    // twice, so the second call differs only in that the batch has been used.
    const json::Object undo{{"id", id}, {"kind", "mod"}, {"batch", removed.at("batch")}};
    EXPECT_EQ(page.ok("undo_content_removal", undo), json::Array{"a.jar"});
    EXPECT_TRUE(fs::exists(mods / "a.jar"));
    EXPECT_THAT(page.error("undo_content_removal", undo),
                ::testing::StartsWith("This removal can no longer be undone: "));

    // Absent is not the same as empty here: the call that sent an empty array succeeded, while
    // this one fails on its arguments.
    auto without_cleanup = removal("a.jar", {});
    without_cleanup.erase("cleanupDependencies");
    EXPECT_EQ(page.error("remove_content", without_cleanup),
              "invalid args `cleanupDependencies` for command `remove_content`: command "
              "remove_content missing required key cleanupDependencies");
    // The file brought back by the undo is still in place, so the rejected call removed nothing.
    EXPECT_TRUE(fs::exists(mods / "a.jar"));
}

TEST_F(ContentCommands, ChangesPassTheirActionToTheStoreUnchanged) {
    write_file(mods / "example.jar", "x");
    const auto change = [&](std::string action) {
        return json::Object{
            {"id", id}, {"kind", "mod"}, {"filename", "example.jar"}, {"action", action}};
    };
    // Disabling renames example.jar to example.jar.disabled and answers JSON null, which compares
    // equal to nullptr.
    EXPECT_EQ(page.ok("change_content", change("disable")), nullptr);
    EXPECT_TRUE(fs::exists(mods / "example.jar.disabled"));
    // change_mod takes no kind, and the filename is the current one on disk, suffix included.
    EXPECT_EQ(page.ok("change_mod",
                      {{"id", id}, {"filename", "example.jar.disabled"}, {"action", "enable"}}),
              nullptr);
    // The capital in "Enable" shows that actions match by exact case. The message lacks the
    // "invalid args" prefix, so the action was read as plain text and refused later than the
    // arguments.
    for (const auto* action : {"Enable", "delete"})
        EXPECT_EQ(page.error("change_content", change(action)), "Unknown mod action") << action;
    // An unknown kind, unlike an unknown action, already fails while the arguments are read.
    EXPECT_THAT(page.error("content_files", {{"id", id}, {"kind", "mods"}}),
                ::testing::StartsWith("invalid args `kind` for command `content_files`: "));
    // example.jar was written to disk by hand, so there is no managed content for the flag to
    // apply to.
    EXPECT_EQ(
        page.error("set_content_managed",
                   {{"id", id}, {"kind", "mod"}, {"filename", "example.jar"}, {"managed", true}}),
        "This content is not managed");
}

TEST_F(ContentCommands, ImportsAndFinishedRemovalsAnswerThroughTheDispatcher) {
    // tool.jar is a real archive with a single text entry and still imports as a mod.
    write_file(data.path() / "chosen/tool.jar",
               orvane::testing::stored_zip({orvane::testing::file_entry("notes.txt", "tool")}));
    write_file(data.path() / "chosen/look.jar", "look");
    const auto chosen = [&](const char* name) { return (data.path() / "chosen" / name).string(); };

    EXPECT_EQ(page.ok("import_mod", {{"id", id}, {"path", chosen("tool.jar")}}), nullptr);
    EXPECT_TRUE(fs::exists(mods / "tool.jar"));
    // The same command accepts different files by kind: a resource pack must be a .zip, so the
    // .jar name is refused.
    EXPECT_EQ(page.error("import_content",
                         {{"id", id}, {"kind", "resourcepack"}, {"path", chosen("look.jar")}}),
              "Choose a .zip file");
    EXPECT_EQ(page.error("import_mod", {{"id", id}}),
              "invalid args `path` for command `import_mod`: command import_mod missing required "
              "key path");

    const auto removed = page.ok("remove_content", removal("tool.jar", {}));
    // Unlike an undo, finishing takes no kind, just the instance and the batch.
    const json::Object finish{{"id", id}, {"batch", removed.at("batch")}};
    EXPECT_EQ(page.ok("finish_mod_removal", finish), nullptr);
    // The fixture's limit of 0 days is what makes this one removal enough to wake the loop.
    EXPECT_TRUE(cleanup_woken(*cleanup)) << "the cleanup loop looks again";
    EXPECT_EQ(page.ok("finish_mod_removal", finish), nullptr) << "a finished batch is no failure";
    // The batch is already finished, which alone would answer null, so the error comes from the
    // unknown instance.
    EXPECT_EQ(page.error("finish_mod_removal", {{"id", orvane::to_string(orvane::random_uuid())},
                                                {"batch", removed.at("batch")}}),
              "Instance not found");

    // The result is kept in a named variable so that the restart lasts through the refusals below.
    const auto restart = update_activity::restart();
    EXPECT_EQ(
        page.error("import_content", {{"id", id}, {"kind", "mod"}, {"path", chosen("tool.jar")}}),
        "The launcher is restarting to update.");
    // This same call answered null before the restart began, so the refusal comes from the restart
    // and not from the batch.
    EXPECT_EQ(page.error("finish_mod_removal", finish), "The launcher is restarting to update.");
}

TEST_F(ContentCommands, ReadingCommandsAnswerTheCoreRecords) {
    write_file(mods / "a.jar", "a");
    EXPECT_EQ(page.ok("content_count", {{"id", id}}), 1);
    EXPECT_EQ(page.ok("mods", {{"id", id}}),
              page.ok("content_files", {{"id", id}, {"kind", "mod"}}));
    // A null bundled reads the same as leaving the key out.
    EXPECT_EQ(page.ok("content_listing", {{"id", id}, {"kind", "mod"}}),
              page.ok("content_listing", {{"id", id}, {"kind", "mod"}, {"bundled", nullptr}}));
    // a.jar is in the folder but is not listed as bundled, so both arrays are empty.
    EXPECT_EQ(page.ok("content_listing", {{"id", id}, {"kind", "mod"}, {"bundled", true}}),
              (json::Object{{"files", json::Array()}, {"details", json::Array()}}));
    EXPECT_EQ(page.ok("content_membership", {{"id", id}, {"kind", "resourcepack"}}),
              (json::Object{{"projects", json::Array()}, {"hashes", json::Array()}}));
    // Nothing changes between the two calls, so the stamp must stay equal.
    const auto stamp = page.ok("content_membership_stamp", {{"id", id}, {"kind", "mod"}});
    EXPECT_EQ(page.ok("content_membership_stamp", {{"id", id}, {"kind", "mod"}}), stamp);
    EXPECT_EQ(
        page.ok("check_project_membership", {{"id", id}, {"kind", "mod"}, {"projects", {"cf:1"}}}),
        false);
    // This lookup takes no instance id and answers an object keyed by instance id.
    EXPECT_EQ(page.ok("indexed_project_matches", {{"kind", "mod"}, {"projects", {"cf:1"}}}),
              (json::Object{{id, false}}));
    // An empty filenames array selects no files, while leaving the key out, as in the next check,
    // covers the one file present.
    EXPECT_EQ(page.ok("content_identity_files",
                      {{"id", id}, {"kind", "mod"}, {"filenames", json::Array()}}),
              json::Array());
    EXPECT_EQ(page.ok("content_identity_files", {{"id", id}, {"kind", "mod"}}).as_array().size(),
              1u);
    EXPECT_EQ(page.error("mods", {{"id", orvane::to_string(orvane::random_uuid())}}),
              "Instance not found");
}

TEST_F(ContentCommands, HashLookupsRefuseMalformedOrTooManyHashesBeforeAnyRequest) {
    EXPECT_EQ(page.ok("identify_modrinth_projects", {{"hashes", json::Array()}}), json::Object());
    const std::string valid(128, 'a');
    // Parentheses pick the constructor that repeats a value 10,001 times; braces would make a
    // two-element array.
    json::Array too_many(10'001, json::Value(valid));
    // The cases are 127 characters, 129 characters, 128 characters ending in a non-hex "g", and a
    // list whose entries are well formed, so that its length alone is at fault.
    for (const auto& hashes :
         {json::Array{json::Value(std::string(127, 'a'))}, json::Array{json::Value(valid + "g")},
          json::Array{json::Value(std::string(127, 'a') + "g")}, too_many})
        EXPECT_EQ(page.error("identify_modrinth_projects", {{"hashes", hashes}}),
                  "Invalid content hashes");
}

TEST_F(ContentCommands, ARestartToUpdateRefusesChangesButNotReading) {
    write_file(mods / "a.jar", "a");
    const auto restart = update_activity::restart();
    EXPECT_EQ(page.error("remove_content", removal("a.jar", {})),
              "The launcher is restarting to update.");
    EXPECT_EQ(
        page.error("change_content",
                   {{"id", id}, {"kind", "mod"}, {"filename", "a.jar"}, {"action", "disable"}}),
        "The launcher is restarting to update.");
    // The file keeps its name and place, so neither refused command touched it before answering.
    EXPECT_TRUE(fs::exists(mods / "a.jar"));
    EXPECT_EQ(page.ok("content_count", {{"id", id}}), 1);
}

} // namespace
} // namespace orvane_desktop
