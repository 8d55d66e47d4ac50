/*
 * Tests ExternalId on "scheme:value" text. Only a case-sensitive scheme followed directly by a
 * colon at the very start counts, and everything after that first colon is the value, including
 * any later "scheme:" text. valueOrText falls back to the whole text when the scheme does not
 * match, and make builds text that parses back to the given value.
 */
#include "model/external_id.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

TEST(ExternalId, TakesTheSchemeOnlyAtTheStart) {
    // Each row gives the expected valueOf result; hasScheme must agree with whether that value is
    // present, so "ndi:" counts as having the scheme with an empty value.
    const struct {
        const char* text;
        const char16_t* scheme;
        std::optional<QString> value;
        QString valueOrText;
    } cases[] = {
        {"ndi:STUDIO (Cam 1)", u"ndi", QStringLiteral("STUDIO (Cam 1)"), "STUDIO (Cam 1)"},
        {"ndi:STUDIO (ndi:feed)", u"ndi", QStringLiteral("STUDIO (ndi:feed)"), "STUDIO (ndi:feed)"},
        {"STUDIO (ndi:feed)", u"ndi", std::nullopt, "STUDIO (ndi:feed)"},
        {"ndi:", u"ndi", QString(), ""},
        {"ndi", u"ndi", std::nullopt, "ndi"},
        {"NDI:Cam", u"ndi", std::nullopt, "NDI:Cam"},
        {"ndix:Cam", u"ndi", std::nullopt, "ndix:Cam"},
        {"syphon:VJ \u00b7 Main", u"syphon", QStringLiteral("VJ \u00b7 Main"), "VJ \u00b7 Main"},
        {"syphon:syphon:x", u"syphon", QStringLiteral("syphon:x"), "syphon:x"},
        {"decklink:42", u"decklink", QStringLiteral("42"), "42"},
        {"decklink:42", u"ndi", std::nullopt, "decklink:42"},
        {"display:2", u"display", QStringLiteral("2"), "2"},
    };
    for (const auto& c : cases) {
        const ExternalId id(QString::fromUtf8(c.text));
        const QStringView scheme(c.scheme);
        EXPECT_EQ(id.valueOf(scheme), c.value) << c.text;
        EXPECT_EQ(id.hasScheme(scheme), c.value.has_value()) << c.text;
        EXPECT_EQ(id.valueOrText(scheme), c.valueOrText) << c.text;
    }
}

TEST(ExternalId, MakesWhatItParses) {
    // make adds only the prefix, and a value that itself contains "ndi:" still reads back whole,
    // because only the leading scheme is stripped.
    const QString text = ExternalId::make(u"ndi", QStringLiteral("HOST (ndi:out)"));
    EXPECT_EQ(text, QStringLiteral("ndi:HOST (ndi:out)"));
    EXPECT_EQ(ExternalId(text).valueOf(u"ndi"), QStringLiteral("HOST (ndi:out)"));
}

}  // namespace
}  // namespace tavorin
