/*
 * Unpacks a zip entry by entry under one budget that spans the whole run. extract_zip settles an
 * entry's name, exclusion, target path and link checks, then creates a folder or hands the file to
 * write_entry. Failures leave as exceptions, so the first bad entry ends the run.
 */
#include "install/java_resolve.hpp"
#include "support/archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using orvane::Error;

namespace orvane_core::java {

namespace {

void create_folders(const fs::path& folder) {
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) throw orvane::system_error(code);
}

void write_entry(const orvane::archive::ZipReader& zip, std::size_t index,
                 const orvane::archive::ZipEntry& entry, const fs::path& target,
                 orvane::archive::UnpackBudget& budget) {
    // The declared size is charged to the budget before the file is created. The copy then asks
    // for one byte more: with 10 declared, a count of 9 or 11 fails.
    const auto declared = zip.declared_size(index);
    budget.add_bytes(declared);
    create_folders(target.parent_path());
    const int descriptor =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor < 0) throw orvane::errno_error();
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    // What the entry holds past its declared size is never written.
    if (zip.copy_at_most(index, descriptor, declared + 1) != declared)
        throw Error("Archive entry size mismatch");
    // Set through the descriptor after the content, so the umask does not narrow it; 0777 drops
    // the setuid, setgid and sticky bits.
    if (entry.unix_mode && ::fchmod(descriptor, *entry.unix_mode & 0777) != 0)
        throw orvane::errno_error();
}

bool excluded_name(std::string_view name, const std::vector<std::string>& excluded) {
    return std::ranges::any_of(excluded,
                               [&](const std::string& prefix) { return name.starts_with(prefix); });
}

} // namespace

void extract_zip(const fs::path& archive, const fs::path& destination,
                 const std::vector<std::string>& excluded) {
    const orvane::archive::ZipReader zip(archive);
    orvane::archive::UnpackBudget budget(unpack_limits);
    budget.add_entries(zip.size());
    for (std::size_t index = 0; index < zip.size(); ++index) {
        const auto entry = zip.entry(index);
        std::string_view trimmed = entry.name;
        while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
        // Prefixes are matched against the untrimmed name, so that the folder entry "META-INF/"
        // still matches the prefix "META-INF/". A name made only of slashes is skipped.
        if (trimmed.empty() || excluded_name(entry.name, excluded)) continue;
        const auto target = store::lexical_join(destination, trimmed);
        store::reject_symlinks(target);
        if (entry.is_symlink()) throw Error("Archive contains a symlink");
        if (entry.is_directory()) {
            create_folders(target);
        } else {
            write_entry(zip, index, entry, target, budget);
        }
    }
}

} // namespace orvane_core::java
