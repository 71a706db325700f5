/*
 * Checks how the window's size is read from its file, fitted to the screen and written back.
 * Restoring puts a saved size between the configured minimum and the space the screen leaves.
 * Captured sizes wait until they have settled, then go through a writer that the tests replace, so
 * that they can count writes or make them fail. Time is passed in as an argument, so no test has
 * to sleep.
 */
#include "app/window_size.hpp"
#include "tests/testing/temp_dir.hpp"

#include <gmock/gmock.h>

namespace orvane_desktop::window_size {
namespace {

using namespace std::chrono_literals;
using orvane::testing::TempDir;

// Keeps each text written, in order. The writer refers back to its recorder, so changing fail also
// affects a writer already handed out. A failing write throws before anything is recorded.
struct Recorder {
    std::vector<std::string> writes;
    bool fail = false;
    Writer writer() {
        return [this](const std::filesystem::path&, std::string_view text) {
            if (fail) throw orvane::Error("Read-only file system");
            writes.emplace_back(text);
        };
    }
};

TEST(WindowSizeFile, OnlyAPositiveFiniteSizeCounts) {
    // Extra fields and the order of the fields do not matter, and an array is read as width, then
    // height. One missing or unusable value rejects the whole size.
    const struct {
        const char* text;
        std::optional<double> width;
    } cases[] = {
        {R"({"width":1180.0,"height":760.0})", 1180},
        {R"({"height":700,"width":900,"maximized":true})", 900},
        {"[1000, 650]", 1000},
        {R"({"width":0,"height":700})", std::nullopt},
        {R"({"width":-5,"height":700})", std::nullopt},
        {R"({"width":"wide","height":700})", std::nullopt},
        {R"({"width":900})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& [text, width] : cases) {
        const auto size = parse(text);
        EXPECT_EQ(size ? std::optional(size->width) : std::nullopt, width) << text;
    }
}

TEST(WindowSize, RestoresTheSavedSizeBetweenTheMinimumAndTheScreen) {
    TempDir data;
    const auto screen = [] { return std::optional(Size{1280, 800}); };
    const struct {
        const char* saved;
        double width;
        double height;
    } cases[] = {
        {R"({"width":1000,"height":650})", 1000, 650},
        {R"({"width":3000,"height":2000})", 1280 - 32, 800 - 48},
        {R"({"width":300,"height":200})", 760, 600},
    };
    for (const auto& [saved, width, height] : cases) {
        orvane::testing::write_file(data / "window-size.json", saved);
        WindowSize sizes(data.path(), Recorder().writer());
        shell::WindowConfig config{
            .width = 1216, .height = 668, .min_width = 760, .min_height = 600};
        sizes.restore(config, screen);
        EXPECT_EQ(config.width, width) << saved;
        EXPECT_EQ(config.height, height) << saved;
        EXPECT_TRUE(config.center);
    }
}

TEST(WindowSize, AWindowNeverOpensLargerThanItsScreen) {
    const struct {
        Size screen;
        double width, height, min_width, min_height;
    } cases[] = {
        {{1920, 1080}, 1216, 668, 760, 600},
        {{1216, 668}, 1216 - 32, 668 - 48, 760, 600},
        {{760, 600}, 760 - 32, 600 - 48, 760 - 32, 600 - 48},
    };
    for (const auto& [screen, width, height, min_width, min_height] : cases) {
        shell::WindowConfig config{
            .width = 1216, .height = 668, .min_width = 760, .min_height = 600};
        fit_to_screen(config, [screen] { return std::optional(screen); });
        EXPECT_EQ(config.width, width) << screen.width;
        EXPECT_EQ(config.height, height) << screen.width;
        EXPECT_EQ(config.min_width, min_width) << screen.width;
        EXPECT_EQ(config.min_height, min_height) << screen.width;
    }
}

TEST(WindowSize, WithoutAFileTheConfiguredSizeStandsUncentred) {
    TempDir data;
    WindowSize sizes(data.path(), Recorder().writer());
    shell::WindowConfig config{.width = 1216, .height = 668};
    sizes.restore(config, {});
    EXPECT_EQ(config.width, 1216);
    // Only a restored size centres the window.
    EXPECT_FALSE(config.center);
}

TEST(WindowSize, WritesOnceTheSizeHasSettledOrAtOnceWhenForced) {
    TempDir data;
    Recorder recorder;
    WindowSize sizes(data.path(), recorder.writer());
    const auto start = WindowSize::Clock::now();
    sizes.capture(Size{900, 700}, start);
    sizes.capture(Size{1000, 700}, start + 100ms);
    sizes.capture(Size{1000, 700}, start + 600ms); // unchanged: the wait is not restarted
    // The last change came at 100 ms and the size must rest for 750 ms, so 849 ms is just too
    // early and 850 ms is enough. The first size, 900 × 700, is never written because it was
    // replaced in time.
    sizes.flush(false, start + 849ms);
    EXPECT_TRUE(recorder.writes.empty());
    sizes.flush(false, start + 850ms);
    EXPECT_THAT(recorder.writes, ::testing::ElementsAre(R"({"width":1000.0,"height":700.0})"));
    sizes.flush(true, start + 900ms); // nothing pending
    sizes.capture(Size{1100, 720}, start + 1s);
    sizes.flush(true, start + 1s);
    // Two in all: the forced flush with nothing pending added none, and the one after the new size
    // wrote at once.
    EXPECT_EQ(recorder.writes.size(), 2u);
}

TEST(WindowSize, AFailedWriteStaysPendingAndTheSizeStaysUsable) {
    TempDir data;
    Recorder recorder;
    recorder.fail = true;
    WindowSize sizes(data.path(), recorder.writer());
    const auto start = WindowSize::Clock::now();
    sizes.capture(Size{1000, 700}, start);
    // The writer throws here, but the exception does not leave flush, and the size remains both
    // current and pending.
    sizes.flush(false, start + 1s);
    ASSERT_TRUE(sizes.current());
    EXPECT_EQ(sizes.current()->width, 1000);
    recorder.fail = false;
    // No new size is captured in between, so this write can only be the one that failed before.
    sizes.flush(false, start + 2s);
    EXPECT_EQ(recorder.writes.size(), 1u);
}

} // namespace
} // namespace orvane_desktop::window_size
