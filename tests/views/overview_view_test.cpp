#include "store/project_store.h"
#include "store/ready_made_projects.h"
#include "views/overview_summary.h"
#include "views/overview_view.h"
#include "views/summary_card.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

QPushButton* button(const QWidget& view, const QString& text) {
    for (QPushButton* candidate : view.findChildren<QPushButton*>()) {
        if (candidate->text() == text && candidate->isVisibleTo(&view)) {
            return candidate;
        }
    }
    return nullptr;
}

QStringList cards(const QWidget& view) {
    QStringList texts;
    for (const SummaryCard* card : view.findChildren<SummaryCard*>()) {
        if (!card->isVisibleTo(&view)) {
            continue;
        }
        QStringList lines;
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            lines << label->text();
        }
        texts << lines.join(u'|');
    }
    return texts;
}

bool hasGroup(const QWidget& view, const QString& title) {
    for (const QGroupBox* box : view.findChildren<QGroupBox*>()) {
        if (box->title() == title && box->isVisibleTo(&view)) {
            return true;
        }
    }
    return false;
}

bool hasLabel(const QWidget& view, const QString& text) {
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == text && label->isVisibleTo(&view)) {
            return true;
        }
    }
    return false;
}

// Four sources (one unmapped, one with an embedded image), three outputs of which one is used
// only by a split segment, one route.
Project knownCounts() {
    Project project = exampleProject();
    project.routes.clear();
    for (int i = 0; i < 3; ++i) {
        Source source = project.sources[0];
        source.id = QUuid::createUuid();
        source.name = QStringLiteral("Feed %1").arg(i);
        project.sources << source;
        if (i < 2) {
            Mapping mapping = project.mappings[0];
            mapping.id = QUuid::createUuid();
            mapping.sourceId = source.id;
            project.mappings << mapping;
        }
    }
    project.sources[1].placeholderImageData = QByteArray(2048, 'x');
    for (int i = 0; i < 2; ++i) {
        Output output = project.outputs[0];
        output.id = QUuid::createUuid();
        project.outputs << output;
    }
    project.routes << CanvasOutputRoute{QUuid::createUuid(), project.canvases[0].id,
                                        project.outputs[0].id};
    return project;
}

TEST(OverviewSummary, CountsAndTexts) {
    Project project = knownCounts();
    project.routes.clear();  // the first output stays routed through the split segment only
    const OverviewSummary summary = OverviewSummary::of(project);
    EXPECT_EQ(summary.outputsSubtitle(), "1 routed, 2 unrouted");
    EXPECT_EQ(summary.removeUnroutedTitle(), "Remove 2 Unrouted Outputs");
    EXPECT_EQ(summary.sourcesSubtitle(), "3 mapped, 1 unmapped");
    EXPECT_EQ(summary.removeUnmappedTitle(), "Remove 1 Unmapped Source");
    EXPECT_EQ(summary.embeddedImageBytes, 2048);
    EXPECT_FALSE(summary.isEmpty);

    const OverviewSummary sample = OverviewSummary::of(exampleProject());
    EXPECT_EQ(sample.sourcesSubtitle(), "1 mapped");
    EXPECT_EQ(sample.removeUnmappedTitle(), std::nullopt);
    EXPECT_EQ(sample.embeddedImageBytes, 0);
    EXPECT_TRUE(OverviewSummary::of(blankProject()).isEmpty);
}

TEST(OverviewView, CardsAndCleanupFromKnownCounts) {
    ProjectStore store(knownCounts());  // the store drops the unmapped source at once
    store.addSource();                  // ... so one is added back
    const OverviewView view(store, std::nullopt);
    EXPECT_EQ(cards(view), (QStringList{"Canvases|1", "Sources|4|3 mapped, 1 unmapped",
                                        "Mappings|3", "Outputs|3|1 routed, 2 unrouted",
                                        "Routes|1", "Splits|1"}));
    EXPECT_FALSE(hasGroup(view, "Quickstart"));
    EXPECT_TRUE(hasLabel(view, "Embedded Images: " + QLocale().formattedDataSize(2048)));
    button(view, "Remove 2 Unrouted Outputs")->click();
    EXPECT_EQ(store.project().outputs.size(), 1);
    EXPECT_EQ(button(view, "Remove 2 Unrouted Outputs"), nullptr);
    button(view, "Remove 1 Unmapped Source")->click();
    EXPECT_EQ(store.project().sources.size(), 3);
    EXPECT_FALSE(hasLabel(view, "Cleanup"));
}

TEST(OverviewView, StaysVisibleWhenTheStoreValidatesAfterItIsShown) {
    ProjectStore store(exampleProject());
    OverviewView view(store, std::nullopt);
    view.show();
    store.addCanvas();
    QSignalSpy validated(&store, &ProjectStore::validationIssuesChanged);
    ASSERT_TRUE(validated.wait(5000));
    int visibleCards = 0;
    for (const SummaryCard* card : view.findChildren<SummaryCard*>()) {
        visibleCards += card->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(visibleCards, 6);
}

TEST(OverviewView, QuickstartOnlyWhileTheProjectIsEmpty) {
    ProjectStore store(blankProject());
    const OverviewView view(store, std::nullopt);
    EXPECT_TRUE(hasGroup(view, "Quickstart"));
    EXPECT_TRUE(hasLabel(view, "Embedded Images: None"));
    EXPECT_TRUE(hasLabel(view, "No issues found."));
    EXPECT_FALSE(button(view, "Load Sample")->isEnabled());
    button(view, "Create Canvas")->click();
    EXPECT_EQ(store.project().canvases.size(), 1);
    EXPECT_FALSE(hasGroup(view, "Quickstart"));
}

TEST(OverviewView, StressTestAndFileActions) {
    ProjectStore store(blankProject());
    int samples = 0;
    ProjectFileActions actions;
    actions.loadSample = [&samples] { ++samples; };
    const OverviewView view(store, actions);
    button(view, "Load Sample")->click();
    EXPECT_EQ(samples, 1);
    EXPECT_FALSE(button(view, "Reset Blank")->isEnabled());  // no such action given
    button(view, "Load Stress Test")->click();
    EXPECT_EQ(store.project().canvases.size(), 4);
    EXPECT_EQ(store.project().sources.size(), 48);
    EXPECT_EQ(store.project().outputs.size(), 8);
}

TEST(OverviewView, NameFieldEditsTheProjectAndIssuesAreListed) {
    const Project sample = exampleProject();
    ProjectStore store(sample);
    const OverviewView view(store, std::nullopt);
    auto* field = view.findChild<QLineEdit*>("projectNameField");
    EXPECT_EQ(field->text(), "Tour A - Main Stage");
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Tour B"));
    EXPECT_EQ(store.project().name, "Tour B");
    EXPECT_GT(store.project().updatedAt, sample.updatedAt);
    auto* list = view.findChild<QListWidget*>("issueMessages");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), store.validationIssues()[0].message());
    EXPECT_EQ(view.integrityMessage(),
              "Round-trip encode/decode succeeded. No data loss detected.");
}

}  // namespace
}  // namespace tavorin
