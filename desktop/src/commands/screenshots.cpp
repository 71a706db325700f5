/*
 * Lists the screenshots of all instances and moves single ones to the trash. The page identifies a
 * shot by instance id, key, modification time and size, and deletion compares the last two with
 * the file on disk before touching it. One unreadable instance does not stop the listing.
 */
#include "commands/screenshots.hpp"

#include "app/youtube.hpp"
#include "files/deletion.hpp"
#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace orvane_desktop::screenshots {

using orvane::Error;
using orvane_core::model::Instance;

Gallery screenshots(const Library& library) {
    Gallery gallery;
    for (const auto& instance : library.list()) {
        try {
            // Shots go straight into the shared gallery, so any that were added before a failure
            // stay there although the instance is also named as unavailable.
            scan(instance, gallery.shots);
        } catch (const std::exception&) {
            gallery.unavailable.push_back(instance.name);
        }
    }
    return gallery;
}

void delete_screenshot(const Library& library, const orvane::Uuid& instance_id,
                       const std::string& key, std::uint64_t modified, std::uint64_t size) {
    const auto instances = library.list();
    const auto instance = std::ranges::find(instances, instance_id, &Instance::id);
    if (instance == instances.end()) throw Error("Unknown instance");
    const auto path = file_path(instance->directory, key).first;
    struct ::stat status {};
    // lstat does not follow symbolic links, so a link in the file's place is seen as a link and
    // fails the regular-file test below.
    if (::lstat(orvane::system_path(path), &status) != 0) {
        if (errno == ENOENT) return; // nothing left to delete
        throw orvane::errno_error();
    }
    // Type, size and time must all match. The file's time is converted to milliseconds first, the
    // unit in which `modified` is compared.
    const bool unchanged = S_ISREG(status.st_mode) &&
                           static_cast<std::uint64_t>(status.st_size) == size &&
                           modified_milliseconds(status.st_mtim) == modified;
    if (!unchanged) throw Error("This screenshot has changed. Reopen it before deleting it.");
    orvane::with_context("Couldn’t move the screenshot to the trash",
                         [&] { orvane_core::store::deletion::move_to_trash(path); });
}

} // namespace orvane_desktop::screenshots

namespace orvane_desktop {

void add_screenshot_commands(Commands& commands) {
    using Library = screenshots::Library;
    commands.add("screenshots", [](std::shared_ptr<Library> library) {
        return screenshots::screenshots(*library);
    });
    commands.add("delete_screenshot", keys("instanceId", "key", "modified", "size"),
                 [](std::shared_ptr<Library> library, orvane::Uuid instance_id, std::string key,
                    std::uint64_t modified, std::uint64_t size) {
                     screenshots::delete_screenshot(*library, instance_id, key, modified, size);
                 });
    commands.add("youtube_player_base", [] { return youtube::youtube_player_base(); });
}

} // namespace orvane_desktop
