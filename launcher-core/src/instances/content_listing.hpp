#pragma once

// What the front end is shown of an instance's content folders: the rows with their archive
// details, the number of content files, and the icons of listed files.

#include "content/mod_details.hpp"
#include "instances/store.hpp"
#include "model/content_kind.hpp"
#include "support/guarded.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane_core::instance_content {

struct ContentListing {
    /// The rows of the folder, sorted by file name.
    std::vector<model::ModFile> files;
    /// One entry per row whose file could be read, in row order.
    std::vector<mod_details::Entry> details;
};
BOOST_DESCRIBE_STRUCT(ContentListing, (), (files, details))

/// The rows of the kind's folder and the details of those of the given `bundled` state (of all
/// without it). A pack with a recorded version shows that version's name and number. A row whose
/// link is broken is listed without details.
ContentListing content_listing(orvane::Guarded<store::Store>& store, mod_details::Cache& details,
                               const orvane::Uuid& id, Kind kind, std::optional<bool> bundled);

/// The rows of the kind's folder, taken under the store's mutex.
std::vector<model::ModFile> content_files(orvane::Guarded<store::Store>& store,
                                          const orvane::Uuid& id, Kind kind);

/// The number of content entries in all four folders.
std::size_t content_count(orvane::Guarded<store::Store>& store, const orvane::Uuid& id);

/// The icons of at most 32 listed files as data addresses (null when a file has none); a file
/// whose link is broken is left out. Fails with "Too many mod icons requested", "Invalid mod
/// filename" or the refusal of `Store::content_dir`, whose folder alone is read.
std::map<std::string, std::optional<std::string>>
content_icons(orvane::Guarded<store::Store>& store, mod_details::Cache& details,
              const orvane::Uuid& id, const std::vector<std::string>& filenames, Kind kind);

} // namespace orvane_core::instance_content
