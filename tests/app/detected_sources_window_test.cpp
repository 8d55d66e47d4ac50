// A document window offers what discovery finds: a Shared Frames server published by another
// program shows in the workspace's source menus, and choosing it puts that server on the canvas
// as one undoable step.
#include "app/document_container.h"
#include "runtimes/sdi_test_support.h"
#include "io/sharedframes/syphon_server.h"
#include "io/sharedframes/syphon_server_directory.h"
#include "store/ready_made_projects.h"
#include "support/event_wait.h"
#include "support/window_test_fixture.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace tavorin {
namespace {

const QString kStageFeed = QStringLiteral("Lighting Desk \u00b7 Stage Feed");

class DetectedSourcesWindowTest : public testing::WindowTest {
protected:
    // The servers of this test only: the directory lives in a folder of its own.
    QTemporaryDir runtimeDir_;
    testing::ScopedEnvironment runtimeDirSetting_{"XDG_RUNTIME_DIR",
                                                  QFile::encodeName(runtimeDir_.path())};

    static std::unique_ptr<SyphonServer> publish(const QString& name, const QString& appName) {
        auto server = SyphonServer::create(SyphonLoader::shared(), name, appName);
        EXPECT_TRUE(server.ok()) << (server.ok() ? "" : qPrintable(server.error().description));
        return server.ok() ? std::move(server).value() : nullptr;
    }

    static const Project& project(DocumentWindow& window) {
        return window.container().store().project();
    }

    // Opens the tool button's menu as a click would and returns the item with that text.
    static QAction* openMenuItem(QToolButton* button, const QString& text) {
        QMenu* menu = button->menu();
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        menu->hide();
        return nullptr;
    }

    static void choose(QToolButton* button, QAction* item) {
        QTest::mouseClick(button->menu(), Qt::LeftButton, {},
                          button->menu()->actionGeometry(item).center());
    }

    static QStringList mappedNames(DocumentWindow& window) {
        QStringList names;
        for (QWidget* row : window.findChildren<QWidget*>("mappingRow")) {
            for (QLabel* label : row->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    names << label->text();
                    break;
                }
            }
        }
        return names;
    }
};

TEST_F(DetectedSourcesWindowTest, AddSourceOffersAServerOfAnotherProgramAndMapsIt) {
    const auto stage = publish(QStringLiteral("Stage Feed"), QStringLiteral("Lighting Desk"));
    const auto own = publish(QStringLiteral("Wall A"), QStringLiteral("Tavorin"));
    DocumentWindow& window = openWindow(stressTestProject(1, 1, 0));
    auto* add = window.findChild<QToolButton*>("addSourceButton");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(openMenuItem(add, QStringLiteral("Tavorin \u00b7 Wall A")), nullptr);
    QAction* item = openMenuItem(add, kStageFeed);
    ASSERT_NE(item, nullptr);

    choose(add, item);
    ASSERT_EQ(project(window).mappings.size(), 2);
    const Mapping& mapping = project(window).mappings[1];
    const Source& source = project(window).sources.last();
    EXPECT_EQ(mapping.sourceId, source.id);
    EXPECT_EQ(mapping.canvasId, project(window).canvases[0].id);
    EXPECT_EQ(source.name, kStageFeed);
    EXPECT_EQ(source.type, SourceType::syphon);
    EXPECT_EQ(source.externalId,
              QStringLiteral("syphon:") +
                  describeSyphonServer(SyphonLoader::shared(), stage->description()).uuid);
    EXPECT_EQ(window.container().store().undoStack().count(), 1);
    EXPECT_EQ(window.container().store().undoStack().undoText(), QStringLiteral("Add Source"));
    EXPECT_TRUE(testing::waitUntil([&] { return mappedNames(window).contains(kStageFeed); }));
}

TEST_F(DetectedSourcesWindowTest, ChangeSourceSwapsAMappingToAServerThatCameUpLater) {
    DocumentWindow& window = openWindow(stressTestProject(1, 1, 0));
    auto* change = window.findChild<QToolButton*>("changeSourceButton");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(openMenuItem(change, kStageFeed), nullptr);

    const auto stage = publish(QStringLiteral("Stage Feed"), QStringLiteral("Lighting Desk"));
    QAction* item = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (item = openMenuItem(change, kStageFeed)); }));
    const QUuid mappingId = project(window).mappings[0].id;
    choose(change, item);
    ASSERT_EQ(project(window).sources.size(), 1);
    EXPECT_EQ(project(window).sources[0].name, kStageFeed);
    EXPECT_EQ(project(window).mappings[0].id, mappingId);
    EXPECT_EQ(project(window).mappings[0].sourceId, project(window).sources[0].id);
    EXPECT_EQ(window.container().store().undoStack().undoText(), QStringLiteral("Change Source"));
}

TEST_F(DetectedSourcesWindowTest, DiscoveryRunsWhileTheWindowIsOpen) {
    DocumentWindow& window = openWindow(blankProject());
    DiscoveryStore& discovery = window.container().discovery();
    EXPECT_TRUE(discovery.isAutoRefreshing());
    EXPECT_TRUE(discovery.lastRefresh().has_value());
    window.close();
    EXPECT_FALSE(discovery.isAutoRefreshing());
}

}  // namespace
}  // namespace tavorin
