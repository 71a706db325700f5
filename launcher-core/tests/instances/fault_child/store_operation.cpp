// Creates an instance in the library of the data directory given, then renames and saves it,
// reporting each step on standard output: "created {id}", "saved", or "failed: {error}". The
// crash tests run it under the fault injector.
#include "instances/store.hpp"

#include <fmt/format.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        fmt::print(stderr, "usage: {} DATA_DIR\n", argv[0]);
        return 2;
    }
    try {
        auto store = orvane_core::store::Store::open(argv[1]);
        auto instance =
            store.create_version("Created", "1.20.1", [](orvane_core::model::Instance&) {});
        fmt::print("created {}\n", orvane::to_string(instance.id));
        std::fflush(stdout);
        instance.name = "Saved";
        store.save(instance, false);
        fmt::print("saved\n");
        return 0;
    } catch (const orvane::Error& error) {
        fmt::print("failed: {}\n", error.text());
        return 1;
    }
}
