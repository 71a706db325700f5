#pragma once

#include "support/json.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace orvane_core {

namespace java {
/// An inspected Java runtime.
struct Java {
    std::filesystem::path path;
    std::uint32_t major = 0;
    std::string platform;
};
BOOST_DESCRIBE_STRUCT(Java, (), (path, major, platform))
} // namespace java

namespace install {
/// The launch plan. Its arguments still hold the account placeholders ("${auth_access_token}"
/// and the others); the process manager fills them in when it starts the game.
struct Prepared {
    java::Java java;
    std::filesystem::path directory;
    std::vector<std::string> args;
    std::string game_version;
    std::string main_class;
};
BOOST_DESCRIBE_STRUCT(Prepared, (), (java, directory, args, game_version, main_class))
} // namespace install

} // namespace orvane_core
