#pragma once

#include <span>
#include <string_view>

namespace orvane_desktop {
namespace shell {

/// One file of the web front end as the program carries it: its absolute path in the page's
/// origin ("/index.html") and its bytes compressed with Brotli.
struct EmbeddedFile {
    std::string_view path;
    std::string_view compressed;
};

} // namespace shell

/// The front end's build output, compiled into the program.
std::span<const shell::EmbeddedFile> embedded_web_files();

} // namespace orvane_desktop
