#include "app/attribution_button.h"
#include "app/command_broadcaster.h"
#include "app/document_container.h"
#include "app/document_container_view.h"
#include "app/open_document.h"
#include "app/output_live_switch.h"
#include "app/tavorin_commands.h"
#include "store/ready_made_projects.h"
#include "views/project_report_preview_view.h"
#include "support/window_test_fixture.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>

namespace tavorin {
namespace {

using testing::deleteClosedWidgets;
using testing::menuItem;
using testing::press;
using testing::whenModal;

class DocumentContainerTest : public testing::WindowTest {
protected:
    static const Project& storedProject(DocumentWindow& window) {
        return window.container().session().store().project();
    }
    template <typename Dialog = QDialog>
    static Dialog* openSheet(DocumentWindow& window, const QString& objectName) {
        for (Dialog* dialog : window.findChildren<Dialog*>(objectName)) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }
    // The file name the save dialog suggests, without its folder and suffix.
    static QString suggestedName(QFileDialog* dialog) {
        return QFileInfo(dialog->selectedFiles().value(0)).completeBaseName();
    }
    QString writeBytes(const QString& name, const QByteArray& bytes) {
        QFile file(folder_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    static void chooseInImportDialog(DocumentWindow& window, const QString& path) {
        auto* dialog = openSheet<QFileDialog>(window, "importDialog");
        ASSERT_NE(dialog, nullptr);
        testing::chooseFile(dialog, path);
    }
};

TEST_F(DocumentContainerTest, AMenuCommandReachesEveryOpenWindow) {
    DocumentWindow& first = openWindow(blankProject());
    DocumentWindow& second = openWindow(blankProject());
    menuItem(first, "Project", "Load Sample Project")->trigger();
    EXPECT_EQ(storedProject(first), exampleProject());
    EXPECT_EQ(storedProject(second), exampleProject());
    EXPECT_EQ(second.document().project(), exampleProject());
    EXPECT_TRUE(second.isWindowModified());
}

TEST_F(DocumentContainerTest, ResetToBlankActsOnBothWindows) {
    const QString path = writeProjectFile(exampleProject(), "sample.tvrn");
    DocumentWindow& first = openWindow(exampleProject(), path);
    DocumentWindow& second = openWindow(stressTestProject(2, 2, 2));
    menuItem(second, "Project", "Reset to Blank")->trigger();
    for (DocumentWindow* window : {&first, &second}) {
        EXPECT_EQ(storedProject(*window).name, "Untitled Project");
        EXPECT_TRUE(storedProject(*window).canvases.isEmpty());
        EXPECT_EQ(storedProject(*window).createdAt, storedProject(*window).updatedAt);
    }
    EXPECT_EQ(first.document().filePath(), path);
}

TEST_F(DocumentContainerTest, ACommandPostedWithNoWindowOpenDoesNothing) {
    CommandBroadcaster::instance().post(TavorinCommands::menuResetBlank);
    SUCCEED();
}

TEST_F(DocumentContainerTest, ImportOfABrokenFileShowsImportFailedAndKeepsTheProject) {
    DocumentWindow& window = openWindow(exampleProject());
    const QByteArray broken = R"({"name": "Half a project"})";
    const QString path = writeBytes("broken.tvrn", broken);
    menuItem(window, "Project", "Replace With File...")->trigger();
    chooseInImportDialog(window, path);

    auto* alert = openSheet<QMessageBox>(window, "importFailedAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Import Failed");
    EXPECT_EQ(alert->text(), ProjectFile::decode(broken).error().description);
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().first()->text(), "OK");
    EXPECT_EQ(alert->buttonRole(alert->buttons().first()), QMessageBox::RejectRole);
    EXPECT_EQ(storedProject(window), exampleProject());
    EXPECT_FALSE(window.isWindowModified());
    alert->buttons().first()->click();
    EXPECT_EQ(openSheet<QMessageBox>(window, "importFailedAlert"), nullptr);
}

TEST_F(DocumentContainerTest, ImportOfAnEmptyFileFailsToo) {
    DocumentWindow& window = openWindow(exampleProject());
    menuItem(window, "Project", "Replace With File...")->trigger();
    chooseInImportDialog(window, writeBytes("empty.tvrn", {}));
    EXPECT_NE(openSheet<QMessageBox>(window, "importFailedAlert"), nullptr);
    EXPECT_EQ(storedProject(window), exampleProject());
}

TEST_F(DocumentContainerTest, ImportReplacesTheProjectButKeepsTheWindowsFile) {
    const QString own = writeProjectFile(blankProject(), "own.tvrn");
    DocumentWindow& window = openWindow(ProjectDocument::readFile(own).value().project, own);
    const Project stress = stressTestProject(2, 3, 2);
    menuItem(window, "Project", "Replace With File...")->trigger();
    chooseInImportDialog(window, writeProjectFile(stress, "stress.tvrn"));
    EXPECT_EQ(storedProject(window), stress);
    EXPECT_EQ(window.document().filePath(), own);
    EXPECT_TRUE(window.isWindowModified());
}

TEST_F(DocumentContainerTest, ReplacingAnEditedProjectAsksFirst) {
    DocumentWindow& window = openWindow(blankProject());
    window.container().session().store().addCanvas();
    const Project edited = storedProject(window);
    QString question;
    whenModal([&question](QWidget* dialog) {
        question = qobject_cast<QMessageBox*>(dialog)->text();
        press(dialog, QMessageBox::Cancel);
    });
    menuItem(window, "Project", "Load Sample Project")->trigger();
    EXPECT_TRUE(question.contains("before its project is replaced by the sample project"));
    EXPECT_EQ(storedProject(window), edited);

    whenModal([](QWidget* dialog) { press(dialog, QMessageBox::Discard); });
    menuItem(window, "Project", "Load Sample Project")->trigger();
    EXPECT_EQ(storedProject(window), exampleProject());
}

TEST_F(DocumentContainerTest, ExportCurrentSuggestsTheSanitisedNameAndWritesTheProject) {
    DocumentWindow& window = openWindow(exampleProject());
    menuItem(window, "Export", "Export Current Project...")->trigger();
    auto* dialog = openSheet<QFileDialog>(window, "exportProjectDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(suggestedName(dialog), "Tour_A_-_Main_Stage");
    const QString path = folder_.filePath("exported.tvrn");
    testing::chooseFile(dialog, path);
    EXPECT_EQ(ProjectDocument::readFile(path).value().project, exampleProject());
}

TEST_F(DocumentContainerTest, ExportsOfAnUnnamedProjectSuggestTheDefaultNames) {
    Project unnamed = blankProject();
    unnamed.name.clear();
    DocumentWindow& window = openWindow(unnamed);
    menuItem(window, "Export", "Export Current Project...")->trigger();
    EXPECT_EQ(suggestedName(openSheet<QFileDialog>(window, "exportProjectDialog")),
              "Tavorin_Project");
    menuItem(window, "Export", "Export Project Report (JSON)...")->trigger();
    EXPECT_EQ(suggestedName(openSheet<QFileDialog>(window, "exportReportDialog")),
              "Tavorin_Project_report");
}

TEST_F(DocumentContainerTest, ReportExportSuggestsTheReportNameAndWritesTheReport) {
    DocumentWindow& window = openWindow(exampleProject());
    menuItem(window, "Export", "Export Project Report (JSON)...")->trigger();
    auto* dialog = openSheet<QFileDialog>(window, "exportReportDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(suggestedName(dialog), "Tour_A_-_Main_Stage_report");
    const QString path = folder_.filePath("report.json");
    testing::chooseFile(dialog, path);
    const auto report = ProjectReportDocument::readFile(path);
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report.value().report.projectName, "Tour A - Main Stage");
}

TEST_F(DocumentContainerTest, SampleExportSuggestsTavorinSampleAndWritesTheSample) {
    DocumentWindow& window = openWindow(blankProject());
    menuItem(window, "Export", "Export Sample Project...")->trigger();
    auto* dialog = openSheet<QFileDialog>(window, "exportProjectDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(suggestedName(dialog), "Tavorin_Sample");
    const QString path = folder_.filePath("sample.tvrn");
    testing::chooseFile(dialog, path);
    EXPECT_EQ(ProjectDocument::readFile(path).value().project, exampleProject());
}

TEST_F(DocumentContainerTest, AnExportThatCannotBeWrittenIsShown) {
    DocumentWindow& window = openWindow(exampleProject());
    menuItem(window, "Export", "Export Current Project...")->trigger();
    auto* dialog = openSheet<QFileDialog>(window, "exportProjectDialog");
    ASSERT_NE(dialog, nullptr);
    testing::chooseFile(dialog, folder_.filePath("missing-folder/show.tvrn"));
    auto* alert = openSheet<QMessageBox>(window, "exportFailedAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Export Failed");
    EXPECT_FALSE(alert->informativeText().isEmpty());
}

TEST_F(DocumentContainerTest, PreviewReportShowsTheSheetWhoseExportStartsAReportExport) {
    DocumentWindow& window = openWindow(exampleProject());
    menuItem(window, "Export", "Preview Project Report")->trigger();
    QDialog* sheet = openSheet(window, "reportPreviewSheet");
    ASSERT_NE(sheet, nullptr);
    auto* preview = sheet->findChild<ProjectReportPreviewView*>();
    ASSERT_NE(preview, nullptr);
    const auto shown = ProjectReport::decode(preview->jsonText().toUtf8());
    ASSERT_TRUE(shown.ok());
    EXPECT_EQ(shown.value().projectName, "Tour A - Main Stage");
    sheet->findChild<QPushButton*>("exportButton")->click();
    EXPECT_NE(openSheet<QFileDialog>(window, "exportReportDialog"), nullptr);
    EXPECT_TRUE(sheet->isVisible());
    sheet->findChild<QPushButton*>("closeButton")->click();
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(DocumentContainerTest, TheAttributionButtonOpensTheSheetInEveryWindow) {
    DocumentWindow& first = openWindow(blankProject());
    DocumentWindow& second = openWindow(exampleProject());
    first.findChild<AttributionButton*>()->click();
    QDialog* firstSheet = openSheet(first, "ndiLicensingSheet");
    QDialog* secondSheet = openSheet(second, "ndiLicensingSheet");
    ASSERT_NE(firstSheet, nullptr);
    ASSERT_NE(secondSheet, nullptr);
    secondSheet->findChild<QPushButton*>("doneButton")->click();
    EXPECT_FALSE(secondSheet->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(firstSheet, &escape);
    EXPECT_FALSE(firstSheet->isVisible());
}

TEST_F(DocumentContainerTest, TheViewMenuOpensTheSummaryAndTheValidationCenterInEveryWindow) {
    DocumentWindow& first = openWindow(blankProject());
    DocumentWindow& second = openWindow(exampleProject());
    const struct {
        const char* item;
        const char* command;
        const char* sheet;
    } cases[] = {
        {"Project Summary...", "com.tavorin.menu.showSummary", "projectSummarySheet"},
        {"Validation Center...", "com.tavorin.menu.showValidation", "validationCenterSheet"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QString::fromLatin1(c.command),
                  c.sheet == QStringLiteral("projectSummarySheet")
                      ? TavorinCommands::menuShowSummary
                      : TavorinCommands::menuShowValidation);
        menuItem(first, "View", c.item)->trigger();
        QDialog* firstSheet = openSheet(first, c.sheet);
        QDialog* secondSheet = openSheet(second, c.sheet);
        ASSERT_NE(firstSheet, nullptr) << c.item;
        ASSERT_NE(secondSheet, nullptr) << c.item;
        EXPECT_EQ(secondSheet->windowModality(), Qt::WindowModal);
        EXPECT_GE(secondSheet->width(), 980);
        EXPECT_GE(secondSheet->height(), 700);
        for (QDialog* sheet : {firstSheet, secondSheet}) {
            for (QPushButton* done : sheet->findChildren<QPushButton*>()) {
                if (done->text() == "Done") {
                    done->click();
                }
            }
            EXPECT_FALSE(sheet->isVisible()) << c.item;
        }
    }
}

TEST_F(DocumentContainerTest, AQuickFixInTheValidationCenterEditsTheDocument) {
    DocumentWindow& window = openWindow(exampleProject());
    menuItem(window, "View", "Validation Center...")->trigger();
    QDialog* sheet = openSheet(window, "validationCenterSheet");
    ASSERT_NE(sheet, nullptr);
    QPushButton* fix = nullptr;
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
        fix = button->text() == "Set to 7680x2160" ? button : fix;
    }
    ASSERT_NE(fix, nullptr);
    fix->click();
    EXPECT_EQ(window.document().project().outputs[0].resolution, (PixelSize{7680, 2160}));
    EXPECT_TRUE(window.isWindowModified());
}

TEST_F(DocumentContainerTest, TheHelpMenuOpensTheAttributionSheet) {
    DocumentWindow& window = openWindow(blankProject());
    menuItem(window, "Help", QStringLiteral("NDI\u00AE Licensing & Attribution..."))->trigger();
    EXPECT_NE(openSheet(window, "ndiLicensingSheet"), nullptr);
}

TEST_F(DocumentContainerTest, CheckForUpdatesTellsTheVersionOnceStarted) {
    DocumentWindow& window = openWindow(blankProject());
    menuItem(window, "Help", "Check for Updates...")->trigger();
    EXPECT_EQ(openSheet<QMessageBox>(window, "updateCheckAlert"), nullptr);
    updates_.start();
    menuItem(window, "Help", "Check for Updates...")->trigger();
    auto* alert = openSheet<QMessageBox>(window, "updateCheckAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), UpdateChecker::message());
}

TEST_F(DocumentContainerTest, OwnOutputsFollowTheProject) {
    DocumentWindow& window = openWindow(stressTestProject(1, 1, 2));
    DocumentContainer& container = window.container();
    const auto ownNames = [&container] {
        QStringList names;
        for (const Output& output : container.discovery().ownOutputs()) {
            names << output.name;
        }
        return names;
    };
    EXPECT_EQ(ownNames(), QStringList({"Output 1", "Output 2"}));
    ProjectStore& store = container.store();
    Project renamed = store.project();
    renamed.outputs[0].name = "Stage Left";
    store.setProject(renamed);
    EXPECT_EQ(ownNames(), QStringList({"Stage Left", "Output 2"}));
}

TEST_F(DocumentContainerTest, EditMenuUndoesAndRedoesTheNamedStepOfItsOwnWindow) {
    DocumentWindow& first = openWindow(exampleProject());
    DocumentWindow& second = openWindow(exampleProject());
    first.findChild<QPushButton*>("createCanvasButton")->click();
    EXPECT_EQ(storedProject(first).canvases.size(), 2);
    QAction* undo = menuItem(first, "Edit", "Undo Add Canvas");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_FALSE(menuItem(second, "Edit", "Undo")->isEnabled());
    EXPECT_FALSE(menuItem(first, "Edit", "Redo")->isEnabled());

    undo->trigger();
    EXPECT_EQ(storedProject(first), exampleProject());
    EXPECT_EQ(storedProject(second), exampleProject());
    QAction* redo = menuItem(first, "Edit", "Redo Add Canvas");
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(redo->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"),
                                                      QKeySequence("Ctrl+Y")}));
    redo->trigger();
    EXPECT_EQ(storedProject(first).canvases.size(), 2);
}

TEST_F(DocumentContainerTest, TheEditedMarkerShowsWhetherTheContentDiffersFromTheSavedFile) {
    const QString path = writeProjectFile(exampleProject(), "show.tvrn");
    DocumentWindow& window = openWindow(exampleProject(), path);
    QUndoStack& history = window.container().store().undoStack();
    const auto edited = [&window] { return window.isWindowModified(); };

    window.findChild<QPushButton*>("createCanvasButton")->click();
    EXPECT_TRUE(edited());
    history.undo();
    EXPECT_FALSE(edited());
    history.redo();
    EXPECT_TRUE(edited());
    menuItem(window, "File", "Save")->trigger();
    EXPECT_FALSE(edited());
    history.undo();
    EXPECT_TRUE(edited());
    history.redo();
    EXPECT_FALSE(edited());

    // A live switch is saved with the project, so it counts until it is switched back.
    const QUuid output = storedProject(window).outputs[0].id;
    OutputLiveSwitch::setLive(window.container().store(), output, true);
    EXPECT_TRUE(edited());
    OutputLiveSwitch::setLive(window.container().store(), output, false);
    EXPECT_FALSE(edited());
}

TEST_F(DocumentContainerTest, ReplacingTheProjectIsOneStepThatUndoTakesBack) {
    const QString path = writeProjectFile(exampleProject(), "show.tvrn");
    DocumentWindow& window = openWindow(exampleProject(), path);
    QSignalSpy changed(&window.container().store(), &ProjectStore::projectChanged);
    menuItem(window, "Project", "Reset to Blank")->trigger();
    EXPECT_TRUE(storedProject(window).canvases.isEmpty());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(window.isWindowModified());
    menuItem(window, "Edit", "Undo Reset to Blank")->trigger();
    EXPECT_EQ(storedProject(window), exampleProject());
    EXPECT_FALSE(window.isWindowModified());
}

}  // namespace
}  // namespace tavorin
