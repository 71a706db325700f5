/*
 * Keeps the extracted native libraries of an instance in a "current" folder and rebuilds them only
 * when needed. A request first compares its inputs with the receipt of the last extraction, then
 * checks the files themselves. If either check fails, the archives are extracted into a staging
 * folder, their contents are hashed, the staging folder replaces "current", and the new receipt is
 * written last. The receipt is thus the only state carried from one call to the next.
 */
#include "install/native_cache.hpp"

#include "install/java_resolve.hpp"
#include "support/digest.hpp"
#include "support/file_io.hpp"
#include "support/text.hpp"

#include <ranges>

namespace fs = std::filesystem;
namespace json = orvane::json;
using orvane::Error;

namespace orvane_core::native_cache {

namespace {

// Part of the compared inputs, so changing it makes receipts written with another number mismatch
// and forces a rebuild.
constexpr int inputs_format = 1;

json::Value inputs_of(const json::Value& profile, const java::Java& java,
                      const std::vector<NativeArchive>& natives) {
    json::Array archives;
    for (const auto& [archive, excluded] : natives)
        archives.push_back(json::Array{json::to_value(archive), json::to_value(excluded)});
    return json::Object{{"format", inputs_format},
                        {"profile", profile},
                        {"platform", json::to_value(java.platform)},
                        {"java_major", java.major},
                        {"archives", std::move(archives)}};
}

std::optional<Receipt> read_receipt(const fs::path& file) {
    try {
        // A receipt that fails to load with an Error counts as none, which leads to a rebuild
        // instead of a failed launch.
        return json::parse<Receipt>(orvane::read_file(file));
    } catch (const Error&) {
        return std::nullopt;
    }
}

/// Whether every file the receipt names is there, unchanged, and nothing else is.
bool still_complete(const net::Network& network, const fs::path& current, const Receipt& receipt) {
    const auto names = files(current);
    // The names are sorted and the map iterates in the same order, so they can be compared pair by
    // pair. A missing or extra file is noticed here, before any checksum is verified.
    if (!std::ranges::equal(
            names, receipt.outputs, {}, {},
            [](const auto& output) -> const auto& { return output.first; }))
        return false;
    for (const auto& [archive, checksum] : receipt.sources) {
        store::reject_symlinks(archive);
        if (!network.verify_file(archive, checksum)) return false;
    }
    for (const auto& [name, checksum] : receipt.outputs) {
        if (!network.verify_file(store::safe_join(current, name), checksum)) return false;
    }
    return true;
}

bool reusable(const net::Network& network, const fs::path& current,
              const std::optional<Receipt>& receipt, const json::Value& inputs, bool no_natives) {
    if (!network.verification || network.verification->rechecks()) return false;
    if (!receipt || receipt->inputs != inputs) return false;
    std::error_code code;
    // symlink_status does not follow links, so a link to a folder is refused, as is a missing
    // folder.
    if (!fs::is_directory(fs::symlink_status(current, code))) return false;
    // With nothing to extract now and nothing recorded then, the existing folder is enough.
    if (no_natives && receipt->outputs.empty()) return true;
    try {
        return still_complete(network, current, *receipt);
    } catch (const Error&) {
        return false; // anything that cannot be checked is rebuilt
    }
}

void check(std::error_code code) {
    if (code) throw orvane::system_error(code);
}

} // namespace

std::vector<std::string> files(const fs::path& folder) {
    std::vector<std::string> names;
    store::reject_symlinks(folder);
    std::error_code code;
    fs::recursive_directory_iterator it(folder, code), end;
    for (; !code && it != end; it.increment(code)) {
        store::reject_symlinks(it->path());
        if (!it->is_regular_file(code) || code) continue;
        auto name = orvane::utf8_lossy(fs::relative(it->path(), folder).native());
        std::ranges::replace(name, '\\', '/');
        names.push_back(std::move(name));
    }
    check(code);
    // still_complete compares this list with a sorted map, so the order matters beyond tidiness.
    std::ranges::sort(names);
    return names;
}

fs::path prepare(const net::Network& network, const fs::path& natives_folder,
                 const json::Value& profile, const java::Java& java,
                 const std::vector<NativeArchive>& natives) {
    const auto current = natives_folder / "current";
    // Stands beside "current", not inside it, where `files` would list it as an output that no
    // receipt names.
    const auto receipt_path = natives_folder / "complete-v1.json";
    store::reject_symlinks(current);
    store::reject_symlinks(receipt_path);
    const auto inputs = inputs_of(profile, java, natives);
    if (reusable(network, current, read_receipt(receipt_path), inputs, natives.empty()))
        return current;

    std::error_code code;
    fs::create_directories(natives_folder, code);
    check(code);
    // Extraction happens away from "current", so an archive that fails throws while the previous
    // folder is still in place.
    orvane::StagingFolder staging(natives_folder);
    Receipt receipt{inputs, {}, {}};
    for (const auto& [archive, excluded] : natives) {
        java::extract_zip(archive, staging.path(), excluded);
        // An archive listed twice keeps one entry, with the later digest.
        receipt.sources.insert_or_assign(archive.string(),
                                         orvane::digest_file(orvane::DigestKind::sha256, archive));
    }
    // Hashed only after the last archive is extracted, so a name that several archives share is
    // recorded as it finally stands.
    for (const auto& name : files(staging.path())) {
        const auto file = store::lexical_join(staging.path(), name);
        store::reject_symlinks(file);
        receipt.outputs.emplace(name, orvane::digest_file(orvane::DigestKind::sha256, file));
    }
    staging.replace(current);
    // Written after the swap, so a new receipt never describes a folder that is not yet in place.
    store::atomic_write(receipt_path, json::write(receipt));
    return current;
}

} // namespace orvane_core::native_cache
