/*
 * Saves settings through save_preferences and checks what becomes of an update that is already
 * known. The fixture can place such an update everywhere it may live, in the locked state, in the
 * view and in the launcher-update folder, and its callbacks record what a save reports. A change
 * of channel or of automatic downloads discards the update, and is refused while an update
 * operation runs; other settings leave it alone. Moving to the development channel first asks the
 * session callback, which the tests replace to grant, refuse or throw. Failed saves must leave the
 * settings file and the update as they were.
 */
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"
#include "updates/preferences.hpp"

#include <gmock/gmock.h>

namespace orvane_desktop::updates {
namespace {

namespace fs = std::filesystem;
using orvane::testing::FailsWith;
using orvane_core::settings::Settings;

// `services` is built from `data` and its callbacks reach the other members through `this`, so
// `data` must be declared before it. The session callback looks up `session` when it is called,
// which lets a test replace the answer midway.
struct Preferences : ::testing::Test {
    orvane::testing::TempDir data;
    Updates updates{"1.0.0", true};
    std::vector<View> published;
    std::vector<std::optional<std::uint32_t>> retentions;
    int session_queries = 0;
    std::function<bool()> session = [] { return true; };
    PreferenceServices services{
        data.path(),
        [this] {
            // Counted before the answer is asked for, so a query that throws is counted too.
            ++session_queries;
            return session();
        },
        [this](std::optional<std::uint32_t> days) { retentions.push_back(days); },
        [this](const View& view) { published.push_back(view); },
    };

    /// An update found, downloaded and saved, in `phase`.
    void hold_update(Phase phase) {
        orvane::testing::write_file(data / "launcher-update/package.bin", "package");
        orvane::testing::write_file(data / "launcher-update/pending.json", "{}");
        // The lock is held until the function returns, so the state changes as one step.
        auto inner = updates.lock();
        const Release release{"1.1.0", "notes", std::nullopt, "https://x/p", "sig", "linux"};
        inner->download = Download{release, "package", true};
        inner->found = release;
        inner->account = "account";
        inner->last_check = std::chrono::steady_clock::now();
        inner->view.phase = phase;
        inner->view.version = "1.1.0";
        inner->view.notes = "notes";
        // An error is set beforehand so that a test can see whether a save clears it.
        inner->view.error = "Couldn't save the update for next startup";
        // Seven is the length of "package", the bytes held and saved above.
        inner->view.downloaded = 7;
        inner->view.total = 7;
    }
    Settings saved() { return Settings::load(data.path()); }
};

Settings with_channel(orvane_core::settings::Channel channel) {
    Settings settings;
    settings.update_channel = channel;
    return settings;
}

TEST_F(Preferences, OtherSettingsSaveWhileAnUpdateRunsAndRepublishTheView) {
    // A running download blocks changes to the update preferences alone, so this save of memory
    // and retention goes through.
    hold_update(Phase::downloading);
    auto next = Settings::defaults();
    next.memory_max_mb = 4096;
    next.cache_retention_days = 7;
    EXPECT_EQ(save_preferences(updates, services, next), next);
    EXPECT_EQ(saved(), next);
    EXPECT_THAT(retentions, ::testing::ElementsAre(7u));
    ASSERT_EQ(published.size(), 1u);
    // The view is published once, with its revision raised from 0 to 1 and its content kept.
    EXPECT_EQ(published[0].revision, 1u);
    EXPECT_EQ(published[0].phase, Phase::downloading);
    EXPECT_EQ(published[0].version, "1.1.0");
    EXPECT_TRUE(updates.lock()->download);
    EXPECT_TRUE(fs::exists(data / "launcher-update/package.bin"));
}

TEST_F(Preferences, ChangingThemDiscardsTheUpdateFoundHeldOrSaved) {
    for (const bool channel : {true, false}) {
        hold_update(Phase::ready);
        // Read back from the file, so the second round starts from the stable channel saved by the
        // first and differs from it only in the automatic downloads.
        auto next = saved();
        if (channel) {
            next.update_channel = orvane_core::settings::Channel::stable;
        } else {
            next.automatic_update_downloads = !next.automatic_update_downloads;
        }
        save_preferences(updates, services, next);
        const auto inner = updates.lock();
        EXPECT_FALSE(inner->download || inner->found || inner->account || inner->last_check);
        // The revision goes up by one for each save, giving 1 and then 2. The version, notes and
        // error are cleared, while the byte counts keep the 7 set by hold_update.
        EXPECT_EQ(
            orvane::json::write_value(orvane::json::to_value(inner->view)),
            std::string(R"({"revision":)") + (channel ? "1" : "2") +
                R"(,"currentVersion":"1.0.0","channel":"stable","phase":"current","version":null,"notes":null,"downloaded":7,"total":7,"error":null})");
        EXPECT_FALSE(fs::exists(data / "launcher-update/package.bin"));
        EXPECT_FALSE(fs::exists(data / "launcher-update/pending.json"));
    }
}

TEST_F(Preferences, TheyCannotChangeWhileACheckDownloadOrInstallRuns) {
    for (const auto phase : {Phase::checking, Phase::downloading, Phase::installing}) {
        hold_update(phase);
        auto next = Settings::defaults();
        // Downloads are automatic by default, so false is a change and the save is refused.
        next.automatic_update_downloads = false;
        EXPECT_THAT([&] { save_preferences(updates, services, next); },
                    FailsWith("Wait for the update operation to finish before changing its "
                              "preferences"));
        // No settings file has been written, so loading yields the defaults.
        EXPECT_EQ(saved(), Settings::defaults());
        EXPECT_EQ(updates.lock()->view.phase, phase);
    }
    EXPECT_THAT(published, ::testing::IsEmpty());
    EXPECT_THAT(retentions, ::testing::IsEmpty());
}

TEST_F(Preferences, OnlyAMoveToTheDevelopmentChannelAsksForDevelopmentAccess) {
    using orvane_core::settings::Channel;
    session = [] { return false; };
    const auto development = with_channel(Channel::development);
    EXPECT_THAT([&] { save_preferences(updates, services, development); },
                FailsWith("Development access is not available for the selected Minecraft "
                          "account."));
    EXPECT_EQ(saved(), Settings::defaults());

    // The error carries a cause, "timed out", and the message expected below is the outer text
    // without it.
    session = []() -> bool {
        throw orvane::Error("Could not confirm development access",
                            std::make_exception_ptr(orvane::Error("timed out")));
    };
    EXPECT_EQ(orvane::testing::error_of([&] { save_preferences(updates, services, development); }),
              "Could not confirm development access");

    session = [] { return true; };
    save_preferences(updates, services, development);
    save_preferences(updates, services, development);
    save_preferences(updates, services, with_channel(Channel::stable));
    // The refused, the failed and the first granted save each asked once. Saving the development
    // channel again while already on it did not ask, nor did leaving it for stable.
    EXPECT_EQ(session_queries, 3);
    EXPECT_EQ(saved().update_channel, Channel::stable);
    EXPECT_EQ(updates.status().channel, Channel::stable);
}

TEST_F(Preferences, ABuildWithoutAnUpdaterStaysDisabled) {
    // The false makes this a state without an updater: the settings are saved, but the phase must
    // not turn to current.
    Updates disabled("1.0.0", false);
    save_preferences(disabled, services, with_channel(orvane_core::settings::Channel::stable));
    EXPECT_EQ(disabled.status().phase, Phase::disabled);
    EXPECT_EQ(saved().update_channel, orvane_core::settings::Channel::stable);
}

TEST_F(Preferences, SettingsThatCannotBeReadOrSavedChangeNothing) {
    hold_update(Phase::ready);
    auto invalid = Settings::defaults();
    invalid.update_channel = orvane_core::settings::Channel::stable;
    // A retention of 5 days makes the save fail. The channel change beside it would otherwise
    // discard the update, so its survival shows that the save comes before the discarding.
    invalid.cache_retention_days = 5;
    const auto message =
        orvane::testing::error_of([&] { save_preferences(updates, services, invalid); });
    EXPECT_THAT(message, ::testing::Not(::testing::HasSubstr(": ")));
    EXPECT_EQ(updates.lock()->view.phase, Phase::ready);
    EXPECT_TRUE(fs::exists(data / "launcher-update/package.bin"));

    orvane::testing::write_file(data / "launcher-settings.json", "{broken");
    std::string load_message;
    // Takes the expected text from a direct load, so the test shows that save_preferences passes
    // on the error of reading the current settings unchanged.
    try {
        Settings::load(data.path());
    } catch (const orvane::Error& error) {
        load_message = error.message();
    }
    ASSERT_FALSE(load_message.empty());
    EXPECT_EQ(orvane::testing::error_of([&] { save_preferences(updates, services, {}); }),
              load_message);
    EXPECT_THAT(published, ::testing::IsEmpty());
}

TEST_F(Preferences, ASavedUpdateThatCannotBeRemovedIsOnlyReported) {
    hold_update(Phase::ready);
    // Puts a symlink where the folder was. Removal refuses to go through it, so the files behind
    // the link survive, yet the settings are saved and the state is reset.
    fs::rename(data / "launcher-update", data / "elsewhere");
    fs::create_directory_symlink(data / "elsewhere", data / "launcher-update");
    ::testing::internal::CaptureStderr();
    save_preferences(updates, services, with_channel(orvane_core::settings::Channel::stable));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::StartsWith("Couldn't remove saved launcher update: Symlinks are not "
                                      "allowed in managed paths"));
    EXPECT_TRUE(fs::exists(data / "elsewhere/package.bin"));
    EXPECT_EQ(updates.status().phase, Phase::current);
}

} // namespace
} // namespace orvane_desktop::updates
