// The gallery in a real WebKit window: needs a display (the test runs under Xvfb).

#include "app/screenshots.hpp"
#include "app/thumbnail.hpp"
#include "commands/screenshots.hpp"
#include "desktop/tests/event_loop.hpp"
#include "tests/testing/temp_dir.hpp"
#include "tests/testing/user_folders.hpp"

#include <gmock/gmock.h>
#include <png.h>

#include <cstdlib>

namespace orvane_desktop::screenshots {
namespace {

namespace fs = std::filesystem;
using orvane_core::model::Instance;

// Set up during static initialization, before any test body runs. The test looks for the deleted
// screenshot in the trash below this folder.
const auto& private_home = orvane::testing::private_user_folders();

// Encodes a plain grey picture of the given size, so that the page can recognise each file by its
// dimensions alone.
std::string png_of(std::uint32_t width, std::uint32_t height) {
    // Three bytes for each pixel, matching `PNG_FORMAT_RGB` below: 48 by 32 takes 4608 bytes.
    // Widening to `size_t` first keeps the product out of 32-bit arithmetic.
    const std::string pixels(std::size_t{width} * height * 3, '\x50');
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed; the second call writes into a
    // buffer of that size. The row stride of 0 means rows without padding.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string bytes(size, '\0');
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

// Lists the gallery through the bridge, loads each thumbnail and full image as the front end
// addresses them, then deletes the first screenshot and lists again.
const char* gallery_page = R"(<script>
const invoke = window.__ORVANE__.invoke;
const report = (line) => invoke("report", {line});
const address = (shot, view) => "screenshot://localhost/" + encodeURIComponent(shot.instanceId) +
  "/" + encodeURIComponent(shot.key) + "?v=" + shot.modified + "-" + shot.size + "&view=" + view;
const load = (src) => new Promise((done) => {
  const image = new Image();
  image.onload = () => done(image.naturalWidth + "x" + image.naturalHeight);
  image.onerror = () => done("failed");
  image.src = src;
});
(async () => {
  const gallery = await invoke("screenshots", {});
  const shots = gallery.shots.sort((a, b) => a.filename.localeCompare(b.filename));
  for (const shot of shots) {
    await report(shot.filename + " thumbnail " + await load(address(shot, "thumbnail")) +
                 " full " + await load(address(shot, "full")));
  }
  await report("escape " + await load(address({...shots[0], key: btoa("../secret.png")}, "full")));
  const first = shots[0];
  await invoke("delete_screenshot", {instanceId: first.instanceId, key: first.key,
                                     modified: first.modified, size: first.size});
  const after = await invoke("screenshots", {});
  await report("after " + after.shots.map((shot) => shot.filename).sort().join(","));
  await report("done");
})().catch((error) => report("error " + JSON.stringify(error)));
</script>)";

// Holds what has to outlive the shell, which each test creates as a local of its own body.
class ScreenshotWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    }

    // Copies the lines while the lock is held, so callers can look through them while the `report`
    // command goes on adding more.
    std::vector<std::string> reported() { return *reports.lock(); }

    orvane::testing::TempDir temp;
    std::string page = testing::compress(gallery_page);
    // Built from `page`, so it has to be declared after it: members are initialized in declaration
    // order.
    std::vector<shell::EmbeddedFile> files{{"/index.html", page}};
    orvane::TaskPool pool;
    orvane::Guarded<std::vector<std::string>> reports;
};

TEST_F(ScreenshotWindow, ThePageListsLoadsAndDeletesScreenshots) {
    Instance instance("Survival", temp / "Survival");
    const auto folder = instance.directory / "screenshots";
    // The name on disk is `0:1\2.png`. It sorts first, which makes it the shot that the page
    // deletes.
    orvane::testing::write_file(folder / "0:1\\2.png", png_of(48, 32));
    // Thumbnails come out 480 wide with the height in proportion: 960 by 640 gives 480 by 320, and
    // the smaller 48 by 32 is enlarged to the same size.
    orvane::testing::write_file(folder / "a.png", png_of(960, 640));
    // The 15000 bytes are 100 by 50 pixels of three bytes each. Its thumbnail is 480 by 240.
    orvane::testing::write_file(folder / "b.jpg",
                                thumbnail::encode_jpeg({100, 50, std::string(15000, 'x')}, 85));
    // Listed by its name although it cannot be decoded: both views fail to load, and it is still
    // there after the deletion.
    orvane::testing::write_file(folder / "c.png", "not a picture");
    // A valid picture outside the gallery folder. If the page's "../secret.png" key reached it,
    // the report would read "escape 4x4", so a failure there cannot be blamed on the file's
    // contents.
    orvane::testing::write_file(instance.directory / "secret.png", png_of(4, 4));
    // The link points at a real picture but must not appear in the gallery, so the expected lines
    // hold no "d.png".
    fs::create_symlink(instance.directory / "secret.png", folder / "d.png");

    // The page is one inline script, which runs only because the policy has 'unsafe-inline'. Its
    // images may come from the `screenshot:` scheme alone.
    shell::Shell shell(shell::ShellOptions{
        .product_name = "Project Orvane",
        .identifier = "app.orvane.tests",
        .storage = temp / "webview",
        .files = shell::AppFiles(files, "default-src 'self'; script-src 'self' 'unsafe-inline'; "
                                        "connect-src ipc:; img-src screenshot:"),
    });
    shell.states().add(std::make_shared<Library>(Library{[&] { return std::vector{instance}; }}));
    Commands commands(pool, shell.states());
    add_screenshot_commands(commands);
    // The page awaits each `report` before going on, so the lines arrive in the order in which it
    // produced them.
    commands.add("report", keys("line"),
                 [this](std::string line) { reports.lock()->push_back(std::move(line)); });
    // The dispatcher and the scheme are in place before the window is built, because the page
    // calls commands and loads images as soon as it runs.
    shell.set_dispatch([&](Call call) { return commands.dispatch(std::move(call)); });
    shell.add_scheme("screenshot", scheme(shell.states(), pool));

    testing::run_until(
        shell, [&] { shell.build({.label = "main", .url = "index.html"}); },
        [&] {
            const auto lines = reported();
            // The empty check guards `back()`, which needs at least one line. A rejected call
            // makes the page report "error" and never "done", so both end the wait, and the
            // comparison below then shows the error text.
            return !lines.empty() && (lines.back() == "done" || lines.back().starts_with("error"));
        });
    // A ":" or "\" is an ordinary character of a file name: that shot is shown and deleted.
    EXPECT_THAT(reported(),
                ::testing::ElementsAre("0:1\\2.png thumbnail 480x320 full 48x32",
                                       "a.png thumbnail 480x320 full 960x640",
                                       "b.jpg thumbnail 480x240 full 100x50",
                                       "c.png thumbnail failed full failed", "escape failed",
                                       "after a.png,b.jpg,c.png", "done"));
    // Deleting moves the file to the trash under its unchanged name and does not erase it.
    EXPECT_TRUE(fs::exists(private_home / ".local/share/Trash/files/0:1\\2.png"));
}

} // namespace
} // namespace orvane_desktop::screenshots
