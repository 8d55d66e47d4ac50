#include "app/export_naming.h"
#include "store/ready_made_projects.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

Project named(const QString& name) {
    Project project = blankProject();
    project.name = name;
    return project;
}

TEST(ExportNaming, EmptyNameSuggestsTheDefaultNames) {
    EXPECT_EQ(ExportNaming::projectFilename(named({})), "Tavorin_Project");
    EXPECT_EQ(ExportNaming::reportFilename(named({})), "Tavorin_Project_report");
}

TEST(ExportNaming, SpacesBecomeUnderscoresAndHyphensStay) {
    EXPECT_EQ(ExportNaming::projectFilename(named("Tour A - Main Stage")), "Tour_A_-_Main_Stage");
    EXPECT_EQ(ExportNaming::reportFilename(named("Tour A - Main Stage")),
              "Tour_A_-_Main_Stage_report");
}

TEST(ExportNaming, LettersOfOtherScriptsAreKept) {
    EXPECT_EQ(ExportNaming::sanitizedFilename(QStringLiteral("B\u00FChne")),
              QStringLiteral("B\u00FChne"));
    EXPECT_EQ(ExportNaming::sanitizedFilename(QStringLiteral("\u821E\u53F0 \u0394")),
              QStringLiteral("\u821E\u53F0_\u0394"));
}

TEST(ExportNaming, CombiningMarksAreKept) {
    const QString decomposed = QStringLiteral("Bu\u0308hne");
    EXPECT_EQ(ExportNaming::sanitizedFilename(decomposed), decomposed);
}

TEST(ExportNaming, DoubledUnderscoresAreHalvedInOnePass) {
    EXPECT_EQ(ExportNaming::sanitizedFilename("a  b"), "a_b");
    EXPECT_EQ(ExportNaming::sanitizedFilename("a   b"), "a__b");
}

TEST(ExportNaming, OnlyDisallowedCharactersGiveAnEmptyName) {
    EXPECT_EQ(ExportNaming::sanitizedFilename("###"), "");
}

TEST(ExportNaming, UnderscoresAndHyphensAreStrippedAtBothEnds) {
    EXPECT_EQ(ExportNaming::sanitizedFilename("__wall--"), "wall");
}

TEST(ExportNaming, CharactersOutsideTheBasicPlaneAreOneScalarEach) {
    // An emoji is one disallowed scalar (two UTF-16 units): one underscore, not two.
    EXPECT_EQ(ExportNaming::sanitizedFilename(QStringLiteral("a\U0001F3A5b")), "a_b");
}

TEST(ExportNaming, SampleNameIsTakenAsItStands) {
    EXPECT_EQ(ExportNaming::sampleFilename(), "Tavorin_Sample");
}

}  // namespace
}  // namespace tavorin
