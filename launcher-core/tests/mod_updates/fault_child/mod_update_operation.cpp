// Applies the update of the mod-update fixture to the first instance of the data directory
// given, or recovers interrupted updates as a start would, reporting on standard output:
// "applied", "recovered", or "failed: {error}". The crash tests run it under the fault injector.
#include "launcher-core/tests/mod_updates/update_fixture.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    using namespace orvane_core;
    if (argc != 3) {
        fmt::print(stderr, "usage: {} DATA_DIR apply|recover\n", argv[0]);
        return 2;
    }
    try {
        const auto store = store::Store::open(argv[1]);
        if (std::string_view(argv[2]) == "recover") {
            mod_updates::transaction::recover_interrupted(store);
            fmt::print("recovered\n");
            return 0;
        }
        const auto instance = store.instances().at(0);
        const auto request = mod_updates::fixture::request(store.data_dir(), instance);
        mod_updates::transaction::apply(store.data_dir(), instance, request.installed,
                                        request.selections, request.downloads);
        fmt::print("applied\n");
        return 0;
    } catch (const orvane::Error& error) {
        fmt::print("failed: {}\n", error.text());
        return 1;
    }
}
