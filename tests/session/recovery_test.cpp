#include "session/recovery_folder.h"
#include "session/recovery_writer.h"
#include "store/ready_made_projects.h"
#include "support/event_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace tavorin {
namespace {

constexpr auto kOwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The owner, group and other bits; the "user" bits only repeat those of whoever runs the test.
constexpr int kOwnerGroupOther = 0x70FF;

class RecoveryTest : public ::testing::Test {
protected:
    QString folderPath() const { return base_.filePath(QStringLiteral("state/tavorin/recovery")); }

    // Writes `bytes` into the folder under `name` as a process would have left it.
    QString leave(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(folderPath());
        const QString path = QDir(folderPath()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.setPermissions(kOwnerReadWrite));
        file.write(bytes);
        return path;
    }

    QTemporaryDir base_;
    RecoveryFolder folder_{folderPath()};
};

TEST_F(RecoveryTest, FolderFollowsTheStateHome) {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/ops"));
    EXPECT_EQ(RecoveryFolder::defaultPath(environment),
              QStringLiteral("/home/ops/.local/state/tavorin/recovery"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QStringLiteral("/var/state"));
    EXPECT_EQ(RecoveryFolder::defaultPath(environment), QStringLiteral("/var/state/tavorin/recovery"));
}

TEST_F(RecoveryTest, WritesAPrivateFileThatReadsBack) {
    const struct {
        std::optional<QString> originalPath;
    } cases[] = {{std::nullopt}, {QStringLiteral("/shows/main\nstage \u00e9.tvrn")}};
    for (const auto& c : cases) {
        const RecoverySnapshot snapshot{exampleProject(), c.originalPath};
        const QString path = folder_.newFilePath();
        ASSERT_FALSE(folder_.write(path, snapshot).has_value());
        EXPECT_EQ(QFileInfo(path).permissions() & kOwnerGroupOther, kOwnerReadWrite);
        EXPECT_EQ(QFileInfo(folderPath()).permissions() & kOwnerGroupOther,
                  kOwnerReadWrite | QFileDevice::ExeOwner);
        const auto read = RecoveryFolder::read(path);
        ASSERT_TRUE(read) << read.error().description.toStdString();
        EXPECT_EQ(read.value(), snapshot);
    }
}

TEST_F(RecoveryTest, NamesNeverCollideAndTellTheWritingProcess) {
    const QString first = folder_.newFilePath();
    const QString second = folder_.newFilePath();
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QString::number(::getpid()) + u'-'));
    EXPECT_TRUE(RecoveryFolder::writerIsRunning(QFileInfo(first).fileName()));
}

TEST_F(RecoveryTest, OffersOnlyFilesOfProcessesThatNoLongerRun) {
    const RecoverySnapshot snapshot{exampleProject(), std::nullopt};
    ASSERT_FALSE(folder_.write(folder_.newFilePath(), snapshot).has_value());  // this process

    QProcess finished;
    finished.start(QStringLiteral("true"), {});
    ASSERT_TRUE(finished.waitForFinished(10000));
    const qint64 deadPid = finished.processId();
    const QString hex(32, u'a');
    const QString dead = leave(QStringLiteral("%1-1-%2.tvrn-recovery").arg(deadPid).arg(hex), {});
    // This process's id with another start time: the id was reused since.
    const QString reused =
        leave(QStringLiteral("%1-1-%2.tvrn-recovery").arg(::getpid()).arg(QString(32, u'b')), {});
    leave(QStringLiteral("notes.txt"), "not a recovery file");
    const QStringList expected = QStringList{dead, reused};
    QStringList offered = folder_.abandonedFiles();
    offered.sort();
    QStringList sorted = expected;
    sorted.sort();
    EXPECT_EQ(offered, sorted);
}

TEST_F(RecoveryTest, AnUnreadableFileIsNamedInTheError) {
    const QString cases[] = {
        leave(QStringLiteral("a.tvrn-recovery"), "garbage"),
        leave(QStringLiteral("b.tvrn-recovery"), "tavorin-recovery 1\npath -\n{\"canvases\": ["),
        leave(QStringLiteral("c.tvrn-recovery"), "tavorin-recovery 1\npath %%%\n{}"),
    };
    for (const QString& path : cases) {
        const auto read = RecoveryFolder::read(path);
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().description.startsWith(path)) << read.error().description.toStdString();
        EXPECT_TRUE(QFile::exists(path));
    }
}

// Entries another user could have planted or that would read without end are refused, each
// with the reason; a regular file of this user's with mode 0600 is read.
TEST_F(RecoveryTest, OnlyPrivateRegularFilesOfBoundedSizeAreRead) {
    const QByteArray valid = [] {
        QTemporaryDir scratch;
        const RecoveryFolder folder(scratch.filePath(QStringLiteral("r")));
        const QString path = folder.newFilePath();
        EXPECT_FALSE(folder.write(path, {exampleProject(), std::nullopt}));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    const QString link = QDir(folderPath()).filePath(QStringLiteral("link.tvrn-recovery"));
    const QString fifo = QDir(folderPath()).filePath(QStringLiteral("fifo.tvrn-recovery"));
    const QString shared = leave(QStringLiteral("shared.tvrn-recovery"), valid);
    const QString huge = leave(QStringLiteral("huge.tvrn-recovery"), valid);
    const QString fine = leave(QStringLiteral("fine.tvrn-recovery"), valid);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::setPermissions(shared, kOwnerReadWrite | QFileDevice::ReadOther));
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), RecoveryFolder::kMaxFileBytes + 1),
              0);
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {link, QStringLiteral(": cannot open: it is a symbolic link")},
        {fifo, QStringLiteral(": not read: not a regular file")},
        {shared, QStringLiteral(": not read: its mode is 0604, not 0600")},
        {huge, QStringLiteral(": not read: 536870913 bytes, more than the 512 MiB a recovery "
                              "file may have")},
    };
    for (const auto& c : cases) {
        const auto read = RecoveryFolder::read(c.path);
        ASSERT_FALSE(read) << c.path.toStdString();
        EXPECT_EQ(read.error().description, c.path + c.reason);
    }
    if (::chown(QFile::encodeName(shared).constData(), 65534, 65534) == 0) {  // as root only
        ASSERT_TRUE(QFile::setPermissions(shared, kOwnerReadWrite));
        EXPECT_EQ(RecoveryFolder::read(shared).error().description,
                  shared + QStringLiteral(": not read: owned by another user (uid 65534)"));
    }
    EXPECT_TRUE(RecoveryFolder::read(fine));
}

TEST_F(RecoveryTest, AFolderOthersMayWriteIntoIsNotRead) {
    QProcess finished;
    finished.start(QStringLiteral("true"), {});
    ASSERT_TRUE(finished.waitForFinished(10000));
    leave(QStringLiteral("%1-1-%2.tvrn-recovery").arg(finished.processId()).arg(QString(32, u'a')),
          {});
    EXPECT_EQ(folder_.abandonedFiles().size(), 1);
    EXPECT_EQ(folder_.untrustedReason(), std::nullopt);
    ASSERT_TRUE(QFile::setPermissions(folderPath(), QFileDevice::Permissions(0x7777)));
    EXPECT_TRUE(folder_.abandonedFiles().isEmpty());
    ASSERT_TRUE(folder_.untrustedReason());
    EXPECT_EQ(folder_.untrustedReason()->description,
              folderPath() +
                  QStringLiteral(": the recovery folder was not read: other users may write into "
                                 "it (mode 0777)"));
}

TEST_F(RecoveryTest, WriterKeepsTheLatestUnsavedProjectAndRemovesItWhenSaved) {
    Project project = exampleProject();
    RecoveryWriter writer(folder_, [&project] { return RecoverySnapshot{project, std::nullopt}; },
                          std::chrono::milliseconds(5));
    testing::processEventsFor(30);
    EXPECT_FALSE(QFile::exists(writer.filePath()));  // nothing unsaved yet

    writer.setEdited(true);
    ASSERT_TRUE(testing::waitUntil([&] { return QFile::exists(writer.filePath()); }));
    project.name = QStringLiteral("Renamed");
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto read = RecoveryFolder::read(writer.filePath());
        return read && read.value().project.name == QStringLiteral("Renamed");
    }));

    writer.setEdited(false);
    EXPECT_FALSE(QFile::exists(writer.filePath()));
    testing::processEventsFor(30);
    EXPECT_FALSE(QFile::exists(writer.filePath()));
}

TEST_F(RecoveryTest, WriterDefaultsToThirtySeconds) {
    EXPECT_EQ(RecoveryWriter::kDefaultInterval, std::chrono::seconds(30));
    EXPECT_EQ(RecoverySettings{}.interval, std::chrono::seconds(30));
}

}  // namespace
}  // namespace tavorin
