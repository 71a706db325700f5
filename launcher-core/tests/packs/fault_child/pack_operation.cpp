// Opens a launcher on a data directory (which recovers interrupted pack installs) and, when
// asked, runs one journaled pack install or update, for the crash tests.
//
//   pack_operation <data> open
//   pack_operation <data> install|update <pack> <id>
//   pack_operation <data> import <pack> <id>     the one-call install (the id is not used)

#include "launcher/launcher.hpp"
#include "support/error.hpp"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using namespace orvane_core;
    if (argc < 3) return 2;
    const std::string mode = argv[2];
    try {
        const auto launcher = Launcher::open(argv[1]);
        std::cout << "opened\n" << std::flush;
        if (mode == "open") return 0;
        if (argc < 5) return 2;
        if (mode == "import") {
            launcher->import_pack(argv[3], {});
            std::cout << "installed\n";
            return 0;
        }
        const pack_journal::Request request{
            .id = *orvane::parse_uuid(argv[4]),
            .update = mode == "update" ? std::optional(pack_journal::Update{}) : std::nullopt,
            .title = "Pack",
            .source = pack_install::LocalSource{argv[3]},
            .version = std::nullopt,
            .icon = std::nullopt};
        const auto outcome = launcher->run_pending_pack(request, std::nullopt, {});
        if (std::holds_alternative<pack_install::Installed>(outcome)) std::cout << "installed\n";
        return 0;
    } catch (const std::exception& error) {
        std::cout << "error: " << error.what() << "\n";
        return 1;
    }
}
