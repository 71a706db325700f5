// Removes "lib.jar" with its dependents from the first instance of the data directory given,
// undoes a removal batch, or imports a mod file, reporting on standard output: "removed {batch}",
// "undone", "imported" or "failed: {error}". The crash tests run it under the fault injector.
#include "instances/store.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    using orvane_core::instance_content::Kind;
    if (argc < 3) {
        fmt::print(stderr, "usage: {} DATA_DIR remove | undo BATCH | import FILE\n", argv[0]);
        return 2;
    }
    try {
        auto store = orvane_core::store::Store::open(argv[1]);
        const auto id = store.instances().at(0).id;
        if (std::string_view(argv[2]) == "undo" && argc == 4) {
            store.undo_content_removal(id, Kind::Mod, *orvane::parse_uuid(argv[3]));
            fmt::print("undone\n");
        } else if (std::string_view(argv[2]) == "import" && argc == 4) {
            store.import_content(id, Kind::Mod, argv[3]);
            fmt::print("imported\n");
        } else {
            const auto removed =
                store.remove_content(id, Kind::Mod, "lib.jar", true, {"app.jar"}, {});
            fmt::print("removed {}\n", orvane::to_string(removed.batch));
        }
        return 0;
    } catch (const orvane::Error& error) {
        fmt::print("failed: {}\n", error.text());
        return 1;
    }
}
