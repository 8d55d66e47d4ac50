/*
 * Tests DiscoveryStore over FakeDiscoveryProvider instances whose lists each test sets through
 * shared FakeDiscoveryState, and over CameraDiscovery and DisplayDiscovery fed by lambdas. They
 * cover an empty store before any refresh, merged lists sorted by name, hiding sources a provider
 * calls the project's own outputs, the status text built from missing runtimes, outputs listed
 * only by a full refresh, hot-plug through auto refresh, and dropping a refresh asked for from
 * inside a refresh. Timed tests call startAutoRefresh and then turn the event loop with waitUntil
 * until the expected lists appear.
 */
#include "io/camera/camera_discovery.h"
#include "discovery/discovery_store.h"
#include "io/display/display_discovery.h"
#include "discovery/fake_discovery_provider.h"
#include "support/event_wait.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::FakeDiscoveryProvider;
using testing::FakeDiscoveryState;

DetectedSource ndiSource(const QString& name) {
    return {.id = QStringLiteral("ndi:") + name, .name = name, .type = SourceType::ndi};
}

// Uses the name as the id too, so two records of one name would share an id.
DetectedSource namedSource(const QString& name, SourceType type) {
    return {.id = name, .name = name, .type = type};
}

DetectedOutput namedOutput(const QString& id, const QString& name) {
    return {.id = id, .name = name, .type = OutputType::nativeOutput};
}

// Takes any list whose elements have a name member, so one helper serves both sources and outputs.
QStringList namesOf(const auto& records) {
    QStringList names;
    for (const auto& record : records) {
        names << record.name;
    }
    return names;
}

class DiscoveryStoreTest : public ::testing::Test {
protected:
    // A store over fake providers, in the order given.
    std::unique_ptr<DiscoveryStore> storeOver(
        const std::vector<std::shared_ptr<FakeDiscoveryState>>& states) {
        // Each provider shares its state with the test, so a test can change lists or read
        // sourceQueries after the store owns the provider.
        std::vector<std::unique_ptr<DiscoveryProvider>> providers;
        for (const auto& state : states) {
            providers.push_back(std::make_unique<FakeDiscoveryProvider>(state));
        }
        return std::make_unique<DiscoveryStore>(std::move(providers));
    }

    // Three independent states; each test passes only the ones it needs to storeOver.
    std::shared_ptr<FakeDiscoveryState> ndi_ = std::make_shared<FakeDiscoveryState>();
    std::shared_ptr<FakeDiscoveryState> frames_ = std::make_shared<FakeDiscoveryState>();
    std::shared_ptr<FakeDiscoveryState> cards_ = std::make_shared<FakeDiscoveryState>();
};

TEST_F(DiscoveryStoreTest, StaysEmptyUntilTheFirstRefresh) {
    ndi_->sources = {ndiSource(QStringLiteral("A (B)"))};
    const auto store = storeOver({ndi_});
    EXPECT_TRUE(store->detectedSources().isEmpty());
    EXPECT_FALSE(store->lastRefresh().has_value());
    // A count of 0 shows that building the store queries no provider.
    EXPECT_EQ(ndi_->sourceQueries, 0);
}

TEST_F(DiscoveryStoreTest, SortsEachListByNameIgnoringCaseAndKeepsTheOrderOfEqualNames) {
    // The two Same records keep their default type; only their ids tell them apart.
    ndi_->sources = {namedSource(QStringLiteral("camera C"), SourceType::ndi),
                     {.id = QStringLiteral("first"), .name = QStringLiteral("Same")}};
    cards_->sources = {namedSource(QStringLiteral("Camera A"), SourceType::decklink),
                       {.id = QStringLiteral("second"), .name = QStringLiteral("Same")},
                       namedSource(QStringLiteral("camera B"), SourceType::camera)};
    cards_->outputs = {namedOutput(QStringLiteral("display:2"), QStringLiteral("b screen")),
                       namedOutput(QStringLiteral("display:1"), QStringLiteral("A screen"))};
    const auto store = storeOver({ndi_, cards_});
    // A single refresh merges both providers' lists before sorting.
    store->refresh(RefreshMode::periodic);
    EXPECT_EQ(namesOf(store->detectedSources()),
              QStringList({"Camera A", "camera B", "camera C", "Same", "Same"}));
    // Index 3 is the Same from ndi_, the first provider, so equal names keep the order the
    // providers gave them.
    EXPECT_EQ(store->detectedSources()[3].id, QStringLiteral("first"));
    EXPECT_EQ(namesOf(store->detectedOutputs()), QStringList({"A screen", "b screen"}));
}

TEST_F(DiscoveryStoreTest, HidesTheSourcesAProviderCallsOutputsOfThisProject) {
    // Only the sender ndi_ claims is hidden; the bare Wall A stays because no provider claims it.
    ndi_->sources = {ndiSource(QStringLiteral("STUDIO-MAC (Wall A)")),
                     ndiSource(QStringLiteral("Wall A"))};
    frames_->sources = {namedSource(QStringLiteral("Tavorin \u00b7 Wall A"), SourceType::syphon),
                        namedSource(QStringLiteral("Resolume \u00b7 Main"), SourceType::syphon)};
    ndi_->ownOutputNames = {QStringLiteral("STUDIO-MAC (Wall A)")};
    frames_->ownOutputNames = {QStringLiteral("Tavorin \u00b7 Wall A")};
    const auto store = storeOver({ndi_, frames_});
    store->refresh(RefreshMode::periodic);
    EXPECT_EQ(namesOf(store->detectedSources()),
              QStringList({"Resolume \u00b7 Main", "Wall A"}));

    // With ndi_'s claim cleared its sender comes back while frames_ still hides its own, leaving
    // three of the four sources.
    ndi_->ownOutputNames.clear();
    store->refresh(RefreshMode::periodic);
    EXPECT_EQ(store->detectedSources().size(), 3);
}

TEST_F(DiscoveryStoreTest, StatusNamesTheMissingRuntimesInProviderOrder) {
    ndi_->missingRuntime = QStringLiteral("NDI SDK not loaded");
    frames_->missingRuntime = QStringLiteral("Syphon framework not loaded");
    cards_->missingRuntime = QStringLiteral("DeckLink drivers not installed");
    const auto store = storeOver({ndi_, frames_, cards_});
    store->refresh(RefreshMode::full);
    // The texts are joined by a middle dot between spaces, in the order the providers were passed.
    EXPECT_EQ(store->statusMessage(),
              QStringLiteral("NDI SDK not loaded \u00b7 Syphon framework not loaded \u00b7 "
                             "DeckLink drivers not installed"));

    ndi_->missingRuntime.reset();
    frames_->missingRuntime.reset();
    cards_->missingRuntime.reset();
    // With nothing missing the status is an empty optional rather than an empty string, and a
    // periodic refresh is enough to clear it.
    store->refresh(RefreshMode::periodic);
    EXPECT_FALSE(store->statusMessage().has_value());
}

TEST_F(DiscoveryStoreTest, OnlyTheFirstRefreshListsOutputsThatCostAFullEnumeration) {
    cards_->outputs = {namedOutput(QStringLiteral("display:1"), QStringLiteral("Screen"))};
    // Listed only by full refreshes.
    cards_->fullRefreshOutputs = {
        {.id = QStringLiteral("decklink:7"), .name = QStringLiteral("Card"),
         .type = OutputType::sdiOutput}};
    const auto store = storeOver({cards_});
    QSignalSpy outputsChanged(store.get(), &DiscoveryStore::detectedOutputsChanged);
    // The check right after this call already sees Card, so the first refresh is full and has run
    // before startAutoRefresh returns.
    store->startAutoRefresh(0.01);
    EXPECT_EQ(namesOf(store->detectedOutputs()), QStringList({"Card", "Screen"}));
    // The second change signal comes from a later periodic refresh that drops the card.
    ASSERT_TRUE(testing::waitUntil([&] { return outputsChanged.size() == 2; }));
    EXPECT_EQ(namesOf(store->detectedOutputs()), QStringList({"Screen"}));
}

TEST_F(DiscoveryStoreTest, HotPlugShowsAtTheNextPeriodicRefresh) {
    // Shared lists the lambdas read on each call, so the test can plug devices in between
    // refreshes.
    const auto cameras = std::make_shared<QList<CameraDiscovery::Camera>>();
    const auto displays = std::make_shared<QList<DisplayDiscovery::Display>>();
    std::vector<std::unique_ptr<DiscoveryProvider>> providers;
    providers.push_back(std::make_unique<CameraDiscovery>([cameras] { return *cameras; }));
    providers.push_back(std::make_unique<DisplayDiscovery>([displays] { return *displays; }));
    DiscoveryStore store(std::move(providers));
    QSignalSpy sourcesChanged(&store, &DiscoveryStore::detectedSourcesChanged);
    store.startAutoRefresh(0.01);
    EXPECT_TRUE(store.detectedSources().isEmpty());

    *cameras = {{QStringLiteral("/dev/video0"), QStringLiteral("USB Camera")}};
    *displays = {{QStringLiteral("HDMI-1"), {1920, 1080}}, {QStringLiteral("DP-2"), {3840, 2160}}};
    ASSERT_TRUE(testing::waitUntil([&] { return store.detectedOutputs().size() == 2; }));
    ASSERT_TRUE(testing::waitUntil([&] { return !store.detectedSources().isEmpty(); }));
    // A camera's id is camera: plus its device path, its name is its label, and its provider app
    // is V4L2.
    EXPECT_EQ(store.detectedSources().first(),
              (DetectedSource{.id = QStringLiteral("camera:/dev/video0"),
                              .name = QStringLiteral("USB Camera"),
                              .type = SourceType::camera,
                              .provider = SourceProvider{.appName = QStringLiteral("V4L2")}}));
    // Displays are numbered from 1 in list order, so HDMI-1 becomes display:1 named Display 1,
    // with the connector as port and its size as resolution.
    EXPECT_EQ(store.detectedOutputs().first(),
              (DetectedOutput{.id = QStringLiteral("display:1"),
                              .name = QStringLiteral("Display 1"),
                              .type = OutputType::nativeOutput,
                              .device = QStringLiteral("display:1"),
                              .port = QStringLiteral("HDMI-1"),
                              .resolution = PixelSize{1920, 1080}}));
    // DP-2, the second display, stays last since Display 1 sorts before Display 2.
    EXPECT_EQ(store.detectedOutputs().last().port, QStringLiteral("DP-2"));

    cameras->clear();
    ASSERT_TRUE(testing::waitUntil([&] { return store.detectedSources().isEmpty(); }));
    // Exactly two changes, the camera arriving and leaving, so refreshes that find the same list
    // emit no signal.
    EXPECT_EQ(sourcesChanged.size(), 2);
}

TEST_F(DiscoveryStoreTest, ListsACameraSeenTwiceOnce) {
    // Both entries share the device id usb-1, and the provider keeps just one.
    CameraDiscovery cameras([] {
        return QList<CameraDiscovery::Camera>{{QStringLiteral("usb-1"), QStringLiteral("Cam")},
                                              {QStringLiteral("usb-1"), QStringLiteral("Cam")}};
    });
    EXPECT_EQ(cameras.sources().size(), 1);
}

TEST_F(DiscoveryStoreTest, ARefreshAskedForDuringARefreshIsDropped) {
    struct ReentrantProvider : DiscoveryProvider {
        DiscoveryStore* store = nullptr;
        int queries = 0;
        QList<DetectedSource> sources() override {
            ++queries;
            // Were this nested call run, it would call sources() again and recurse without end;
            // the store drops it instead.
            store->refresh(RefreshMode::periodic);
            return {};
        }
    };
    auto provider = std::make_unique<ReentrantProvider>();
    ReentrantProvider* reentrant = provider.get();
    std::vector<std::unique_ptr<DiscoveryProvider>> providers;
    providers.push_back(std::move(provider));
    DiscoveryStore store(std::move(providers));
    // Set through the raw pointer kept above, after the store has taken ownership of the provider.
    reentrant->store = &store;
    store.refresh(RefreshMode::full);
    // One query shows the nested refresh never reached the provider, while the outer refresh still
    // completed.
    EXPECT_EQ(reentrant->queries, 1);
    ASSERT_TRUE(store.lastRefresh().has_value());
}

}  // namespace
}  // namespace tavorin
