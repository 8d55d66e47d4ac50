#include "app/canvas_sidebar.h"
#include "app/content_view.h"
#include "app/document_container.h"
#include "app/document_container_view.h"
#include "app/document_controller.h"
#include "app/open_document.h"
#include "store/ready_made_projects.h"
#include "views/new_wall_dialog.h"
#include "support/window_test_fixture.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tavorin {
namespace {

using testing::deleteClosedWidgets;
using testing::menuItem;
using testing::press;
using testing::whenModal;

class DocumentWindowTest : public testing::WindowTest {
protected:
    // An edit as a person makes it: the sidebar's "Canvas" button.
    static void editProject(DocumentWindow& window) {
        window.findChild<QPushButton*>("createCanvasButton")->click();
    }
    static const Project& storedProject(DocumentWindow& window) {
        return window.container().session().store().project();
    }
};

struct MenuItemSpec {
    const char* menu;
    const char* item;
    const char* shortcut;
};

TEST_F(DocumentWindowTest, MenusHaveTheirTextsAndShortcuts) {
    DocumentWindow& window = openWindow(blankProject());
    const MenuItemSpec items[] = {
        {"File", "New Window", "Ctrl+N"},
        {"File", "Open...", "Ctrl+O"},
        {"File", "Save", "Ctrl+S"},
        {"File", "Save As...", "Ctrl+Shift+S"},
        {"File", "Close Window", "Ctrl+W"},
        {"File", "Quit", "Ctrl+Q"},
        {"Edit", "Copy", "Ctrl+C"},
        {"Edit", "Paste", "Ctrl+V"},
        {"Edit", "Duplicate", "Ctrl+D"},
        {"Edit", "Delete", ""},
        {"Edit", "Select All", "Ctrl+A"},
        {"Project", "Replace With File...", "Ctrl+Shift+I"},
        {"Project", "Load Sample Project", ""},
        {"Project", "Reset to Blank", ""},
        {"Project", "New Wall\u2026", "Ctrl+Shift+W"},
        {"Export", "Export Current Project...", "Ctrl+Shift+E"},
        {"Export", "Export Sample Project...", ""},
        {"Export", "Preview Project Report", "Ctrl+Shift+R"},
        {"Export", "Export Project Report (JSON)...", ""},
        {"View", "Project Summary...", "Ctrl+Shift+O"},
        {"View", "Validation Center...", "Ctrl+Shift+V"},
        {"Help", "Check for Updates...", ""},
        {"Help", "NDI\u00AE Licensing & Attribution...", ""},
    };
    for (const MenuItemSpec& spec : items) {
        QAction* action = menuItem(window, spec.menu, QString::fromUtf8(spec.item));
        ASSERT_NE(action, nullptr) << spec.menu << " > " << spec.item;
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(spec.shortcut))) << spec.item;
        EXPECT_TRUE(action->isEnabled()) << spec.item;
    }
    QStringList menus;
    for (QAction* menu : window.menuBar()->actions()) {
        menus.append(menu->text());
    }
    EXPECT_EQ(menus, QStringList({"File", "Edit", "Project", "Export", "View", "Help"}));
}

// Project > New Wall…: the dialog says what it will make or what is wrong, and its wall is one
// undo step.
TEST_F(DocumentWindowTest, NewWallMakesTheWallAsOneUndoStep) {
    DocumentWindow& window = openWindow(blankProject());
    menuItem(window, "Project", QStringLiteral("New Wall\u2026"))->trigger();
    auto* dialog = window.findChild<NewWallDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    const auto field = [dialog](const char* name) {
        return dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
    };
    field("wallPanelWidthMm")->setValue(1100);
    field("wallPanelHeightMm")->setValue(620);
    field("wallGapHorizontalMm")->setValue(17);
    field("wallGapVerticalMm")->setValue(20);
    auto* summary = dialog->findChild<QLabel*>(QStringLiteral("NewWallSummary"));
    EXPECT_EQ(summary->text(),
              QStringLiteral("Makes a canvas of 3870 \u00d7 2195 px with 4 outputs, 2.217 \u00d7 1.260 m."));
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(ok->isEnabled());

    field("wallGapHorizontalMm")->setValue(1200);
    EXPECT_EQ(summary->text(),
              QStringLiteral("The horizontal gap of 1200 mm is wider than a panel (1100 mm)."));
    EXPECT_FALSE(ok->isEnabled());
    field("wallGapHorizontalMm")->setValue(17);
    dialog->findChild<QSpinBox*>(QStringLiteral("wallColumns"))->setValue(3);
    ok->click();

    ProjectStore& store = window.container().session().store();
    ASSERT_EQ(store.project().canvases.size(), 1);
    EXPECT_EQ(store.project().canvases[0].name, QStringLiteral("Wall"));
    EXPECT_EQ(store.project().canvases[0].pixelWidth, 3 * 1920 + 2 * 30);
    EXPECT_EQ(store.project().outputs.size(), 6);
    EXPECT_EQ(store.project().outputs[5].name, QStringLiteral("Wall R2C3"));
    store.undoStack().undo();
    EXPECT_TRUE(store.project().canvases.isEmpty());
    EXPECT_TRUE(store.project().outputs.isEmpty());
}

TEST_F(DocumentWindowTest, OpensAtTheDefaultSizeWithTheEditedMarkerInItsTitle) {
    DocumentWindow& window = openWindow(blankProject());
    EXPECT_EQ(window.size(), QSize(1440, 900));
    EXPECT_EQ(window.windowTitle(), "Untitled[*]");
    EXPECT_FALSE(window.isWindowModified());
    editProject(window);
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_EQ(window.document().project(), storedProject(window));
}

TEST_F(DocumentWindowTest, SaveAsWritesTheProjectAndReopeningGivesItBack) {
    DocumentWindow& window = openWindow(exampleProject());
    editProject(window);
    const QString path = folder_.filePath("show.tvrn");
    whenModal([&path](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->objectName(), "saveProjectDialog");
        testing::chooseFile(files, path);
    });
    menuItem(window, "File", "Save As...")->trigger();

    EXPECT_FALSE(window.isWindowModified());
    EXPECT_EQ(window.windowTitle(), "show.tvrn[*]");
    DocumentController controller(updates_);
    controller.openAtLaunch({path});
    ASSERT_EQ(controller.windows().size(), 1);
    DocumentWindow* reopened = controller.windows().first();
    windows_.append(reopened);
    EXPECT_EQ(reopened->document().project(), storedProject(window));
    EXPECT_EQ(storedProject(*reopened).canvases.size(), 2);
}

TEST_F(DocumentWindowTest, SaveWritesToTheDocumentsOwnFile) {
    const QString path = writeProjectFile(exampleProject(), "own.tvrn");
    DocumentWindow& window = openWindow(exampleProject(), path);
    editProject(window);
    menuItem(window, "File", "Save")->trigger();
    EXPECT_FALSE(window.isWindowModified());
    const auto reread = ProjectDocument::readFile(path);
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(reread.value().project, storedProject(window));
}

TEST_F(DocumentWindowTest, AFailedSaveIsShownAndTheChangesStayUnsaved) {
    DocumentWindow& window =
        openWindow(exampleProject(), folder_.filePath("missing-folder/show.tvrn"));
    editProject(window);
    QString title;
    whenModal([&title](QWidget* alert) {
        title = alert->windowTitle();
        press(alert, QMessageBox::Ok);
    });
    menuItem(window, "File", "Save")->trigger();
    EXPECT_EQ(title, "Save Failed");
    EXPECT_TRUE(window.isWindowModified());
}

TEST_F(DocumentWindowTest, ClosingWithUnsavedChangesAsksAndCancelKeepsTheWindow) {
    DocumentWindow& window = openWindow(blankProject());
    editProject(window);
    QString question;
    whenModal([&question](QWidget* dialog) {
        question = qobject_cast<QMessageBox*>(dialog)->text();
        press(dialog, QMessageBox::Cancel);
    });
    menuItem(window, "File", "Close Window")->trigger();
    EXPECT_EQ(question,
              QStringLiteral(
                  "Do you want to save the changes made to \u201CUntitled\u201D before closing?"));
    EXPECT_TRUE(window.isVisible());

    whenModal([](QWidget* dialog) { press(dialog, QMessageBox::Discard); });
    menuItem(window, "File", "Close Window")->trigger();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(DocumentWindowTest, ClosingCanSaveTheChangesFirst) {
    const QString path = writeProjectFile(blankProject(), "close.tvrn");
    DocumentWindow& window = openWindow(ProjectDocument::readFile(path).value().project, path);
    editProject(window);
    const Project edited = storedProject(window);
    whenModal([](QWidget* dialog) { press(dialog, QMessageBox::Save); });
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ProjectDocument::readFile(path).value().project, edited);
}

TEST_F(DocumentWindowTest, ClosingWithoutChangesDoesNotAskAndStopsTheTick) {
    DocumentWindow& window = openWindow(exampleProject());
    DocumentSession& session = window.container().session();
    EXPECT_TRUE(session.isFrameRefreshRunning());
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(session.isFrameRefreshRunning());
    EXPECT_FALSE(session.isStarted());
}

TEST_F(DocumentWindowTest, LaunchWithoutFilesOpensOneBlankUntitledProject) {
    DocumentController controller(updates_);
    controller.openAtLaunch({});
    ASSERT_EQ(controller.windows().size(), 1);
    DocumentWindow* window = controller.windows().first();
    windows_.append(window);
    EXPECT_EQ(window->document().project().name, "Untitled Project");
    EXPECT_FALSE(window->document().filePath());
}

TEST_F(DocumentWindowTest, AnUnreadableFileAtLaunchIsNamedAndTheOthersStillOpen) {
    const QString good = writeProjectFile(exampleProject(), "good.tvrn");
    const QString bad = folder_.filePath("bad.tvrn");
    QFile broken(bad);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();
    QString text;
    QString reason;
    whenModal([&](QWidget* dialog) {
        auto* alert = qobject_cast<QMessageBox*>(dialog);
        text = alert->text();
        reason = alert->informativeText();
        press(alert, QMessageBox::Ok);
    });
    DocumentController controller(updates_);
    controller.openAtLaunch({bad, good});
    for (DocumentWindow* window : controller.windows()) {
        windows_.append(window);
    }
    EXPECT_TRUE(text.contains(bad)) << text.toStdString();
    EXPECT_EQ(reason, ProjectFile::decode("{ not json").error().description);
    ASSERT_EQ(controller.windows().size(), 1);
    EXPECT_EQ(controller.windows().first()->document().filePath(),
              QFileInfo(good).absoluteFilePath());
}

TEST_F(DocumentWindowTest, QuitClosesEveryWindowAndStopsWhereTheUserCancels) {
    DocumentController controller(updates_);
    controller.openAtLaunch({});
    DocumentWindow* first = controller.windows().first();
    DocumentWindow* second = controller.newWindow();
    windows_.append(first);
    windows_.append(second);
    editProject(*second);

    whenModal([](QWidget* dialog) { press(dialog, QMessageBox::Cancel); });
    menuItem(*first, "File", "Quit")->trigger();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());

    whenModal([](QWidget* dialog) { press(dialog, QMessageBox::Discard); });
    EXPECT_TRUE(controller.closeAll());
    EXPECT_TRUE(controller.windows().isEmpty());
}

TEST_F(DocumentWindowTest, NewWindowOpensABlankProjectBesideTheOthers) {
    DocumentController controller(updates_);
    controller.openAtLaunch({});
    DocumentWindow* first = controller.windows().first();
    windows_.append(first);
    menuItem(*first, "File", "New Window")->trigger();
    ASSERT_EQ(controller.windows().size(), 2);
    windows_.append(controller.windows().last());
    EXPECT_EQ(controller.windows().last()->document().project().name, "Untitled Project");
}

// The open dialogs up now, in any window.
QList<QFileDialog*> openDialogs() {
    QList<QFileDialog*> dialogs;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible()) {
            dialogs.append(dialog);
        }
    }
    return dialogs;
}

// File > Open... in the window, and the file chosen in the one dialog that comes up, on that
// window.
void openWithCtrlO(DocumentWindow& window, const QString& path) {
    menuItem(window, "File", "Open...")->trigger();
    const QList<QFileDialog*> dialogs = openDialogs();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0]->parentWidget(), &window);
    testing::chooseFile(dialogs[0], path);
}

TEST_F(DocumentWindowTest, OpenShowsOneDialogAndOpensTheFileInAWindowOfItsOwn) {
    Project wall = exampleProject();
    wall.name = "Wall";
    const QString wallPath = writeProjectFile(wall, "wall.tvrn");
    const QString samplePath = writeProjectFile(stressTestProject(2, 1, 1), "sample.tvrn");
    DocumentController controller(updates_);
    controller.openAtLaunch({wallPath});
    controller.newWindow();
    ASSERT_EQ(controller.windows().size(), 2);
    DocumentWindow* wallWindow = controller.windows()[0];
    for (DocumentWindow* window : controller.windows()) {
        windows_.append(window);
    }

    openWithCtrlO(*wallWindow, samplePath);
    ASSERT_EQ(controller.windows().size(), 3);
    DocumentWindow* sampleWindow = controller.windows().last();
    windows_.append(sampleWindow);
    EXPECT_EQ(sampleWindow->document().filePath(), QFileInfo(samplePath).absoluteFilePath());
    EXPECT_EQ(storedProject(*sampleWindow).canvases.size(), 2);
    EXPECT_EQ(storedProject(*wallWindow).name, "Wall");
    EXPECT_EQ(wallWindow->document().filePath(), wallPath);
    EXPECT_FALSE(wallWindow->isWindowModified());

    // Saving the new window writes its own file; the wall's file keeps the wall.
    editProject(*sampleWindow);
    menuItem(*sampleWindow, "File", "Save")->trigger();
    EXPECT_EQ(ProjectDocument::readFile(wallPath).value().project.name, "Wall");
    EXPECT_EQ(ProjectDocument::readFile(samplePath).value().project.canvases.size(), 3);

    // A file already open comes to the front, out of the dock; no window is added.
    wallWindow->showMinimized();
    openWithCtrlO(*sampleWindow, wallPath);
    EXPECT_EQ(controller.windows().size(), 3);
    EXPECT_FALSE(wallWindow->isMinimized());

    // A file that cannot be read is named, and nothing else changes.
    const QString broken = folder_.filePath("broken.tvrn");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    QString alert;
    whenModal([&alert](QWidget* dialog) {
        alert = qobject_cast<QMessageBox*>(dialog)->text();
        press(dialog, QMessageBox::Ok);
    });
    openWithCtrlO(*wallWindow, broken);
    EXPECT_TRUE(alert.contains(broken)) << alert.toStdString();
    EXPECT_EQ(controller.windows().size(), 3);
}

TEST_F(DocumentWindowTest, OpenFromAnUntitledWindowWithoutChangesTakesItsPlace) {
    const QString path = writeProjectFile(exampleProject(), "show.tvrn");
    DocumentController controller(updates_);
    controller.openAtLaunch({});
    QPointer<DocumentWindow> untitled = controller.windows().first();
    windows_.append(untitled);
    untitled->setGeometry(QRect(40, 60, 1400, 880));
    const QRect place = untitled->geometry();

    openWithCtrlO(*untitled, path);
    deleteClosedWidgets();
    EXPECT_TRUE(untitled.isNull());
    ASSERT_EQ(controller.windows().size(), 1);
    DocumentWindow* opened = controller.windows().first();
    windows_.append(opened);
    EXPECT_EQ(opened->document().filePath(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(opened->geometry(), place);

    // An untitled window with changes stays.
    DocumentWindow* edited = controller.newWindow();
    windows_.append(edited);
    editProject(*edited);
    openWithCtrlO(*edited, writeProjectFile(blankProject(), "blank.tvrn"));
    EXPECT_EQ(controller.windows().size(), 3);
    EXPECT_TRUE(edited->isVisible());
}

TEST_F(DocumentWindowTest, ReturnInTheOverviewsNameFieldKeepsTheNameAndTheSheet) {
    DocumentWindow& window = openWindow(blankProject());
    menuItem(window, "View", "Project Summary...")->trigger();
    auto* sheet = window.findChild<QDialog*>("projectSummarySheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto* name = sheet->findChild<QLineEdit*>("projectNameField");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Gala");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(storedProject(window).name, "Gala");
    QTest::keyClicks(name, " Night");
    QTest::keyClick(name, Qt::Key_Enter);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(storedProject(window).name, "Gala Night");
}

}  // namespace
}  // namespace tavorin
