// The Shared Frames provider over this build's library, with servers published by the test.
#include "io/sharedframes/syphon_discovery.h"
#include "discovery/discovery_store.h"
#include "sharedframes/shared_frames_fixture.h"

#include <cstring>

namespace tavorin {
namespace {

// Builds on SharedFramesTest, which supplies loader() and runtimeDir_; each test publishes its own
// servers.
class SyphonDiscoveryTest : public testing::SharedFramesTest {
protected:
    // A failed create is reported by EXPECT_TRUE and yields null, so the test carries on.
    std::unique_ptr<SyphonServer> publish(const QString& name, const QString& appName) const {
        auto server = SyphonServer::create(loader(), name, appName);
        EXPECT_TRUE(server.ok());
        return server.ok() ? std::move(server).value() : nullptr;
    }

    // The uuid read back from the server's own description, used to build the expected ids.
    static QString uuidOf(const SyphonServer& server) {
        return describeSyphonServer(loader(), server.description()).uuid;
    }
};

TEST_F(SyphonDiscoveryTest, ListsEachServerAsApplicationAndNameWithItsId) {
    const auto stage = publish(QStringLiteral("Stage Feed"), QStringLiteral("Lighting Desk"));
    // A server with an empty name is listed under its application name alone.
    const auto nameless = publish(QString(), QStringLiteral("Titler"));
    SyphonDiscovery discovery(loader());
    QList<DetectedSource> sources = discovery.sources();
    // Sorted by name here, since the order discovery returns is not what this test checks.
    std::sort(sources.begin(), sources.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    // The name is application · server, or the application alone for an empty server name; the
    // host is always the application name.
    EXPECT_EQ(sources, (QList<DetectedSource>{
                           {.id = QStringLiteral("syphon:") + uuidOf(*stage),
                            .name = QStringLiteral("Lighting Desk \u00b7 Stage Feed"),
                            .type = SourceType::syphon,
                            .provider = SourceProvider{.appName = "Shared Frames",
                                                       .host = QStringLiteral("Lighting Desk")}},
                           {.id = QStringLiteral("syphon:") + uuidOf(*nameless),
                            .name = QStringLiteral("Titler"),
                            .type = SourceType::syphon,
                            .provider = SourceProvider{.appName = "Shared Frames",
                                                       .host = QStringLiteral("Titler")}}}));
    EXPECT_EQ(discovery.outputs(RefreshMode::periodic),
              QList<DetectedOutput>({{.id = QStringLiteral("syphon:local"),
                                      .name = QStringLiteral("Shared Frames Output (Local)"),
                                      .type = OutputType::syphonOutput,
                                      .group = QStringLiteral("Shared Frames"),
                                      .device = QStringLiteral("Shared Frames")}}));
    EXPECT_EQ(discovery.missingRuntime(), std::nullopt);
}

TEST_F(SyphonDiscoveryTest, TheStoreNeverListsTheServersOfThisApplication) {
    // The same server name twice; only the application name Tavorin sets them apart.
    const auto own = publish(QStringLiteral("Wall A"), QStringLiteral("Tavorin"));
    const auto other = publish(QStringLiteral("Wall A"), QStringLiteral("Media Server"));
    std::vector<std::unique_ptr<DiscoveryProvider>> providers;
    providers.push_back(std::make_unique<SyphonDiscovery>(loader()));
    DiscoveryStore store(std::move(providers));
    store.refresh(RefreshMode::full);
    // The store drops the server published under Tavorin and keeps the other.
    ASSERT_EQ(store.detectedSources().size(), 1);
    EXPECT_EQ(store.detectedSources()[0].name, QStringLiteral("Media Server \u00b7 Wall A"));
    EXPECT_EQ(store.statusMessage(), std::nullopt);
}

TEST_F(SyphonDiscoveryTest, FindsNothingWithoutTheLibrary) {
    // A server is published first, so the empty list must come from the missing library rather
    // than from having no servers.
    const auto stage = publish(QStringLiteral("Stage Feed"), QStringLiteral("Lighting Desk"));
    // A path in the runtime folder that does not exist.
    const SyphonLoader missing({runtimeDir_.filePath(QStringLiteral("missing.so"))});
    SyphonDiscovery discovery(missing);
    EXPECT_TRUE(discovery.sources().isEmpty());
    EXPECT_TRUE(discovery.outputs(RefreshMode::full).isEmpty());
    EXPECT_EQ(discovery.missingRuntime(), QStringLiteral("Shared Frames library not loaded"));
}

// Descriptions written by other libraries may lack our keys: entries whose key names a name
// stand in, each read once.
TEST_F(SyphonDiscoveryTest, ReadsDescriptionsUnderOtherKeysAndSkipsThoseWithoutANameOrBounds) {
    // Builds a description by hand; strncpy with size - 1 leaves the zero-initialised last byte as
    // terminator, so each key and value stays a C string.
    const auto described = [](std::initializer_list<std::pair<const char*, const char*>> pairs) {
        TsfServerDescription description{};
        for (const auto& [key, value] : pairs) {
            // entry_count advances with each pair written.
            TsfDescriptionEntry& entry = description.entries[description.entry_count++];
            std::strncpy(entry.key, key, sizeof entry.key - 1);
            std::strncpy(entry.value, value, sizeof entry.value - 1);
        }
        return description;
    };
    TsfServerDescription unterminated = described({{"name", ""}});
    // Fills the value to its last byte with x, leaving no terminator in it.
    std::memset(unterminated.entries[0].value, 'x', sizeof unterminated.entries[0].value);
    // The count claims far more entries than were written; sourceFor must yield no source from
    // such a description.
    unterminated.entry_count = 1000;
    const struct {
        const char* title;
        TsfServerDescription description;
        std::optional<QString> id;
        QString name;
    } cases[] = {
        {"plain keys", described({{"name", "Out"}, {"appName", "VJ"}, {"uuid", "u-1"}}),
         "syphon:u-1", "VJ \u00b7 Out"},
        {"no id: the display name", described({{"name", "Out"}}), "syphon:Out", "Out"},
        {"an empty name", described({{"uuid", "u-2"}, {"name", ""}, {"appName", "VJ"}}),
         "syphon:u-2", "VJ"},
        {"keys that only name a name",
         described({{"ServerTitle", "Feed"}, {"ServerDisplayName", "Main"}, {"ClientName", "VJ"}}),
         "syphon:VJ \u00b7 Main", "VJ \u00b7 Main"},
        {"nothing named", described({{"width", "1920"}}), std::nullopt, {}},
        {"an unterminated value and a lying count", unterminated, std::nullopt, {}},
    };
    // Without a uuid the id falls back to syphon: plus the display name, as in syphon:VJ · Main,
    // and here ServerDisplayName is used rather than ServerTitle.
    SyphonDiscovery discovery(loader());
    for (const auto& c : cases) {
        const std::optional<DetectedSource> source = discovery.sourceFor(c.description);
        EXPECT_EQ(source.has_value(), c.id.has_value()) << c.title;
        // Id and name are compared only when a source was both expected and returned.
        if (source && c.id) {
            EXPECT_EQ(source->id, *c.id) << c.title;
            EXPECT_EQ(source->name, c.name) << c.title;
        }
    }
}

}  // namespace
}  // namespace tavorin
