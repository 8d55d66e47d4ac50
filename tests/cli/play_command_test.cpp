/*
 * Runs the built tavorin-cli play command as a child process against a project file in a temporary
 * folder, then checks what it prints, writes to a stats file, logs and returns as exit status. The
 * fixture writes the default project when it is constructed. startPlayer sets the environment (NDI
 * library, SDI driver, log path, per-test overrides) and launches the process. Helpers then wait
 * for the exit, read the printed lines or time a SIGTERM. Tests that need another project
 * overwrite the same file before starting. The statuses checked are 0 for a run that played, 1
 * when no output ever ran, and 2 for refused arguments, broken pipes or a driver call that did not
 * return.
 */
#include "model/project_file.h"
#include "support/temporary_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavorin {
namespace {

using testing::TemporaryLog;

// The bound for waits that should end long before it. The tighter 10 s, 5 s and 3 s bounds inside
// the tests are what check timeliness.
constexpr int kGenerousMs = 30000;

// Each call gets a fresh id. Callers derive the other outputs from this one by changing its name,
// type or liveness.
Output liveNDIOutput(const QString& name) {
    Output output;
    output.id = QUuid::createUuid();
    output.name = name;
    output.type = OutputType::ndiOutput;
    output.isLive = true;
    // At 32×18 each frame is only 576 pixels, so rendering costs little in every test.
    output.resolution = PixelSize{32, 18};
    return output;
}

// Two live NDI outputs, a third that is not live and a live SDI output, played on a simulated card.
Project playableProject() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Show");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC);
    project.updatedAt = project.createdAt;
    Output offAir = liveNDIOutput(QStringLiteral("Off Air"));
    // This output is not live, so it is neither printed nor in the stats: tests expect reports of
    // three lines and three stats entries from four outputs.
    offAir.isLive = false;
    Output sdi = liveNDIOutput(QStringLiteral("SDI A"));
    // Keeps the NDI defaults apart from its type. It is played through whatever
    // TAVORIN_DECKLINK_DRIVER names.
    sdi.type = OutputType::sdiOutput;
    // Tests rely on this order: lines are matched as Output 1, Output 2, SDI A, and
    // playForAMomentWithOutput2At edits outputs[1].
    project.outputs = {liveNDIOutput(QStringLiteral("Output 1")),
                       liveNDIOutput(QStringLiteral("Output 2")), offAir, sdi};
    return project;
}

// One QProcess is reused for every start within a test, so each new start replaces the previous
// run.
class PlayCommandTest : public ::testing::Test {
protected:
    // The file closes when the QFile leaves scope, so it is complete before any test starts the
    // player.
    PlayCommandTest() {
        QFile file(projectPath_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ProjectFile::encode(playableProject()).value());
    }

    // Starts the player with the stand-in runtime and the simulated SDI driver unless told
    // otherwise; `settings` adds to or overrides the environment.
    void startPlayer(const QStringList& arguments,
                     const QString& ndiLibrary = QStringLiteral(NDI_STANDIN_PATH),
                     const QHash<QString, QString>& settings = {}) {
        // Starting from the test's own environment passes PATH and the like through to the player.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"), ndiLibrary);
        environment.insert(QStringLiteral("TAVORIN_DECKLINK_DRIVER"),
                           QStringLiteral(SDI_SIM_DRIVER_PATH));
        // Drops any inherited simulator configuration, so the simulated driver runs its default
        // unless a test passes TAVORIN_DECKLINK_SIM in `settings`.
        environment.remove(QStringLiteral("TAVORIN_DECKLINK_SIM"));
        environment.insert(QStringLiteral("TAVORIN_LOG_PATH"), log_.path());
        // Settings are applied last, so they override the lines above. An empty value is inserted
        // as an empty variable, not removed.
        for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting) {
            environment.insert(setting.key(), setting.value());
        }
        player_.setProcessEnvironment(environment);
        player_.start(QStringLiteral(TAVORIN_CLI_PATH),
                      QStringList{QStringLiteral("play")} + arguments);
        // ASSERT inside a helper returns only from the helper; the calling test goes on and
        // reports the failure.
        ASSERT_TRUE(player_.waitForStarted(kGenerousMs));
    }

    void expectCleanExit() {
        ASSERT_TRUE(player_.waitForFinished(kGenerousMs));
        EXPECT_EQ(player_.exitStatus(), QProcess::NormalExit);
        // Reading standard error empties Qt's buffer, so a later readAllStandardError sees only
        // newer text.
        EXPECT_EQ(player_.exitCode(), 0) << player_.readAllStandardError().toStdString();
    }

    // Plays the project with Output 2 at that resolution for 1.2 s; the lines it printed, after
    // checking that it ended cleanly and that Output 1 ran.
    QStringList playForAMomentWithOutput2At(const PixelSize& resolution) {
        Project project = playableProject();
        project.outputs[1].resolution = resolution;
        QFile file(projectPath_);
        // Truncate keeps a shorter encoding from leaving the tail of the previous file behind.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ProjectFile::encode(project).value());
        // Closing flushes the file before the child process reads it.
        file.close();
        startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("1.2")});
        expectCleanExit();
        const QStringList lines = outputLines();
        // A first line showing Output 1 running proves the bad Output 2 did not stop the others.
        EXPECT_TRUE(!lines.isEmpty() && lines[0].startsWith(QStringLiteral("Output 1: running — ")))
            << lines.join('\n').toStdString();
        return lines;
    }

    // Ends the player with SIGTERM; how long it took to end, in milliseconds, or -1 when it
    // did not end within 10 s (it is then killed).
    qint64 terminateAndTime() {
        QElapsedTimer sinceSignal;
        // The timer starts before the signal, so the figure covers delivery and the whole
        // shutdown.
        sinceSignal.start();
        player_.terminate();
        // After 10 s the process is killed so the fixture is not left with a live child. The -1
        // cannot be confused with an elapsed time, which is never negative.
        if (!player_.waitForFinished(10000)) {
            player_.kill();
            player_.waitForFinished(kGenerousMs);
            return -1;
        }
        return sinceSignal.elapsed();
    }

    QString makeFifo(const QString& name) {
        const QString path = log_.folder() + QLatin1Char('/') + name;
        // The FIFO lives in the log folder, so it is removed with it. Mode 0600 gives access to
        // the owner only, and mkfifo returns 0 on success.
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    QStringList outputLines() {
        // Skipping empty parts drops the piece after the final newline. Reading empties the stdout
        // buffer, so each call returns only text printed since the last one.
        return QString::fromUtf8(player_.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    TemporaryLog log_;
    // This depends on log_ being declared first: members are initialised in declaration order.
    QString projectPath_ = log_.folder() + QStringLiteral("/show.tvrn");
    // Declared last, so it is destroyed first, before the temporary folder it writes into.
    QProcess player_;
};

TEST_F(PlayCommandTest, PrintsEachLiveOutputsStatusEverySecondAndStopsAfterTheDuration) {
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("2")});
    expectCleanExit();

    const QStringList lines = outputLines();
    ASSERT_GE(lines.size(), 3);
    // Each report has one line per played output. For example, two reports in a 2 s run give six
    // lines.
    EXPECT_EQ(lines.size() % 3, 0);
    const QRegularExpression running(QStringLiteral(
        "^(Output [12]: running — Frames: \\d+ \\(connections=0\\)|SDI A: running — Frames: \\d+)$"));
    const char* names[] = {"Output 1:", "Output 2:", "SDI A:"};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(running.match(lines[i]).hasMatch()) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].startsWith(names[i % 3]));
    }
    // These log lines show that both engines really started, not only that status lines were
    // printed.
    EXPECT_TRUE(log_.messages().contains(QStringLiteral("[NDI] Creating sender 'Output 1'")));
    EXPECT_TRUE(log_.messages().contains(QStringLiteral("[DeckLink] Output opened successfully")));
}

// Every line is a JSON object with the process's figures and one entry per played output. The
// intervals of an output add up to one fewer than its frames: each frame after the first adds one.
TEST_F(PlayCommandTest, StatsFileHasAJsonLineEverySecondWithTheFiguresOfEachOutput) {
    const QString statsPath = log_.folder() + QStringLiteral("/stats.jsonl");
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("2.5"),
                 QStringLiteral("--stats"), statsPath});
    expectCleanExit();

    QFile file(statsPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting text that ends in a newline leaves an empty last element: "a\nb\n" gives ["a",
    // "b", ""]. So three elements mean at least two records.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.last().isEmpty());  // every line is whole
    QHash<QString, qint64> intervalCounts;
    QJsonObject last;
    // Stopping one short of the end skips that empty last element.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(lines[i], &error);
        ASSERT_TRUE(document.isObject()) << error.errorString().toStdString();
        last = document.object();
        for (const char* key : {"time", "seconds", "cpuSeconds", "cpuPercent", "residentBytes",
                                "openDescriptors", "outputs"}) {
            EXPECT_TRUE(last.contains(QLatin1String(key))) << key;
        }
        // 1 << 20 is 1,048,576 bytes, a floor no running player falls under.
        EXPECT_GT(last[QStringLiteral("residentBytes")].toInteger(), 1 << 20);
        // More than 2 means at least one descriptor beyond standard input, output and error.
        EXPECT_GT(last[QStringLiteral("openDescriptors")].toInteger(), 2);
        EXPECT_GE(last[QStringLiteral("cpuPercent")].toDouble(), 0);
        const QJsonArray outputs = last[QStringLiteral("outputs")].toArray();
        ASSERT_EQ(outputs.size(), 3);
        for (const QJsonValue& value : outputs) {
            const QJsonObject output = value.toObject();
            for (const QJsonValue pair : output[QStringLiteral("intervalsMs")].toArray()) {
                ASSERT_EQ(pair.toArray().size(), 2);
                // Sums the second member of each pair over every record. Intervals are thus
                // counted across the whole run, not just the last line.
                intervalCounts[output[QStringLiteral("name")].toString()] += pair[1].toInteger();
            }
        }
    }
    // framesSent in the last record is cumulative, so it is compared with counts summed over all
    // records.
    const QJsonArray outputs = last[QStringLiteral("outputs")].toArray();
    const char* names[] = {"Output 1", "Output 2", "SDI A"};
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        const QJsonObject output = outputs[i].toObject();
        EXPECT_EQ(output[QStringLiteral("name")].toString(), QLatin1String(names[i]));
        EXPECT_EQ(output[QStringLiteral("state")].toString(), QStringLiteral("running"));
        const qint64 sent = output[QStringLiteral("framesSent")].toInteger();
        EXPECT_GT(sent, 10);
        EXPECT_GE(output[QStringLiteral("framesLate")].toInteger(), 0);
        // Counted only for outputs that present on a screen.
        EXPECT_EQ(output[QStringLiteral("framesRepeated")].toInteger(-1), 0);
        EXPECT_EQ(output[QStringLiteral("framesDropped")].toInteger(-1), 0);
        EXPECT_GT(output[QStringLiteral("fps")].toDouble(), 0);
        // For example, 60 frames sent must give 59 summed intervals.
        EXPECT_EQ(intervalCounts[QLatin1String(names[i])], sent - 1) << names[i];
    }
}

// Without a display server a native output cannot be shown: it says why, and the outputs of the
// other engines play on.
TEST_F(PlayCommandTest, ANativeOutputWithoutADisplayServerFailsAloneAndTheOthersPlay) {
    Project project = playableProject();
    Output screen = liveNDIOutput(QStringLiteral("Screen"));
    screen.type = OutputType::nativeOutput;
    screen.device = QStringLiteral("display:1");
    // Prepending puts the native output first, which shifts the others: Output 1 becomes lines[1]
    // and SDI A lines[3].
    project.outputs.prepend(screen);
    QFile file(projectPath_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ProjectFile::encode(project).value());
    file.close();
    // Empty is unset to the player.
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("1.5")},
                QStringLiteral(NDI_STANDIN_PATH),
                {{QStringLiteral("DISPLAY"), QString()},
                 {QStringLiteral("WAYLAND_DISPLAY"), QString()},
                 {QStringLiteral("QT_QPA_PLATFORM"), QString()}});
    expectCleanExit();
    const QStringList lines = outputLines();
    // Four lines: Screen's error, then the three outputs that play.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Screen: error — No display server: DISPLAY is not set"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Output 1: running — Frames: ")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("SDI A: running — Frames: ")))
        << lines[3].toStdString();
}

TEST_F(PlayCommandTest, BadStatsFileOrSyntheticSourceCountIsRefusedBeforePlaying) {
    // Each case pairs extra arguments with text that standard error must contain.
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{QStringLiteral("--stats"), log_.folder()},
         log_.folder() + QStringLiteral(": cannot write")},
        {{QStringLiteral("--synthetic-sources"), QStringLiteral("1")},
         QStringLiteral("--synthetic-sources needs a whole number from 0 to 0")},
        {{QStringLiteral("--synthetic-sources"), QStringLiteral("-1")},
         QStringLiteral("--synthetic-sources needs a whole number")},
    };
    // player_ is started anew for each case. The previous run has finished by the time the next
    // one starts.
    for (const auto& [arguments, message] : cases) {
        startPlayer(QStringList{projectPath_} + arguments);
        ASSERT_TRUE(player_.waitForFinished(kGenerousMs));
        // Status 2, an empty standard output and no NDI sender in the log together show the
        // refusal happens before anything plays.
        EXPECT_EQ(player_.exitCode(), 2);
        EXPECT_TRUE(player_.readAllStandardError().contains(message.toUtf8()))
            << message.toStdString();
        EXPECT_TRUE(player_.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(log_.messages().contains(QStringLiteral("[NDI] Creating sender 'Output 1'")));
    }
}

TEST_F(PlayCommandTest, StopsCleanlyOnSigterm) {
    startPlayer({projectPath_});
    // Without --duration the player runs until signalled. Waiting for its first output makes
    // SIGTERM arrive during play, not during start-up.
    ASSERT_TRUE(player_.waitForReadyRead(kGenerousMs));
    player_.terminate();
    expectCleanExit();
}

TEST_F(PlayCommandTest, WithoutNDIRuntimeSaysTheLibraryIsUnavailable) {
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("1.2")},
                log_.folder() + QStringLiteral("/missing/libndi.so.6"));
    expectCleanExit();

    const QStringList lines = outputLines();
    // A 1.2 s run gives one report: three lines. The status is still 0 because SDI A plays.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Output 1: error — NDI library unavailable")))
        << lines[0].toStdString();
}

TEST_F(PlayCommandTest, AnOutputTooLargeOrTooSmallToRenderReportsAnErrorWithTheReason) {
    const struct {
        PixelSize resolution;
        QString line;
    } cases[] = {
        {PixelSize{qint64(1) << 31, qint64(1) << 31},
         QStringLiteral("Output 2: error — resolution 2147483648×2147483648 is too large to "
                        "render")},
        {PixelSize{0, -5},
         QStringLiteral("Output 2: error — resolution 0×-5 has no pixels to render")},
    };
    for (const auto& c : cases) {
        // Each case rewrites the project file and runs the player again.
        const QStringList lines = playForAMomentWithOutput2At(c.resolution);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[1], c.line);
    }
}

// The player runs with 800 MB of address space, too little for one 16384×16384 frame (1 GiB):
// that output reports the shortage and the others play on.
TEST_F(PlayCommandTest, AFrameThatCannotBeAllocatedIsAnErrorOfItsOutputNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
    // The modifier runs in the child between fork and exec, so only the player is limited.
    player_.setChildProcessModifier([] {
        // 800,000,000 bytes is below one 16384×16384 frame at 4 bytes a pixel: 1,073,741,824
        // bytes.
        const rlimit limit{800'000'000, 800'000'000};
        setrlimit(RLIMIT_AS, &limit);
    });
    const QStringList lines = playForAMomentWithOutput2At(PixelSize{16384, 16384});
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("Output 2: error — not enough memory to render 16384×16384"));
#endif
}

// A reader that stops reading holds nothing up: the FIFO's buffer is full from the start, the
// lines are dropped and counted, and SIGTERM is honoured at once.
TEST_F(PlayCommandTest, AStatsFifoWithoutReaderOrWithAStalledOneNeverHoldsPlayUp) {
    // First case: nothing ever opens this FIFO for reading.
    const QString lonely = makeFifo(QStringLiteral("lonely.fifo"));
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("1.5"),
                 QStringLiteral("--stats"), lonely});
    // A 1.5 s run must end well within 10 s, so blocking on the FIFO fails here.
    ASSERT_TRUE(player_.waitForFinished(10000)) << "blocked on a FIFO without reader";
    EXPECT_EQ(player_.exitCode(), 0);
    EXPECT_TRUE(player_.readAllStandardError().contains("lines dropped"));

    const QString stalled = makeFifo(QStringLiteral("stalled.fifo"));
    // O_NONBLOCK lets the open return without a writer. The descriptor stays open as a reader that
    // never reads.
    const int reader =
        ::open(QFile::encodeName(stalled).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int filler =
        ::open(QFile::encodeName(stalled).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GE(filler, 0);
    const QByteArray block(4096, 'x');
    // Writes 4096-byte blocks until write fails because the pipe buffer is full.
    while (::write(filler, block.constData(), std::size_t(block.size())) > 0) {
    }
    // No --duration: play lasts until terminateAndTime signals it.
    startPlayer({projectPath_, QStringLiteral("--stats"), stalled});
    ASSERT_TRUE(player_.waitForReadyRead(kGenerousMs));
    // Waiting for two reports means a stats line fell due while the FIFO was already full.
    ASSERT_TRUE(player_.waitForReadyRead(kGenerousMs));  // a second report: a line was due
    const qint64 endedAfterMs = terminateAndTime();
    ::close(filler);
    ::close(reader);
    EXPECT_GE(endedAfterMs, 0) << "SIGTERM not honoured while the stats reader stalled";
    EXPECT_LT(endedAfterMs, 3000);
    EXPECT_EQ(player_.exitCode(), 0);
    EXPECT_TRUE(player_.readAllStandardError().contains("lines dropped"));
}

TEST_F(PlayCommandTest, AStatsReaderThatLeavesEndsPlayWithAMessageAndStatus2) {
    const QString fifo = makeFifo(QStringLiteral("leaving.fifo"));
    const int reader =
        ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    startPlayer({projectPath_, QStringLiteral("--stats"), fifo});
    pollfd readable{reader, POLLIN, 0};
    // poll returns 1 once the player has written its first stats line.
    ASSERT_EQ(::poll(&readable, 1, kGenerousMs), 1);
    ::close(reader);
    ASSERT_TRUE(player_.waitForFinished(kGenerousMs));
    EXPECT_EQ(player_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player_.exitCode(), 2);
    EXPECT_TRUE(player_.readAllStandardError().contains(
        (QStringLiteral("tavorin-cli: play: --stats: ") + fifo +
         QStringLiteral(": cannot write: Broken pipe"))
            .toUtf8()));
}

// Standard output whose reader has gone: the command says so and exits with 2, as README
// promises, instead of dying of SIGPIPE.
TEST_F(PlayCommandTest, StandardOutputWithoutReaderIsReportedWithStatus2) {
    const QString closedPipe = QStringLiteral("cannot write to standard output: Broken pipe");
    // Both commands print to standard output, so each is run against a pipe without a reader.
    const QStringList commands[] = {
        {QStringLiteral("stress-test"), QStringLiteral("--sources"), QStringLiteral("1000")},
        {QStringLiteral("play"), projectPath_},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.first().toStdString());
        int ends[2];
        // The read end is closed at once, so every write to the pipe meets no reader.
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        // dup2 makes the write end the child's standard output. The new descriptor does not
        // inherit O_CLOEXEC, so it survives exec.
        player_.setChildProcessModifier([writeEnd = ends[1]] { ::dup2(writeEnd, STDOUT_FILENO); });
        // Built here rather than by startPlayer because the command line does not begin with play.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"),
                           QStringLiteral(NDI_STANDIN_PATH));
        environment.insert(QStringLiteral("TAVORIN_LOG_PATH"), log_.path());
        player_.setProcessEnvironment(environment);
        player_.start(QStringLiteral(TAVORIN_CLI_PATH), command);
        const bool finished = player_.waitForFinished(kGenerousMs);
        ::close(ends[1]);
        ASSERT_TRUE(finished);
        EXPECT_EQ(player_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(player_.exitCode(), 2);
        EXPECT_TRUE(player_.readAllStandardError().contains(closedPipe.toUtf8()));
    }
}

// Forty network sources that send nothing: each receiver waits out a capture call before it
// stops, so stopping them one after another would outlast the second play allows for its end.
TEST_F(PlayCommandTest, AShowWithManyNetworkSourcesEndsInOrder) {
    const QString path = log_.folder() + QStringLiteral("/many-sources.tvrn");
    QProcess maker;
    // Generates a project with one canvas, forty sources and one output into `path`.
    maker.start(QStringLiteral(TAVORIN_CLI_PATH),
                {QStringLiteral("stress-test"), QStringLiteral("--canvases"), QStringLiteral("1"),
                 QStringLiteral("--sources"), QStringLiteral("40"), QStringLiteral("--outputs"),
                 QStringLiteral("1"), QStringLiteral("-o"), path});
    ASSERT_TRUE(maker.waitForFinished(kGenerousMs));
    ASSERT_EQ(maker.exitCode(), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Text replacement turns every exactly spelled "is_live": false into true, so the output
    // plays.
    const QByteArray live = file.readAll().replace("\"is_live\": false", "\"is_live\": true");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(live);
    file.close();

    startPlayer({path, QStringLiteral("--duration"), QStringLiteral("1.2")});
    // Status 0 within the wait shows all forty receivers stopped.
    expectCleanExit();
}

// Hostile drivers: a FIFO as the driver path (loading would wait for a writer), a device walk
// that never ends, and a card whose call never returns. Play ends in time whatever they do.
TEST_F(PlayCommandTest, PlayEndsInTimeWhateverTheSdiDriverDoes) {
    const QString fifo = makeFifo(QStringLiteral("driver.fifo"));
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("1.2")},
                QStringLiteral(NDI_STANDIN_PATH),
                {{QStringLiteral("TAVORIN_DECKLINK_DRIVER"), fifo}});
    ASSERT_TRUE(player_.waitForFinished(10000)) << "blocked loading a FIFO";
    EXPECT_EQ(player_.exitCode(), 0);
    // SDI A reports the refused path while the others play on, so the status stays 0.
    EXPECT_TRUE(outputLines().contains(
        QStringLiteral(
            "SDI A: error — Blackmagic Desktop Video is not installed. Download it from "
            "https://www.blackmagicdesign.com/support. Cannot load the SDI card driver: ") +
        fifo + QStringLiteral(" is not a regular file")));

    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("1.2")},
                QStringLiteral(NDI_STANDIN_PATH),
                {{QStringLiteral("TAVORIN_DECKLINK_SIM"),
                  QStringLiteral(R"({"endless_walk": true, "cards": [{"output": true}]})")}});
    ASSERT_TRUE(player_.waitForFinished(10000)) << "lost in an endless device walk";
    EXPECT_EQ(player_.exitCode(), 0);
    // SDI A is last in each report, so the last line is its latest status.
    EXPECT_TRUE(outputLines().last().startsWith(QStringLiteral("SDI A: running — Frames: ")));

    // The same hanging card is stopped once by SIGTERM and once by --duration.
    for (const bool bySignal : {true, false}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "--duration");
        QStringList arguments{projectPath_};
        if (!bySignal) {
            arguments << QStringLiteral("--duration") << QStringLiteral("1.5");
        }
        QElapsedTimer sinceStart;
        sinceStart.start();
        startPlayer(arguments, QStringLiteral(NDI_STANDIN_PATH),
                    {{QStringLiteral("TAVORIN_DECKLINK_SIM"),
                      QStringLiteral(R"({"cards": [{"output": true, "hang_after_frames": 0}]})")}});
        if (bySignal) {
            // Signals only after the first output, so play has begun when the card hangs.
            ASSERT_TRUE(player_.waitForReadyRead(kGenerousMs));
            const qint64 endedAfterMs = terminateAndTime();
            EXPECT_GE(endedAfterMs, 0) << "SIGTERM not honoured while a driver call hangs";
            EXPECT_LT(endedAfterMs, 3000);
        } else {
            ASSERT_TRUE(player_.waitForFinished(10000)) << "--duration not honoured";
            // A 1.5 s run must end within 5 s of the start, including start-up.
            EXPECT_LT(sinceStart.elapsed(), 5000);
        }
        EXPECT_EQ(player_.exitStatus(), QProcess::NormalExit);
        // Either way, the hung call makes the status 2. The printed lines are shown on failure.
        EXPECT_EQ(player_.exitCode(), 2) << outputLines().join('\n').toStdString();
        const QString said = QString::fromUtf8(player_.readAllStandardError());
        EXPECT_TRUE(said.contains(
            QStringLiteral("tavorin-cli: play: a call into the SDI card driver did not return: "
                           "DisplayVideoFrameSync (for ")))
            << said.toStdString();
        // The hung call is also named in the log.
        EXPECT_TRUE(log_.contents().contains("DisplayVideoFrameSync"));
    }
}

// Every output in error for the whole run: status 1, and why each never ran.
TEST_F(PlayCommandTest, PlayThatNeverPlayedExitsWith1AndSaysWhy) {
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("1.2")},
                log_.folder() + QStringLiteral("/missing/libndi.so.6"),
                {{QStringLiteral("TAVORIN_DECKLINK_SIM"),
                  QStringLiteral(R"({"cards": [{"output": true, "modes": ["4k30"]}]})")}});
    ASSERT_TRUE(player_.waitForFinished(kGenerousMs));
    EXPECT_EQ(player_.exitCode(), 1);
    const QStringList said =
        QString::fromUtf8(player_.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    // Keeps only the per-output reasons, in output order: Output 1, Output 2, SDI A.
    const QStringList neverRan = said.filter(QStringLiteral(" never ran: "));
    ASSERT_EQ(neverRan.size(), 3) << said.join('\n').toStdString();
    EXPECT_TRUE(neverRan[0].startsWith(
        QStringLiteral("tavorin-cli: play: Output 1 never ran: NDI library unavailable")));
    // Only the prefix is checked for Output 2, since its reason text is not pinned here.
    EXPECT_TRUE(neverRan[1].startsWith(QStringLiteral("tavorin-cli: play: Output 2 never ran: ")));
    EXPECT_EQ(neverRan[2],
              QStringLiteral("tavorin-cli: play: SDI A never ran: DeckLink output failed to open"));
}

TEST_F(PlayCommandTest, UnreadableFileFails) {
    // A file in the temporary folder that was never written.
    startPlayer({log_.folder() + QStringLiteral("/absent.tvrn")});
    ASSERT_TRUE(player_.waitForFinished(kGenerousMs));
    EXPECT_NE(player_.exitCode(), 0);
    EXPECT_TRUE(player_.readAllStandardError().contains("tavorin-cli: "));
    EXPECT_TRUE(player_.readAllStandardOutput().isEmpty());
}

TEST_F(PlayCommandTest, NonPositiveDurationIsRefused) {
    // A duration of 0 is refused. Only a non-zero status is required, not a particular one.
    startPlayer({projectPath_, QStringLiteral("--duration"), QStringLiteral("0")});
    ASSERT_TRUE(player_.waitForFinished(kGenerousMs));
    EXPECT_NE(player_.exitCode(), 0);
}

}  // namespace
}  // namespace tavorin
