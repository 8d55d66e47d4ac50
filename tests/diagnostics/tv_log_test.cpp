/*
 * Tests tvLog and tvNotice, each over its own TemporaryLog whose path, contents and messages the
 * checks read. They cover the line format with a UTC timestamp, owner-only permissions on a new
 * file, appending, copying lines to standard error under the switch or TAVORIN_LOG_STDERR, and a
 * notice shown just once. The last four tests plant a hard link, a symbolic link, a FIFO or a file
 * of another owner at the log path before the first tvLog call, then check that what lies behind
 * it is unchanged.
 */
#include "diagnostics/tv_log.h"
#include "support/temporary_log.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavorin {
namespace {

using testing::TemporaryLog;

// Returns an empty array when the file cannot be opened, so a vanished target compares unequal to
// its expected text instead of failing here.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from the helper; the calling test keeps running after
// a failed open.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(TvLogTest, WritesOneTimestampedLinePerCall) {
    TemporaryLog log;
    tvLog(QStringLiteral("[NDI] Sender created successfully"));
    // Matches the whole log: a bracketed ISO 8601 timestamp ending in Z, one space, the message
    // and one newline; the anchors make any second line fail the match.
    const QRegularExpression line(QStringLiteral(
        R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\] \[NDI\] Sender created successfully\n$)"));
    EXPECT_TRUE(line.match(QString::fromUtf8(log.contents())).hasMatch()) << log.contents().data();
}

TEST(TvLogTest, CreatesTheFileReadableByItsOwnerOnly) {
    TemporaryLog log;
    tvLog(QStringLiteral("first"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(log.path()).constData(), &status), 0);
    // Masking keeps only the permission bits, so 0600 means read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(TvLogTest, AppendsToAnExistingFile) {
    TemporaryLog log;
    writeFile(log.path(), "earlier line\n");
    tvLog(QStringLiteral("first"));
    tvLog(QStringLiteral("zweite Zeile – ü"));
    // The earlier line stays first, and the first logged line follows it at once, starting with
    // its timestamp bracket.
    EXPECT_TRUE(log.contents().startsWith("earlier line\n["));
    // mid(1) skips the hand-written line; the non-ASCII text must come back intact.
    EXPECT_EQ(log.messages().mid(1),
              QStringList({QStringLiteral("first"), QStringLiteral("zweite Zeile – ü")}));
}

// Standard error carries the log only when asked for, by --verbose or TAVORIN_LOG_STDERR=1.
struct StandardErrorCase {
    // Value passed to setLogToStandardError before logging.
    bool verbose;
    const char* environment;  // TAVORIN_LOG_STDERR, or null when unset
    // Whether standard error must hold exactly the bytes written to the log file.
    bool shown;
};

class TvLogStandardErrorTest : public ::testing::TestWithParam<StandardErrorCase> {};

TEST_P(TvLogStandardErrorTest, WritesTheSameLineToStandardErrorOnlyWhenAsked) {
    const StandardErrorCase& c = GetParam();
    TemporaryLog log;
    // The variable is set only after setLogToStandardError, so the "1" row passes only if tvLog
    // consults it when it writes.
    setLogToStandardError(c.verbose);
    if (c.environment != nullptr) {
        qputenv("TAVORIN_LOG_STDERR", c.environment);
    }
    ::testing::internal::CaptureStderr();
    tvLog(QStringLiteral("[Syphon] Server started"));
    const std::string written = ::testing::internal::GetCapturedStderr();
    // Process-wide state is restored here so the next row and later tests start with standard
    // error off.
    qunsetenv("TAVORIN_LOG_STDERR");
    setLogToStandardError(false);
    // When shown, standard error repeats the file's bytes exactly, timestamp included.
    EXPECT_EQ(QByteArray::fromStdString(written), c.shown ? log.contents() : QByteArray());
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("[Syphon] Server started")});
}

// Rows: neither switch, the switch alone, the variable set to 1, and set to 0, which must count as
// off.
INSTANTIATE_TEST_SUITE_P(Table, TvLogStandardErrorTest,
                         ::testing::Values(StandardErrorCase{false, nullptr, false},
                                           StandardErrorCase{true, nullptr, true},
                                           StandardErrorCase{false, "1", true},
                                           StandardErrorCase{false, "0", false}));

TEST(TvLogTest, ShowsANoticeOnStandardErrorOnce) {
    TemporaryLog log;
    ::testing::internal::CaptureStderr();
    // The second identical notice is dropped; notices go to standard error, prefixed with the
    // program's short name, and never into the log file.
    tvNotice(QStringLiteral("the runtime is missing"));
    tvNotice(QStringLiteral("the runtime is missing"));
    const std::string written = ::testing::internal::GetCapturedStderr();
    // program_invocation_short_name is the glibc global holding the base name the program was
    // started under.
    EXPECT_EQ(written, std::string(program_invocation_short_name) + ": the runtime is missing\n");
    EXPECT_TRUE(log.contents().isEmpty());
}

TEST(TvLogTest, DoesNotWriteThroughASecondHardLink) {
    TemporaryLog log;
    // The other file sits in the same folder, so link() can make the log path a second name for
    // it.
    const QString other = log.folder() + QStringLiteral("/other");
    writeFile(other, "theirs\n");
    // After this the log path and the other file share one inode, so any write through the log
    // path would change the other file's content.
    ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(log.path()).constData()),
              0);
    tvLog(QStringLiteral("into the other file?"));
    EXPECT_EQ(readFile(other), QByteArray("theirs\n"));
}

TEST(TvLogTest, DoesNotFollowASymbolicLinkAtTheLogPath) {
    TemporaryLog log;
    const QString target = log.folder() + QStringLiteral("/victim");
    writeFile(target, "untouched\n");
    // On Unix QFile::link creates a symbolic link, here pointing from the log path to the target.
    ASSERT_TRUE(QFile::link(target, log.path()));
    tvLog(QStringLiteral("redirected?"));
    EXPECT_EQ(readFile(target), QByteArray("untouched\n"));
}

TEST(TvLogTest, DoesNotWriteIntoAFifoAtTheLogPath) {
    TemporaryLog log;
    const QByteArray path = QFile::encodeName(log.path());
    // The FIFO stands where the log file would be created.
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    // Opening the read end with O_NONBLOCK returns at once with no writer, and keeps a reader
    // present, so a write-side open at the log path would succeed and its bytes would be readable
    // here.
    const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    tvLog(QStringLiteral("into the pipe?"));
    char byte = 0;
    // read returns 0 when no writer holds the FIFO and -1 with EAGAIN when one does but wrote
    // nothing; either way no byte arrived.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST(TvLogTest, DoesNotWriteIntoAFileOwnedBySomeoneElse) {
    // Only root can give a file to another owner with chown, so the test is skipped otherwise.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "changing a file's owner needs root";
    }
    TemporaryLog log;
    writeFile(log.path(), "theirs\n");
    // Uid and gid 65534 differ from the running euid of 0, so the file now belongs to someone
    // else.
    ASSERT_EQ(::chown(QFile::encodeName(log.path()).constData(), 65534, 65534), 0);
    tvLog(QStringLiteral("into their file?"));
    EXPECT_EQ(log.contents(), QByteArray("theirs\n"));
}

}  // namespace
}  // namespace tavorin
