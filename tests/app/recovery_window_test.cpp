/*
 * Tests crash recovery end to end with a DocumentController given RecoverySettings (a folder and
 * sometimes a write interval). Each window keeps a recovery file in the folder. At launch,
 * openAtLaunch finds files whose writing process no longer runs and asks whether to Recover or
 * Discard. Tests answer that modal question by queueing whenModal handlers before launching.
 * Abandoned files are made by naming them after the process id of a command that has already
 * exited. One test starts this same test binary as a child running the disabled RecoveryChild
 * test, kills it, and recovers its edit.
 */
#include "app/document_container.h"
#include "app/document_controller.h"
#include "app/document_window.h"
#include "app/open_document.h"
#include "app/update_checker.h"
#include "store/ready_made_projects.h"
#include "support/event_wait.h"
#include "support/widget_driving.h"

#include <QDir>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using testing::deleteClosedWidgets;
using testing::whenModal;

// Passed to the child process so it writes into this test's recovery folder and opens this test's
// project.
const char* const kFolderVariable = "TAVORIN_TEST_RECOVERY_FOLDER";
const char* const kProjectVariable = "TAVORIN_TEST_PROJECT";

// Clicks the button with the given text in the dialog that is up.
void clickButton(QWidget* dialog, const QString& text) {
    // A failed ASSERT returns from this void function at once. A missing button is recorded with
    // ADD_FAILURE instead, so the test goes on.
    ASSERT_NE(dialog, nullptr);
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

class RecoveryWindowTest : public ::testing::Test {
protected:
    // windows_ holds QPointers, so any window Qt has already deleted is null here and deleting it
    // does nothing. deleteClosedWidgets then clears dialogs left closed.
    void TearDown() override {
        for (DocumentWindow* window : windows_) {
            delete window;
        }
        deleteClosedWidgets();
    }

    // Launches as the application does, with the answers queued for its questions.
    void launch(DocumentController& controller) {
        // An empty path list opens no files. Every window the controller then holds is recorded
        // for teardown.
        controller.openAtLaunch({});
        for (DocumentWindow* window : controller.windows()) {
            windows_.append(window);
        }
    }

    // Only a path inside the temporary folder; nothing here creates the directory.
    QString recoveryFolder() const { return folder_.filePath(QStringLiteral("recovery")); }

    // Writes `snapshot` as the recovery file of a process that has ended, as a crash leaves it.
    bool leaveAbandonedRecovery(const RecoverySnapshot& snapshot, char16_t fill) const {
        // Running `true` to the end gives a process id that is known to have ended, so the file
        // counts as abandoned.
        QProcess finished;
        finished.start(QStringLiteral("true"), {});
        // Gives up after 10 s and reports failure without writing.
        if (!finished.waitForFinished(10000)) {
            return false;
        }
        const RecoveryFolder folder(recoveryFolder());
        // File name pattern: "<pid>-1-<32 fill characters>.tvrn-recovery". Different fill
        // characters keep files from separate calls apart.
        const QString file = folder.path() + u'/' +
                             QStringLiteral("%1-1-%2.tvrn-recovery")
                                 .arg(finished.processId())
                                 .arg(QString(32, QChar(fill)));
        // folder.write gives a value that is false on success, so the negation returns true when
        // the file was written.
        return !folder.write(file, snapshot);
    }

    QStringList filesInFolder() const {
        return QDir(recoveryFolder()).entryList(QDir::Files, QDir::Name);
    }

    // Removed with everything in it when the fixture ends.
    QTemporaryDir folder_;
    UpdateChecker updates_;
    // QPointer so teardown skips windows already destroyed elsewhere.
    QList<QPointer<DocumentWindow>> windows_;
};

// Not run on its own: the process the test below starts, edits in and kills.
TEST(DISABLED_RecoveryChild, EditsAndWaitsToBeKilled) {
    UpdateChecker updates;
    DocumentController controller(
        updates, RecoverySettings{qEnvironmentVariable(kFolderVariable), 50ms});
    controller.openAtLaunch({qEnvironmentVariable(kProjectVariable)});
    ASSERT_EQ(controller.windows().size(), 1);
    // The example project has one canvas; this makes it two, which the parent waits to see in the
    // file.
    controller.windows().first()->container().session().store().addCanvas();
    // Keeps the event loop running for up to 120 s, long enough to be killed first.
    testing::processEventsFor(120000);
}

TEST_F(RecoveryWindowTest, AnEditSurvivesAKilledProcess) {
    const QString projectPath = folder_.filePath(QStringLiteral("show.tvrn"));
    // writeFile gives a value that is false on success.
    ASSERT_FALSE(ProjectDocument{exampleProject()}.writeFile(projectPath));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFolderVariable), recoveryFolder());
    environment.insert(QString::fromLatin1(kProjectVariable), projectPath);
    child.setProcessEnvironment(environment);
    // Runs this same binary with only the disabled child test selected.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DISABLED_RecoveryChild.*")});
    ASSERT_TRUE(child.waitForStarted(30000));
    // True once the folder holds exactly one file and that file reads back with two canvases, i.e.
    // the edit was written.
    const auto editWritten = [this] {
        const QStringList files = filesInFolder();
        if (files.size() != 1) {
            return false;
        }
        const auto read = RecoveryFolder::read(QDir(recoveryFolder()).filePath(files.first()));
        return read && read.value().project.canvases.size() == 2;
    };
    // On timeout, the child's output is printed to help explain the failure.
    ASSERT_TRUE(testing::waitUntil(editWritten, 60000)) << child.readAllStandardOutput().toStdString();
    // Kept to show later that the restarted process writes a file of its own.
    const QString leftBehind = filesInFolder().first();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // No interval is given here, so the default applies.
    DocumentController restarted(updates_, RecoverySettings{recoveryFolder()});
    // Queued before launch so that it answers the question launch raises.
    whenModal([](QWidget* question) { clickButton(question, QStringLiteral("Recover")); });
    launch(restarted);

    ASSERT_EQ(windows_.size(), 1);
    const OpenDocument& document = windows_.first()->document();
    EXPECT_EQ(document.filePath(), projectPath);
    // The recovered edit is not on disk yet, so the document counts as edited.
    EXPECT_TRUE(document.isEdited());
    ASSERT_EQ(document.project().canvases.size(), 2);
    EXPECT_EQ(document.project().canvases[1].name, QStringLiteral("New Canvas"));
    // The recovered window keeps its own file at once; the dead process's file is gone.
    const QStringList files = filesInFolder();
    ASSERT_EQ(files.size(), 1);
    EXPECT_NE(files.first(), leftBehind);
    // The new file belongs to a running writer, this process, so a further launch would not offer
    // it.
    EXPECT_TRUE(RecoveryFolder::writerIsRunning(files.first()));
}

// The last saved project of a recovered document is what its file holds, or none: a recovered
// project equal to a fresh blank one, or to the store's opening state, still counts as unsaved.
TEST_F(RecoveryWindowTest, ARecoveredDocumentIsEditedAgainstItsFileOrNone) {
    const QString projectPath = folder_.filePath(QStringLiteral("show.tvrn"));
    ASSERT_FALSE(ProjectDocument{exampleProject()}.writeFile(projectPath));
    // Cases in order: blank with no path is edited; blank against the example file is edited. The
    // example against its own file is not edited. The example against a path with no file keeps
    // that path but is edited.
    const struct {
        Project recovered;
        std::optional<QString> originalPath;
        bool edited;
    } cases[] = {
        {blankProject(), std::nullopt, true},
        {blankProject(), projectPath, true},
        {exampleProject(), projectPath, false},
        {exampleProject(), folder_.filePath(QStringLiteral("gone.tvrn")), true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(leaveAbandonedRecovery({c.recovered, c.originalPath}, u'c'));

        DocumentController restarted(updates_, RecoverySettings{recoveryFolder()});
        whenModal([](QWidget* question) { clickButton(question, QStringLiteral("Recover")); });
        launch(restarted);

        ASSERT_EQ(restarted.windows().size(), 1);
        DocumentWindow* window = restarted.windows().first();
        EXPECT_EQ(window->document().filePath(), c.originalPath);
        EXPECT_EQ(window->document().isEdited(), c.edited);
        EXPECT_EQ(window->isWindowModified(), c.edited);
        // Removes this window's recovery file so the next case starts from only its abandoned
        // file.
        window->recoveryWriter()->removeFile();
    }
}

TEST_F(RecoveryWindowTest, AFileOpenedAtLaunchAndRecoveredShowsOnceAsRecovered) {
    const QString projectPath = folder_.filePath(QStringLiteral("show.tvrn"));
    ASSERT_FALSE(ProjectDocument{exampleProject()}.writeFile(projectPath));
    Project edited = exampleProject();
    edited.name = QStringLiteral("Edited before the crash");
    ASSERT_TRUE(leaveAbandonedRecovery({edited, projectPath}, u'd'));

    DocumentController restarted(updates_, RecoverySettings{recoveryFolder()});
    whenModal([](QWidget* question) { clickButton(question, QStringLiteral("Recover")); });
    // Opens the same path directly, instead of the empty list launch() passes, so the file is both
    // requested and recovered.
    restarted.openAtLaunch({projectPath});
    for (DocumentWindow* window : restarted.windows()) {
        windows_.append(window);
    }

    // One window, showing the recovered name rather than the file's.
    ASSERT_EQ(restarted.windows().size(), 1);
    DocumentWindow* window = restarted.windows().first();
    EXPECT_EQ(window->container().session().store().project().name, edited.name);
    EXPECT_TRUE(window->document().isEdited());
    window->recoveryWriter()->removeFile();
}

TEST_F(RecoveryWindowTest, DiscardDeletesReadableFilesAndKeepsUnreadableOnes) {
    QProcess finished;
    finished.start(QStringLiteral("true"), {});
    ASSERT_TRUE(finished.waitForFinished(10000));
    // %2 is left open here and filled with 'a' or 'b' below to make two distinct names.
    const QString name = QStringLiteral("%1-1-%2.tvrn-recovery").arg(finished.processId());
    const RecoveryFolder folder(recoveryFolder());
    const QString readable = folder.path() + u'/' + name.arg(QString(32, u'a'));
    ASSERT_FALSE(folder.write(readable, {exampleProject(), std::nullopt}));
    const QString unreadable = folder.path() + u'/' + name.arg(QString(32, u'b'));
    QFile file(unreadable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Raw bytes that RecoveryFolder::read cannot parse.
    file.write("damaged");
    file.close();

    DocumentController restarted(updates_, RecoverySettings{recoveryFolder()});
    QString reported;
    whenModal([&reported](QWidget* question) {
        // Queued inside the first handler, so it answers the alert that appears after Discard, not
        // the question.
        whenModal([&reported](QWidget* alert) {
            // The alert's informative text should name the file that could not be deleted.
            reported = qobject_cast<QMessageBox*>(alert)->informativeText();
            testing::press(alert, QMessageBox::Ok);
        });
        clickButton(question, QStringLiteral("Discard"));
    });
    launch(restarted);

    EXPECT_FALSE(QFile::exists(readable));
    // Discard removes only the file it could read; the damaged one stays.
    EXPECT_TRUE(QFile::exists(unreadable));
    EXPECT_TRUE(reported.contains(unreadable)) << reported.toStdString();
    ASSERT_EQ(windows_.size(), 1);  // the usual blank window
    EXPECT_FALSE(windows_.first()->document().isEdited());
}

// Many files: the question lists them in a list that scrolls and stays within the screen.
TEST_F(RecoveryWindowTest, ManyFilesAreListedInAScrollingListThatFitsTheScreen) {
    constexpr int kFiles = 300;
    QProcess finished;
    finished.start(QStringLiteral("true"), {});
    ASSERT_TRUE(finished.waitForFinished(10000));
    const RecoveryFolder folder(recoveryFolder());
    Project small = blankProject();
    for (int i = 0; i < kFiles; ++i) {
        small.name = QStringLiteral("Show %1").arg(i);
        // Each index as 32 zero-padded hex digits, so all 300 names differ, e.g. i = 255 ends in
        // "…00ff".
        const QString name = QStringLiteral("%1-1-%2.tvrn-recovery")
                                 .arg(finished.processId())
                                 .arg(i, 32, 16, QLatin1Char('0'));
        ASSERT_FALSE(folder.write(folder.path() + u'/' + name, {small, std::nullopt}));
    }

    DocumentController restarted(updates_, RecoverySettings{recoveryFolder()});
    int rows = 0;
    bool scrolls = false;
    int height = 0;
    whenModal([&](QWidget* question) {
        auto* list = question->findChild<QListWidget*>(QStringLiteral("recoveryList"));
        // Stays zero if no list is found, which fails the row check below.
        if (list != nullptr) {
            rows = list->count();
            // A scrollbar maximum above zero means the rows do not fit the visible area.
            scrolls = list->verticalScrollBar()->maximum() > 0;
        }
        height = question->height();
        clickButton(question, QStringLiteral("Discard"));
    });
    launch(restarted);

    EXPECT_EQ(rows, kFiles);
    EXPECT_TRUE(scrolls);
    EXPECT_LT(height, 800);
    // Discard removed every file, since all 300 were readable.
    EXPECT_TRUE(filesInFolder().isEmpty());
}

// A folder other users may write into is not read; the user is told, and the files stay.
TEST_F(RecoveryWindowTest, AFolderOthersMayWriteIntoIsNotReadAndTheUserIsTold) {
    ASSERT_TRUE(leaveAbandonedRecovery({exampleProject(), std::nullopt}, u'e'));
    // In Qt's permission flags this value grants every permission to everyone, including write for
    // others.
    ASSERT_TRUE(QFile::setPermissions(recoveryFolder(), QFileDevice::Permissions(0x7777)));

    DocumentController restarted(updates_, RecoverySettings{recoveryFolder()});
    QStringList shown;
    whenModal([&shown](QWidget* alert) {
        shown << alert->objectName();
        testing::press(alert, QMessageBox::Ok);
    });
    launch(restarted);

    // Only the untrusted-folder alert appears; no Recover or Discard question is asked.
    EXPECT_EQ(shown, QStringList{QStringLiteral("untrustedRecoveryAlert")});
    // The file is left in place, unread.
    EXPECT_EQ(filesInFolder().size(), 1);
    ASSERT_EQ(windows_.size(), 1);  // the usual blank window
    EXPECT_FALSE(windows_.first()->document().isEdited());
}

TEST_F(RecoveryWindowTest, SavingRemovesTheWindowsRecoveryFile) {
    const QString projectPath = folder_.filePath(QStringLiteral("show.tvrn"));
    DocumentWindow* window = new DocumentWindow(ProjectDocument{exampleProject()}, projectPath,
                                                updates_, RecoverySettings{recoveryFolder(), 5ms});
    windows_.append(window);
    window->container().session().store().addCanvas();
    // Waits for the window's recovery file before saving, so the save has one to remove.
    ASSERT_TRUE(testing::waitUntil([this] { return filesInFolder().size() == 1; }));
    // saveTo gives a value that is false on success.
    ASSERT_FALSE(window->document().saveTo(projectPath));
    EXPECT_EQ(filesInFolder(), QStringList());
}

}  // namespace
}  // namespace tavorin
