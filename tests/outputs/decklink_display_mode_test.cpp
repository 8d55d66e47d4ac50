/*
 * Checks that resolveDisplayMode picks a mode code from a frame size and rate, and that
 * displayModeHex prints a code in hex.
 */
#include "io/sdi/decklink_display_mode.h"

#include <gtest/gtest.h>

#include <string>

namespace tavorin {
namespace {

// Unpacks the code's four bytes, most significant first, into characters, so each case can name
// its expected mode as text.
std::string codeText(std::uint32_t code) {
    return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

struct ModeCase {
    int width;
    int height;
    double frameRate;
    std::string expected;
};

class ResolveDisplayModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ResolveDisplayModeTest, PicksTheModeOfTheSizeAndNearestListedRate) {
    const ModeCase& mode = GetParam();
    EXPECT_EQ(codeText(resolveDisplayMode(mode.width, mode.height, mode.frameRate)), mode.expected);
}

// Rates between listed ones pick a listed mode: 48 at 1080 lines expects the code given for 24.
// Even a 2048x1080 size and an all-zero request expect a mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, ResolveDisplayModeTest,
    ::testing::Values(ModeCase{1920, 1080, 30, "Hp29"}, ModeCase{1920, 1080, 25, "Hp25"},
                    ModeCase{1920, 1080, 24, "23ps"}, ModeCase{1920, 1080, 60, "Hp59"},
                    ModeCase{1920, 1080, 48, "23ps"}, ModeCase{1280, 720, 25, "hp50"},
                    ModeCase{1280, 720, 60, "hp59"}, ModeCase{3840, 2160, 50, "4k50"},
                    ModeCase{3840, 2160, 10, "4k23"}, ModeCase{2048, 1080, 30, "Hp30"},
                    ModeCase{0, 0, 0, "Hp30"}));

// Digits are upper case and leading zeros are dropped, so 0x0000AB01 prints as AB01.
TEST(DisplayModeHexTest, IsUpperCaseWithoutLeadingZeros) {
    EXPECT_EQ(displayModeHex(0x48703330), QStringLiteral("48703330"));
    EXPECT_EQ(displayModeHex(0x0000AB01), QStringLiteral("AB01"));
}

}  // namespace
}  // namespace tavorin
