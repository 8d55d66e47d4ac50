/*
 * Tests how findOutputDeviceIndex and findInputDeviceIndex pick a card from a loader over four
 * simulated cards. An external id "decklink:<persistent_id>" naming a card of the right direction
 * wins. For output, a name matching a card name or contained model is tried next, and otherwise
 * the first card of the right direction is taken. Without a driver both functions return nullopt.
 */
#include "io/sdi/decklink_device_choice.h"
#include "io/sdi/decklink_bridge.h"
#include "runtimes/sdi_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace tavorin {
namespace {

using testing::ScopedEnvironment;

// Card 0 is input-only, 1 and 2 are output cards of the same model, 3 another input.
constexpr const char* kCards = R"({"cards": [
    {"name": "Capture A", "model": "Studio", "persistent_id": 11, "input": true},
    {"name": "Playout 1", "model": "Studio", "persistent_id": 21, "output": true},
    {"name": "Playout 2", "model": "Studio", "persistent_id": 22, "output": true},
    {"name": "Capture B", "model": "Studio", "persistent_id": 12, "input": true}]})";

class DeckLinkDeviceChoiceTest : public ::testing::Test {
protected:
    // The variable is restored when the constructor ends, so the bridge reads the cards while it
    // is being built. The loader is built afterwards from that bridge.
    DeckLinkDeviceChoiceTest() {
        const ScopedEnvironment cards("TAVORIN_DECKLINK_SIM", kCards);
        bridge_ = std::make_unique<DeckLinkBridge>(QStringLiteral(SDI_SIM_DRIVER_PATH));
        loader_ = std::make_unique<DeckLinkLoader>(*bridge_);
    }

    std::unique_ptr<DeckLinkBridge> bridge_;
    std::unique_ptr<DeckLinkLoader> loader_;
};

// Traced: id 22 gives index 2 and id 11 names an input, so it falls back to 1. "Playout 2" matches
// its name. "Studio" and "Studio 4K Pro" match the model at index 1, skipping input card 0, and
// "decklink:x" falls back to 1.
TEST_F(DeckLinkDeviceChoiceTest,
       OutputTakesTheCardItsExternalIdNamesThenItsNameThenTheFirstOutput) {
    const struct {
        QString name;
        std::optional<QString> externalId;
        int expected;
    } cases[] = {
        {QStringLiteral("DeckLink"), QStringLiteral("decklink:22"), 2},
        {QStringLiteral("DeckLink"), QStringLiteral("decklink:11"), 1},  // an input card: ignored
        {QStringLiteral("Playout 2"), std::nullopt, 2},
        {QStringLiteral("Studio"), std::nullopt, 1},         // model name, skipping the input card
        {QStringLiteral("Studio 4K Pro"), std::nullopt, 1},  // contains the model name
        {QStringLiteral("Nothing Like It"), QStringLiteral("decklink:x"), 1},
    };
    for (const auto& choice : cases) {
        EXPECT_EQ(findOutputDeviceIndex(*loader_, choice.name, choice.externalId), choice.expected)
            << choice.name.toStdString();
    }
}

TEST_F(DeckLinkDeviceChoiceTest, InputTakesTheCardItsExternalIdNamesElseTheFirstInput) {
    EXPECT_EQ(findInputDeviceIndex(*loader_, QStringLiteral("decklink:12")), 3);
    EXPECT_EQ(findInputDeviceIndex(*loader_, QStringLiteral("decklink:11")), 0);
    // Id 21 belongs to an output card, so the choice falls back to the first input, index 0.
    EXPECT_EQ(findInputDeviceIndex(*loader_, QStringLiteral("decklink:21")), 0);
    EXPECT_EQ(findInputDeviceIndex(*loader_, std::nullopt), 0);
}

TEST(DeckLinkDeviceChoiceWithoutCardsTest, FindsNothing) {
    // An empty path means no driver, so the loader lists no cards.
    DeckLinkBridge bridge{QString()};
    const DeckLinkLoader loader(bridge);
    EXPECT_EQ(findOutputDeviceIndex(loader, QStringLiteral("DeckLink"), std::nullopt),
              std::nullopt);
    EXPECT_EQ(findInputDeviceIndex(loader, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace tavorin
