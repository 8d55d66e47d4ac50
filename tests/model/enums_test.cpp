/*
 * Tests the enum helpers of the project model. enumFromRaw maps a stored raw int or string to a
 * case and gives std::nullopt for an unknown one, rawString and rawValue map a case back, allCases
 * lists cases in declaration order, and displayLabel gives display text. Record equality must tell
 * an unset optional from a set, empty one.
 */
#include "model/project.h"

#include <gtest/gtest.h>

using namespace tavorin;

TEST(Enums, RawValuesRoundTripAndUnknownValuesGiveNoCase) {
    EXPECT_EQ(enumFromRaw<Rotation>(270), Rotation::r270);
    EXPECT_EQ(enumFromRaw<Rotation>(45), std::nullopt);
    EXPECT_EQ(enumFromRaw<PlaceholderStyle>(u"smpte_bars"), PlaceholderStyle::smpte);
    // Raw strings need not match case names: "smpte_bars" maps to smpte, while "smpte" itself is
    // unknown.
    EXPECT_EQ(enumFromRaw<PlaceholderStyle>(u"smpte"), std::nullopt);
    EXPECT_EQ(enumFromRaw<CanvasScreenMode>(u"edge_blend"), std::nullopt);
    EXPECT_EQ(rawString(OutputType::sdiOutput), QStringLiteral("sdi_output"));
    EXPECT_EQ(rawValue(Rotation::r90), 90);
}

TEST(Enums, CasesAreListedInDeclarationOrderWithLabels) {
    const auto styles = allCases<PlaceholderStyle>();
    ASSERT_EQ(styles.size(), 13u);
    EXPECT_EQ(styles.front(), PlaceholderStyle::colorBars);
    EXPECT_EQ(styles.back(), PlaceholderStyle::wallTest);
    EXPECT_EQ(displayLabel(PlaceholderStyle::checker), QStringLiteral("Checkerboard"));
    EXPECT_EQ(displayLabel(PlaceholderStyle::resolution), QStringLiteral("Resolution ID"));
    EXPECT_EQ(displayLabel(PlaceholderStyle::wallTest), QStringLiteral("Wall Test Card"));
}

TEST(Records, AbsentOptionalDiffersFromEmptyValue) {
    Source a;
    Source b;
    EXPECT_EQ(a, b);
    // Assigning a null QString still engages the optional, so the two records now differ.
    b.displayName = QString();
    EXPECT_NE(a, b);
}
