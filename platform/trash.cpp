#include "platform/trash.hpp"

#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <gio/gio.h>

#include <memory>

namespace orvane::platform {

namespace {

struct Unref {
    void operator()(GFile* file) const { g_object_unref(file); }
    void operator()(GError* error) const { g_error_free(error); }
};

} // namespace

void move_to_trash(const std::filesystem::path& path) {
    std::unique_ptr<GFile, Unref> file(g_file_new_for_path(system_path(path)));
    GError* raw_error = nullptr;
    if (g_file_trash(file.get(), nullptr, &raw_error)) return;
    std::unique_ptr<GError, Unref> error(raw_error);
    throw Error(error ? error->message : "The trash refused the item");
}

} // namespace orvane::platform
