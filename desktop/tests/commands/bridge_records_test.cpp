// The records that cross the bridge against the member list that the interface's types are
// also checked against (desktop/web/src/bridge/members.json): a member renamed, added or made
// optional on one side fails here or in the interface's own test.

#include "app/screenshots.hpp"
#include "auth/account.hpp"
#include "backend-protocol/records.hpp"
#include "commands/launch.hpp"
#include "content/content_removal.hpp"
#include "content/install_plan.hpp"
#include "content/mod_details.hpp"
#include "install/loaders.hpp"
#include "install/metadata.hpp"
#include "instances/content_indexing.hpp"
#include "instances/content_listing.hpp"
#include "mod_updates/rules.hpp"
#include "model/instance.hpp"
#include "model/launch_plan.hpp"
#include "model/memory.hpp"
#include "model/settings.hpp"
#include "net/progress.hpp"
#include "packs/pack_install.hpp"
#include "packs/pack_journal.hpp"
#include "providers/curseforge.hpp"
#include "providers/modrinth.hpp"
#include "providers/modrinth_records.hpp"
#include "session/live_logs.hpp"
#include "session/log_message.hpp"
#include "session/logs.hpp"
#include "session/process.hpp"
#include "session/quick_play.hpp"
#include "session/server_status.hpp"
#include "storage/report.hpp"
#include "support/file_io.hpp"
#include "updates/update_state.hpp"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvane_desktop {
namespace {

namespace json = orvane::json;
namespace core = orvane_core;

/// A record as the native side writes it: its default value with every optional member empty,
/// so that each member the page may find null or absent shows as such.
template <class T>
json::Value sample() {
    // Empty braces give members without an initialiser a zero or empty value, so no indeterminate
    // value is written. The record type must be default constructible for this.
    T value{};
    // Record types without a member description skip this block at compile time and are written
    // with their defaults. It has to be a constexpr test, since listing the members of such a type
    // would not compile.
    if constexpr (boost::describe::has_describe_members<T>::value) {
        using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
        // The lambda is instantiated once per public member, so each call knows the exact type of
        // its field. Members inherited from a base class are not visited, because that would take
        // mod_inherited as well.
        boost::mp11::mp_for_each<Members>([&](auto member) {
            auto& field = value.*member.pointer;
            // The reference has to be stripped from the field's type before the test, or no field
            // would count as optional. The reset matters for an optional whose default is filled:
            // it would hide that the page may find nothing there.
            if constexpr (orvane::is_optional<std::remove_cvref_t<decltype(field)>>::value)
                field = std::nullopt;
        });
    }
    return json::to_value(value);
}

/// Each interface type of the member list, with the native record that it reads.
std::vector<std::pair<std::string, json::Value>> bridge_records() {
    // Names on the left are the interface's and need not match the native type: "PackLink" reads
    // PackOrigin and "GameWindow" reads WindowConfig. Each name may stand here once, since the
    // test removes a type from the member list after checking it and a second entry would find
    // nothing.
    return {
        {"SkinView", sample<core::auth::SkinView>()},
        {"Cape", sample<core::auth::CapeView>()},
        {"AccountView", sample<core::auth::AccountView>()},
        {"AccountChoice", sample<core::auth::AccountChoice>()},
        {"AuthView", sample<core::auth::AuthView>()},
        {"PackLink", sample<core::model::PackOrigin>()},
        {"Instance", sample<core::model::Instance>()},
        {"GameWindow", sample<core::model::WindowConfig>()},
        {"LaunchProgress", sample<core::net::ProgressDetail>()},
        {"LogMessage", sample<core::process::LogMessage>()},
        {"Status", sample<core::process::Status>()},
        {"LivePage", sample<core::live_logs::Page>()},
        {"LogFile", sample<core::logs::LogFile>()},
        {"SavedLog", sample<core::logs::SavedLog>()},
        {"RecentPlay", sample<RecentPlayView>()},
        {"GameVersion", sample<core::metadata::VersionEntry>()},
        {"LoaderVersion", sample<core::loaders::LoaderVersion>()},
        {"Settings", sample<core::settings::Settings>()},
        {"MemoryAdvice", sample<core::memory::Advice>()},
        {"ServerStatus", sample<core::server_status::Status>()},
        {"ManualDownload", sample<core::curseforge::ManualDownload>()},
        {"UpdateView", sample<updates::View>()},
        {"LaunchPlan", sample<core::install::Prepared>()},
        {"Screenshot", sample<screenshots::Screenshot>()},
        {"Gallery", sample<screenshots::Gallery>()},
        {"CleanupPreview", sample<core::storage::CleanupPreview>()},
        {"StorageReport", sample<core::storage::Report>()},
        {"Cleanup", sample<core::storage::Cleanup>()},
        {"Player", sample<orvane_backend_protocol::Player>()},
        {"Contact", sample<orvane_backend_protocol::Contact>()},
        {"Privacy", sample<orvane_backend_protocol::Privacy>()},
        {"Snapshot", sample<orvane_backend_protocol::Snapshot>()},
        {"CatalogueProject", sample<core::modrinth::Project>()},
        {"SearchResult", sample<core::modrinth::Search>()},
        {"SearchOptions", sample<core::modrinth::SearchOptions>()},
        {"Category", sample<core::modrinth::Category>()},
        {"VersionFile", sample<core::modrinth::Artifact>()},
        {"VersionRecord", sample<core::modrinth::Version>()},
        {"GalleryImage", sample<core::modrinth::GalleryImage>()},
        {"ModrinthDetails", sample<core::modrinth::ProjectDetails>()},
        {"CurseForgeMetadata", sample<core::curseforge::ProjectMetadata>()},
        {"TeamMember", sample<core::modrinth::TeamMember>()},
        {"FileStatistics", sample<core::curseforge::PublicFileStats>()},
        {"DependencyPreview", sample<core::install_plan::DependencyPreview>()},
        {"ContentFile", sample<core::model::ModFile>()},
        {"ContentDetails", sample<core::mod_details::Entry>()},
        {"ContentListing", sample<core::instance_content::ContentListing>()},
        {"ContentMembership", sample<core::content_indexing::ContentMembership>()},
        {"RemovedContent", sample<core::content_removal::RemovedContent>()},
        {"UpdateOption", sample<core::mod_updates::UpdateOption>()},
        {"ModUpdate", sample<core::mod_updates::Update>()},
        {"ModUpdateReview", sample<core::mod_updates::Review>()},
        {"VersionChoices", sample<core::mod_updates::VersionChoices>()},
        {"UpdateSelection", sample<core::mod_updates::Selection>()},
        {"UpdatePreview", sample<core::mod_updates::Preview>()},
        {"PackCheckpoint", sample<core::pack_journal::Checkpoint>()},
        {"PackProgress", sample<core::pack_install::Progress>()},
        {"PackInstallRequest", sample<core::pack_journal::Request>()},
        {"PendingPackInstall", sample<core::pack_journal::Pending>()},
    };
}

/// The member list, by type name: each member's name and whether it may be null or absent.
std::map<std::string, std::map<std::string, bool>> listed_members() {
    // ctest names the checkout; run by hand, the test finds it from where it was compiled.
    const char* root = std::getenv("ORVANE_SOURCE_DIR");
    // Both branches lead to the desktop directory. From desktop/tests/commands, two steps up give
    // desktop, and the rest of the path is shared. If the compiler was given a relative path, the
    // second branch works only from the directory that path starts in.
    const auto file = (root ? std::filesystem::path(root) / "desktop"
                            : std::filesystem::path(__FILE__).parent_path() / "../..") /
                      "web/src/bridge/members.json";
    const auto document = json::parse_value(orvane::read_file(file));
    std::map<std::string, std::map<std::string, bool>> listed;
    // Types the page receives and types it sends are merged into one map. If a type stands in both
    // sections its members are joined, and for a name listed twice the entry from "answers" stays,
    // because emplace does not overwrite.
    for (const auto* direction : {"answers", "arguments"}) {
        for (const auto& [type, names] : document.at(direction).as_object()) {
            auto& members = listed[std::string(type)];
            for (const auto& name : names.as_array()) {
                std::string_view text = name.as_string();
                // A trailing question mark is a flag and not part of the name: "title?" is stored
                // as "title" with true, and "title" as "title" with false. The view only points
                // into the parsed document, but the map keeps its own string.
                const bool missable = text.ends_with('?');
                if (missable) text.remove_suffix(1);
                members.emplace(text, missable);
            }
        }
    }
    return listed;
}

// Compares in both directions: each written member must be listed, each listed member must be
// written unless it may be absent, and each listed type must have a native record.
TEST(BridgeRecords, EveryMemberTheNativeSideWritesIsListedAsThePageReadsIt) {
    // Kept as a changeable copy, because types are struck off as they are matched and the
    // remainder is checked at the end.
    auto listed = listed_members();
    for (const auto& [type, value] : bridge_records()) {
        SCOPED_TRACE(type);
        const auto found = listed.find(type);
        // This has to be an assertion that ends the test, since the iterator is dereferenced right
        // after it. The records behind the unlisted one are then not checked in that run.
        ASSERT_NE(found, listed.end()) << "the member list has no " << type;
        const auto& members = found->second;
        const auto& object = value.as_object();
        for (const auto& member : object) {
            const auto entry = members.find(std::string(member.key()));
            EXPECT_NE(entry, members.end()) << "not listed: " << member.key();
            // Guards the dereference, because the expectation above lets the loop go on for an
            // unlisted member. Only a null in the sample demands the question mark; a marked
            // member that holds a value passes too.
            if (entry != members.end() && member.value().is_null()) {
                EXPECT_TRUE(entry->second) << member.key() << " can be null: list it with ?";
            }
        }
        // The other direction catches a member that was renamed or dropped on the native side. An
        // optional one may be left out of the JSON altogether, so only members without the mark
        // have to be present.
        for (const auto& [name, missable] : members) {
            EXPECT_TRUE(missable || object.contains(name)) << "never written: " << name;
        }
        // Must stay behind both loops, because the members reference points into the entry that is
        // erased here.
        listed.erase(found);
    }
    // What is left has a listing but no record above, so a type added only to the member list
    // fails as well.
    for (const auto& [type, members] : listed) ADD_FAILURE() << "no native record for " << type;
}

} // namespace
} // namespace orvane_desktop
