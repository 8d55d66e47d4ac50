#include "views/empty_state_view.h"
#include "views/summary_card.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

QStringList labelTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        texts.append(label->text());
    }
    return texts;
}

TEST(SummaryCard, WithoutASubtitleShowsTwoLines) {
    const SummaryCard card("Canvases", 4);
    EXPECT_EQ(labelTexts(card), QStringList({"Canvases", "4"}));
}

TEST(SummaryCard, ShowsZeroAndTheSubtitle) {
    const SummaryCard card("Issues", 0, QString("all clear"));
    EXPECT_EQ(labelTexts(card), QStringList({"Issues", "0", "all clear"}));
}

TEST(EmptyStateView, ShowsItsTitleAndMessage) {
    const EmptyStateView view("No Issues", "The project is valid.");
    EXPECT_EQ(labelTexts(view), QStringList({"No Issues", "The project is valid."}));
}

}  // namespace
}  // namespace tavorin
