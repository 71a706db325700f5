#include "model/content_kind.hpp"

#include <gmock/gmock.h>

namespace orvane_core::instance_content {
namespace {

// Listings and the content index look a file's record up with every ".disabled" ending gone;
// the managed-content key of a single row drops one.
TEST(ContentKeys, EnabledKeysDropEveryDisabledEndingAndContentKeysOne) {
    struct Case {
        Kind kind;
        std::string_view name;
        std::string_view enabled;
        std::string_view content;
    };
    const Case cases[] = {
        {Kind::Mod, "a.jar", "mods/a.jar", "mods/a.jar"},
        {Kind::Mod, "a.jar.disabled", "mods/a.jar", "mods/a.jar"},
        {Kind::ResourcePack, "a.zip.disabled.disabled", "resourcepacks/a.zip",
         "resourcepacks/a.zip.disabled"},
        {Kind::Shader, "a.zip.disabled.disabled.disabled", "shaderpacks/a.zip",
         "shaderpacks/a.zip.disabled.disabled"},
        {Kind::DataPack, "a.zip.DISABLED", "datapacks/a.zip.DISABLED", "datapacks/a.zip.DISABLED"},
        {Kind::Mod, "a.disabled.jar", "mods/a.disabled.jar", "mods/a.disabled.jar"},
        {Kind::Mod, ".disabled", "mods/", "mods/"},
        {Kind::Mod, ".disabled.disabled", "mods/", "mods/.disabled"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(enabled_key(c.kind, c.name), c.enabled) << c.name;
        EXPECT_EQ(content_key(c.kind, c.name), c.content) << c.name;
    }
}

} // namespace
} // namespace orvane_core::instance_content
