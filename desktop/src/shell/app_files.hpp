#pragma once

#include "shell/embedded_files.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane_desktop::shell {

/// One answer of the `app:` scheme.
struct ServedFile {
    std::string bytes;
    std::string content_type;
    /// The content-security policy header, sent with pages only.
    std::optional<std::string> policy;
};

/// The front end's files as the `app:` scheme serves them. Any path that names no file is
/// answered with the page, since the interface routes inside the URL fragment.
class AppFiles {
public:
    AppFiles(std::span<const EmbeddedFile> files, std::string policy);

    /// The file for a request path; nothing only when the table has no page at all.
    std::optional<ServedFile> serve(std::string_view path) const;

private:
    const EmbeddedFile* find(std::string_view path) const;

    std::span<const EmbeddedFile> files_;
    std::string policy_;
};

/// The bytes that Brotli compressed into `compressed`.
std::string brotli_decompress(std::string_view compressed);

} // namespace orvane_desktop::shell
