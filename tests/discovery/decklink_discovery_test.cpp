// The SDI card provider over the simulated driver.
#include "io/sdi/decklink_discovery.h"
#include "io/sdi/decklink_bridge.h"
#include "runtimes/sdi_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavorin {
namespace {

// Simulated driver configuration: each card gives a persistent_id and whether it has an input, an
// output or both; Duplex has both and so shows up in both lists.
constexpr const char* kCards = R"({"cards": [
    {"name": "Playout", "model": "Studio 4K", "persistent_id": 21, "output": true},
    {"name": "Capture", "model": "Mini", "persistent_id": 11, "input": true},
    {"name": "Duplex", "model": "Duo", "persistent_id": 31, "input": true, "output": true}]})";

class DeckLinkDiscoveryTest : public ::testing::Test {
protected:
    DeckLinkDiscoveryTest() {
        // The ScopedEnvironment lives only through this constructor, so the bridge and loader are
        // made while the card list is set.
        const testing::ScopedEnvironment cards("TAVORIN_DECKLINK_SIM", kCards);
        bridge_ = std::make_unique<DeckLinkBridge>(QStringLiteral(SDI_SIM_DRIVER_PATH));
        loader_ = std::make_unique<DeckLinkLoader>(*bridge_);
    }

    // The id is decklink: plus the card's persistent_id, for example decklink:11 for Capture.
    static DetectedSource input(int id, const char* name) {
        return {.id = QStringLiteral("decklink:%1").arg(id),
                .name = QString::fromLatin1(name),
                .type = SourceType::decklink};
    }
    // Every SDI output sits in the SDI group on port SDI, with the card's model as its device.
    static DetectedOutput output(int id, const char* name, const char* model) {
        return {.id = QStringLiteral("decklink:%1").arg(id),
                .name = QString::fromLatin1(name),
                .type = OutputType::sdiOutput,
                .group = QStringLiteral("SDI"),
                .device = QString::fromLatin1(model),
                .port = QStringLiteral("SDI")};
    }

    std::unique_ptr<DeckLinkBridge> bridge_;
    std::unique_ptr<DeckLinkLoader> loader_;
};

// Expected lists follow the order of kCards; a periodic refresh lists no outputs at all, even
// though two cards have one.
TEST_F(DeckLinkDiscoveryTest, ListsInputsAlwaysAndOutputsOnlyOnAFullRefresh) {
    DeckLinkDiscovery discovery(*loader_);
    EXPECT_EQ(discovery.sources(),
              (QList<DetectedSource>{input(11, "Capture"), input(31, "Duplex")}));
    EXPECT_EQ(
        discovery.outputs(RefreshMode::full),
        (QList<DetectedOutput>{output(21, "Playout", "Studio 4K"), output(31, "Duplex", "Duo")}));
    EXPECT_TRUE(discovery.outputs(RefreshMode::periodic).isEmpty());
    EXPECT_EQ(discovery.missingRuntime(), std::nullopt);
}

TEST(DeckLinkDiscoveryWithoutDriverTest, FindsNothingAndSaysWhy) {
    // An empty driver path gives a bridge with no driver loaded.
    DeckLinkBridge bridge{QString()};
    const DeckLinkLoader loader(bridge);
    DeckLinkDiscovery discovery(loader);
    EXPECT_TRUE(discovery.sources().isEmpty());
    EXPECT_TRUE(discovery.outputs(RefreshMode::full).isEmpty());
    EXPECT_EQ(discovery.missingRuntime(), QStringLiteral("DeckLink drivers not installed"));
}

// A driver that loaded but cannot serve cards says why where the missing-driver text would be.
TEST(DeckLinkDiscoveryWithBrokenConfigurationTest, ShowsTheDriversErrorAsTheMissingRuntime) {
    // The card's object repeats the key output, which the simulated driver rejects.
    const testing::ScopedEnvironment cards("TAVORIN_DECKLINK_SIM",
                                           R"({"cards": [{"output": true, "output": false}]})");
    DeckLinkBridge bridge(QStringLiteral(SDI_SIM_DRIVER_PATH));
    const DeckLinkLoader loader(bridge);
    DeckLinkDiscovery discovery(loader);
    EXPECT_TRUE(discovery.sources().isEmpty());
    // The driver's message, carrying its variable name and the card index, replaces the
    // missing-driver text.
    EXPECT_EQ(discovery.missingRuntime(),
              QStringLiteral("Simulated SDI driver: TAVORIN_DECKLINK_SIM: cards[0]: duplicate key "
                             "\"output\""));
}

}  // namespace
}  // namespace tavorin
