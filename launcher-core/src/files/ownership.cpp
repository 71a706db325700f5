#include "files/ownership.hpp"

#include "files/atomic_write.hpp"
#include "support/error.hpp"
#include "support/unique_fd.hpp"

#include <fcntl.h>

namespace orvane_core::store {

void write_marker(const std::filesystem::path& folder, const orvane::Uuid& id) {
    {
        const auto file =
            orvane::open_file(folder / marker_name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        orvane::write_all(file.get(), orvane::to_string(id));
        orvane::sync_data(file.get());
    }
    // The library names the folder on the strength of its marker: a failed sync fails.
    sync_folder(folder);
}

} // namespace orvane_core::store
