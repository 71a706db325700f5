/*
 * Encodes small generated pictures, writes them into the folders of two temporary instances and
 * checks the listing, the thumbnails and full images, the refusals and the deletion. A picture's
 * path starts at the listing, which gives it a key. Requests of the form /instance id/key then use
 * that key, with the query choosing between thumbnail and full file, and a deletion needs the key
 * together with the listed time and size. The pictures with forged headers serve the refusal test.
 * The last test holds the shared readers itself to show that a further request has to wait.
 */
#include "app/screenshots.hpp"
#include "commands/screenshots.hpp"
#include "tests/testing/matchers.hpp"
#include "tests/testing/temp_dir.hpp"
#include "tests/testing/user_folders.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <png.h>
#include <sys/stat.h>
#include <webp/encode.h>

#include <fstream>
#include <future>

namespace orvane_desktop::screenshots {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::testing::FailsWith;
using orvane_core::model::Instance;
using thumbnail::Picture;

// The trash of these tests is a private one, set before anything asks GLib for the folders.
const auto& private_home = orvane::testing::private_user_folders();

// Fills tightly packed RGB, three bytes a pixel and no padding between rows, which is the layout
// both encoders below are told to expect. Red grows with x and green with y: in a picture 4 wide,
// the last column gets 3 * 255 / 4 = 191.
Picture gradient(std::uint32_t width, std::uint32_t height) {
    // The width is widened to size_t before multiplying, so the byte count is not computed in 32
    // bits.
    Picture picture{width, height, std::string(std::size_t{width} * height * 3, '\0')};
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            auto* pixel = &picture.pixels[(std::size_t{y} * width + x) * 3];
            pixel[0] = static_cast<char>(x * 255 / width);
            pixel[1] = static_cast<char>(y * 255 / height);
            pixel[2] = 40;
        }
    }
    return picture;
}

// Encodes in two passes through libpng's simplified API: the first call has no buffer and only
// reports the size needed, the second writes into a string of that size. The zero row stride means
// that rows follow each other without gaps.
std::string png_of(const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(
        png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0,
                                          nullptr));
    // The second call stores the number of bytes really written in size, so the string is cut to
    // that.
    bytes.resize(size);
    return bytes;
}

// Encodes without loss. The stride is width * 3 because the rows are unpadded. The library
// allocates the output, so the bytes are copied into a string before WebPFree gives the buffer
// back.
std::string webp_of(const Picture& picture) {
    std::uint8_t* output = nullptr;
    const auto size = WebPEncodeLosslessRGB(
        reinterpret_cast<const std::uint8_t*>(picture.pixels.data()), int(picture.width),
        int(picture.height), int(picture.width * 3), &output);
    std::string bytes(reinterpret_cast<const char*>(output), size);
    WebPFree(output);
    return bytes;
}

/// A PNG whose header claims `side` × `side` pixels, far more than any decoding may take.
std::string png_bomb(std::uint32_t side) {
    auto bytes = png_of(gradient(4, 4));
    // IHDR's width and height follow the signature, the chunk length and its type.
    for (int i = 0; i < 4; ++i) {
        // Both numbers are big-endian, so the highest byte goes first. A side of 30000 is 0x7530
        // and is written as 00 00 75 30, at offset 16 for the width and at offset 20 for the
        // height.
        bytes[16 + i] = bytes[20 + i] = static_cast<char>((side >> (24 - 8 * i)) & 0xFF);
    }
    return bytes;
}

/// A JPEG whose frame header claims 60,000 × 60,000 pixels.
std::string jpeg_bomb() {
    auto bytes = thumbnail::encode_jpeg(gradient(8, 8), 85);
    // FF C0 marks a baseline frame header. Two bytes of segment length and one of sample precision
    // follow the marker, which puts the height at offset 5 and the width at offset 7. Each is
    // big-endian, and 60000 is written as EA 60.
    const auto frame = bytes.find("\xFF\xC0");
    for (std::size_t at : {frame + 5, frame + 7}) {
        bytes[at] = static_cast<char>(60000 >> 8);
        bytes[at + 1] = static_cast<char>(60000 & 0xFF);
    }
    return bytes;
}

/// A lossless WebP header of the largest size the format allows, 16,383 × 16,383.
std::string webp_bomb() {
    std::string chunk = "\x2f";
    // The format stores width - 1 in the low 14 bits and height - 1 in the next 14, so 16382
    // stands for 16383, the largest value those bits can express.
    const std::uint32_t bits = 16382u | (16382u << 14);
    for (int i = 0; i < 4; ++i) chunk += static_cast<char>((bits >> (8 * i)) & 0xFF);
    chunk += std::string(32, '\0');
    // RIFF sizes are little-endian, lowest byte first. Here the chunk is 1 + 4 + 32 = 37 bytes,
    // and the body is 8 + 4 + 37 = 49 bytes, counted from the WEBP tag onwards.
    const auto little = [](std::uint32_t value) {
        std::string text;
        for (int i = 0; i < 4; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
        return text;
    };
    const auto body = "WEBPVP8L" + little(std::uint32_t(chunk.size())) + chunk;
    return "RIFF" + little(std::uint32_t(body.size())) + body;
}

void write(const fs::path& path, std::string_view bytes) {
    orvane::testing::write_file(path, bytes);
}

// Gives each test two instances in a temporary folder of its own. The member order matters: the
// instances are made inside temp, so temp has to be constructed before them.
struct Screenshots : ::testing::Test {
    orvane::testing::TempDir temp;
    Instance first = instance("Survival");
    Instance second = instance("Creative");
    // The list is built anew on each call from the fixture's current members. A test can also
    // replace the function, as the refusal test does to add a third instance.
    Library library{[this] { return std::vector{first, second}; }};

    // Creates the instance's own folder but no screenshots folder in it, so an instance that no
    // test writes to is one without screenshots.
    Instance instance(std::string name) {
        Instance made(name, temp / name);
        fs::create_directories(made.directory);
        return made;
    }
    fs::path shot(const Instance& instance, std::string_view name) {
        return instance.directory / "screenshots" / name;
    }
    // Asks as the page would, with the path /instance id/key. The query is empty unless a test
    // gives one, and an empty query means the thumbnail.
    shell::SchemeResponse request(const Instance& instance, std::string_view name,
                                  std::string query = "") {
        return answer(library, {"/" + orvane::to_string(instance.id) + "/" + key_of(name), query});
    }
};

std::vector<std::string> names(const std::vector<Screenshot>& shots) {
    std::vector<std::string> names;
    for (const auto& shot : shots) names.push_back(shot.filename);
    return names;
}

TEST_F(Screenshots, TheGalleryListsPictureFilesOnlyAndSkipsInstancesWithoutAFolder) {
    const auto picture = png_of(gradient(4, 4));
    write(shot(first, "Shot.PNG"), picture);
    // One byte of content is enough here, because the listing goes by the name and does not decode
    // the picture.
    write(shot(first, "b.webp"), "x");
    write(shot(first, "notes.txt"), "x");
    write(shot(first, ".png"), "x");
    // A folder and a symbolic link can both carry a picture's name, yet neither may be listed,
    // even when the link leads to a real picture beside it.
    fs::create_directories(shot(first, "folder.png"));
    fs::create_symlink(shot(first, "Shot.PNG"), shot(first, "a.png"));
    // Sets a fixed modification time after the last write to the file, since writing would change
    // it again. The nanoseconds are cut to milliseconds: 1,700,000,000 s and 123,456,789 ns become
    // 1700000000123.
    struct ::timespec times[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, shot(first, "Shot.PNG").c_str(), times, 0), 0);

    const auto gallery = screenshots(library);
    EXPECT_THAT(names(gallery.shots), ::testing::UnorderedElementsAre("Shot.PNG", "b.webp"));
    // The second instance has no screenshots folder. That counts as having no pictures, not as a
    // folder that cannot be read.
    EXPECT_THAT(gallery.unavailable, ::testing::IsEmpty());
    const auto found = std::ranges::find(gallery.shots, "Shot.PNG", &Screenshot::filename);
    // Compares the whole JSON text, so the field names and their order are fixed as well as the
    // values. The key is the filename in base64 without padding.
    EXPECT_EQ(
        orvane::json::write_value(orvane::json::to_value(*found)),
        R"({"instanceId":")" + orvane::to_string(first.id) +
            R"(","instanceName":"Survival","filename":"Shot.PNG","modified":1700000000123,"size":)" +
            std::to_string(picture.size()) + R"(,"key":"U2hvdC5QTkc"})");
}

TEST_F(Screenshots, AnInstanceWhoseFolderCannotBeReadIsNamedAndTheOthersStillCount) {
    // A plain file where the folder should be makes the listing of this instance fail, which a
    // missing folder does not.
    write(first.directory / "screenshots", "not a folder");
    write(shot(second, "a.png"), "x");
    const auto gallery = screenshots(library);
    EXPECT_THAT(names(gallery.shots), ::testing::ElementsAre("a.png"));
    EXPECT_THAT(gallery.unavailable, ::testing::ElementsAre("Survival"));
}

TEST_F(Screenshots, ThumbnailsOfEachFormatFitTheBoxAsAJpeg) {
    write(shot(first, "wide.png"), png_of(gradient(1920, 1080)));
    write(shot(first, "small.jpg"), thumbnail::encode_jpeg(gradient(100, 50), 90));
    write(shot(first, "tall.webp"), webp_of(gradient(300, 600)));
    const struct {
        const char* name;
        // The expected sizes keep the proportions inside 480 × 320. The wide picture is limited by
        // its width, 1920 / 4 = 480 and 1080 / 4 = 270. The tall one is limited by its height, 600
        // to 320 and so 300 to 160. The small one is enlarged 4.8 times, from 100 × 50 to 480 ×
        // 240.
        std::uint32_t width, height;
    } cases[] = {{"wide.png", 480, 270}, {"small.jpg", 480, 240}, {"tall.webp", 160, 320}};
    for (const auto& expected : cases) {
        // Only a parameter that is exactly view=full asks for the file itself. Other spellings, a
        // missing view and a view without a value all fall back to the thumbnail.
        for (const auto* query : {"", "v=1-2&view=thumbnail", "view=FULL", "view=fully&view"}) {
            const auto response = request(first, expected.name, query);
            ASSERT_EQ(response.status, 200) << expected.name << " " << query;
            EXPECT_EQ(response.content_type, "image/jpeg");
            EXPECT_THAT(
                response.headers,
                ::testing::ElementsAre(std::pair{"X-Content-Type-Options", "nosniff"},
                                       std::pair{"Cache-Control", "private, max-age=86400"}));
            // The body is decoded again, so the sizes checked are those of the picture delivered
            // and not numbers the response claims.
            const auto decoded =
                thumbnail::decode(response.body, thumbnail::Format::jpeg, decode_memory_limit);
            EXPECT_EQ(decoded.width, expected.width) << expected.name;
            EXPECT_EQ(decoded.height, expected.height) << expected.name;
        }
    }
}

TEST_F(Screenshots, TheFullImageIsTheFileUnchangedWhateverTheOrderOfTheQuery) {
    const auto picture = webp_of(gradient(20, 10));
    write(shot(first, "a.webp"), picture);
    for (const auto* query : {"view=full", "v=5-9&view=full", "view=full&v=5-9"}) {
        const auto response = request(first, "a.webp", query);
        EXPECT_EQ(response.status, 200) << query;
        EXPECT_EQ(response.content_type, "image/webp");
        // The bytes must equal the file's. A picture decoded and encoded again would not pass,
        // however similar it looks.
        EXPECT_EQ(response.body, picture);
    }
}

TEST_F(Screenshots, EveryRefusedRequestIsAnEmptyNotFoundThatIsNotCached) {
    // JPEG bytes under a PNG name: the content has to match the format that the name promises, for
    // the full file as well as for the thumbnail.
    write(shot(first, "jpeg.png"), thumbnail::encode_jpeg(gradient(8, 8), 85));
    write(shot(first, "real.png"), png_of(gradient(8, 8)));
    write(shot(first, "bomb.png"), png_bomb(30000));
    write(shot(first, "bomb.jpg"), jpeg_bomb());
    write(shot(first, "bomb.webp"), webp_bomb());
    write(temp / "secret.png", png_of(gradient(8, 8)));
    fs::create_symlink(temp / "secret.png", shot(first, "link.png"));
    // On Linux a colon and a backslash are ordinary characters, so this is one filename inside the
    // folder. It is refused because it is a link.
    fs::create_symlink(temp / "secret.png", shot(first, "c:\\link.png"));
    // Here the instance's folder is itself a link to the first instance's folder. The real picture
    // can be reached through it, but must not be served under that instance. The new id keeps the
    // two instances apart in the list.
    fs::create_symlink(temp / "Survival", temp / "Linked");
    Instance linked = first;
    linked.id = orvane::random_uuid();
    linked.directory = temp / "Linked";
    const auto real_key = key_of("real.png");
    const auto id = orvane::to_string(first.id);
    // The lambda refers to the local variable linked, so the library may be asked only while this
    // test body runs.
    library.list = [&] { return std::vector{first, linked}; };

    // After the mismatched, forged, linked and missing files come the malformed addresses: a
    // padded key, an extra segment, no key, an id short of its first character and an id that no
    // instance has. The key for ../../secret.png names a file that exists, two levels above the
    // screenshots folder.
    const struct {
        std::string path;
        std::string query;
    } refused[] = {
        {"/" + id + "/" + key_of("jpeg.png"), "view=full"},
        {"/" + id + "/" + key_of("jpeg.png"), ""},
        {"/" + id + "/" + key_of("bomb.png"), ""},
        {"/" + id + "/" + key_of("bomb.jpg"), ""},
        {"/" + id + "/" + key_of("bomb.webp"), ""},
        {"/" + id + "/" + key_of("link.png"), "view=full"},
        {"/" + id + "/" + key_of("c:\\link.png"), "view=full"},
        {"/" + id + "/" + key_of("../../secret.png"), "view=full"},
        {"/" + id + "/" + key_of("missing.png"), ""},
        {"/" + orvane::to_string(linked.id) + "/" + real_key, "view=full"},
        {"/" + id + "/" + real_key + "=", "view=full"},
        {"/" + id + "/" + real_key + "/more", "view=full"},
        {"/" + id, ""},
        {"/" + id.substr(1) + "/" + real_key, ""},
        {"/" + orvane::to_string(orvane::random_uuid()) + "/" + real_key, ""},
    };
    for (const auto& [path, query] : refused) {
        const auto response = answer(library, {path, query});
        // Each refusal looks the same from outside, so a page cannot tell a missing file from a
        // forbidden one. The no-store header keeps a browser from holding on to the failure.
        EXPECT_EQ(response.status, 404) << path;
        EXPECT_EQ(response.body, "") << path;
        EXPECT_EQ(response.content_type, std::nullopt);
        EXPECT_THAT(response.headers,
                    ::testing::ElementsAre(std::pair{"Cache-Control", "no-store"}));
    }
    // The counterpart to the refusals: the same id and key are served when nothing is wrong with
    // them, and a doubled leading slash does no harm.
    EXPECT_EQ(answer(library, {"//" + id + "/" + real_key, "view=full"}).status, 200);
}

TEST_F(Screenshots, KeysNameOnlyBareFilesOfAPictureFormat) {
    EXPECT_EQ(key_of("a.png"), "YS5wbmc");
    // No file has been written here, so turning a key into a path does not depend on the file
    // being there.
    EXPECT_EQ(file_path(first.directory, "YS5wbmc").first, shot(first, "a.png"));
    EXPECT_THAT([&] { file_path(first.directory, "YS5wbmc="); }, FailsWith("base64"));
    EXPECT_THAT([&] { file_path(first.directory, key_of("\xff.png")); }, FailsWith("UTF-8"));
    using namespace std::string_view_literals;
    // The names are string views because one contains a zero byte. As a plain C string, a\0.png
    // would end after the a.
    for (const auto name :
         {""sv, "."sv, ".."sv, "a/b.png"sv, "../a.png"sv, "/a.png"sv, "a\0.png"sv}) {
        EXPECT_THAT([&] { file_path(first.directory, key_of(name)); },
                    FailsWith("Invalid screenshot name"))
            << name;
    }
    // These pass as bare filenames and fail on the format. Only the last extension counts, so
    // a.png.gif is not a PNG, and .png has nothing before its dot.
    for (const auto* name : {"a.txt", "a", ".png", "a.png.gif"}) {
        EXPECT_THAT([&] { file_path(first.directory, key_of(name)); },
                    FailsWith("Unsupported screenshot format"))
            << name;
    }
}

TEST_F(Screenshots, ADeletionMovesTheFileToTheTrashOnlyWhileItIsTheOneShown) {
    write(shot(first, "a.png"), png_of(gradient(4, 4)));
    const auto listed = screenshots(library).shots.at(0);
    const auto remove = [&](std::uint64_t modified, std::uint64_t size) {
        delete_screenshot(library, first.id, listed.key, modified, size);
    };
    const auto changed = "This screenshot has changed. Reopen it before deleting it.";
    // The size and the time are each wrong once while the other is right, which proves that both
    // are compared.
    EXPECT_THAT([&] { remove(listed.modified, listed.size + 1); }, FailsWith(changed));
    EXPECT_THAT([&] { remove(listed.modified + 1, listed.size); }, FailsWith(changed));
    EXPECT_TRUE(fs::exists(shot(first, "a.png")));

    remove(listed.modified, listed.size);
    EXPECT_FALSE(fs::exists(shot(first, "a.png")));
    EXPECT_TRUE(fs::exists(private_home / ".local/share/Trash/files/a.png"));
    remove(listed.modified, listed.size); // already gone: nothing to do

    // The name and the instance are checked even though neither request could find a file. A
    // missing file alone is accepted quietly, as the repeated deletion above shows.
    EXPECT_THAT([&] { delete_screenshot(library, first.id, key_of("x/a.png"), 0, 0); },
                FailsWith("Invalid screenshot name"));
    EXPECT_THAT([&] { delete_screenshot(library, orvane::random_uuid(), listed.key, 0, 0); },
                FailsWith("Unknown instance"));
}

TEST_F(Screenshots, NamesWithColonsAndBackslashesAreShownAndDeletedLikeAnyOther) {
    const auto picture = png_of(gradient(8, 4));
    // Each of these is a single filename on Linux, even the one that reads like a Windows path
    // with a parent folder. Every round ends by deleting its file, which is why the next listing
    // again holds exactly one.
    for (const auto* name : {"12:30:00.png", "back\\slash.png", "C:\\..\\x.png", "..:.png"}) {
        write(shot(first, name), picture);
        const auto listed = screenshots(library).shots;
        ASSERT_EQ(listed.size(), 1u) << name;
        EXPECT_EQ(listed[0].filename, name);

        EXPECT_EQ(file_path(first.directory, listed[0].key).first, shot(first, name)) << name;
        const auto full = request(first, name, "view=full");
        EXPECT_EQ(full.status, 200) << name;
        EXPECT_EQ(full.body, picture) << name;
        EXPECT_EQ(request(first, name).status, 200) << name;

        delete_screenshot(library, first.id, listed[0].key, listed[0].modified, listed[0].size);
        EXPECT_FALSE(fs::exists(shot(first, name))) << name;
    }
}

TEST_F(Screenshots, AThirdRequestIsReadOnlyOnceOneOfTheFirstTwoIsDone) {
    write(shot(first, "a.png"), png_of(gradient(4, 4)));
    shell::States states;
    // The scheme finds the library through the states, so it has to be added before the request is
    // served. The copy still lists this fixture's instances.
    states.add(std::make_shared<Library>(library));
    orvane::TaskPool pool;
    const auto serve = scheme(states, pool);
    // Two requests are being read.
    std::optional<orvane::FairSemaphore::Permit> reading(readers().acquire());
    const auto also_reading = readers().acquire();

    std::promise<int> answered;
    // The future is taken before serving, because the answer may arrive on a thread of the pool.
    auto status = answered.get_future();
    serve({"/" + orvane::to_string(first.id) + "/" + key_of("a.png"), ""},
          [&](shell::SchemeResponse response) { answered.set_value(response.status); });
    // The short wait must run out, which shows that the request is held back. The 30 s below are
    // only an upper limit, and a normal run ends as soon as the answer comes.
    EXPECT_EQ(status.wait_for(100ms), std::future_status::timeout);
    reading.reset();
    ASSERT_EQ(status.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(status.get(), 200);
}

} // namespace
} // namespace orvane_desktop::screenshots
