#include "cli/frames_commands.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "cli/render_commands.h"
#include "cli/termination_signals.h"
#include "model/enum_traits.h"
#include "io/builtin/builtin_technologies.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tavorin::cli {
namespace {

const QString kJson = QStringLiteral("json");
const QString kTimeout = QStringLiteral("timeout");
const QString kPattern = QStringLiteral("pattern");
const QString kSize = QStringLiteral("size");
const QString kDuration = QStringLiteral("duration");
const QString kPatternAppName = QStringLiteral("Test Pattern");
constexpr double kDefaultTimeoutSeconds = 5.0;
constexpr double kFrameIntervalMs = 1001.0 / 30.0;  // 29.97 frames a second
constexpr int kPollIntervalMs = 20;

// A number of seconds, not negative; `name` is the option for the message.
Result<double> parseSeconds(const QString& text, const QString& name) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 1e7) {
        return Error{QStringLiteral("--%1 needs a number of seconds, not \"%2\"").arg(name, text)};
    }
    return seconds;
}

Result<QSize> parseFrameSize(const QString& text, int maxSide) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    const int width = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int height = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (width < 1 || height < 1 || width > maxSide || height > maxSide) {
        return Error{QStringLiteral("--size needs WIDTHxHEIGHT in whole pixels, each from 1 to "
                                    "%1, not \"%2\"")
                         .arg(maxSide)
                         .arg(text)};
    }
    return QSize(width, height);
}

// Whether `exchange` can be used; when not, `error` says why.
bool isAvailable(const FrameExchange* exchange, QString& error) {
    if (exchange == nullptr) {
        error = QStringLiteral("this build shares no frames");
        return false;
    }
    if (const std::optional<QString> missing = exchange->unavailable()) {
        error = *missing;
        return false;
    }
    return true;
}

// The frame exchange of this build (Shared Frames), when its runtime is there.
std::unique_ptr<FrameExchange> availableExchange(QString& error) {
    std::unique_ptr<FrameExchange> exchange = builtinTechnologies().frameExchange();
    return isAvailable(exchange.get(), error) ? std::move(exchange) : nullptr;
}

QJsonObject serverJson(const ExchangeServer& server) {
    return QJsonObject{{QStringLiteral("uuid"), server.id},
                       {QStringLiteral("name"), server.name},
                       {QStringLiteral("appName"), server.appName},
                       {QStringLiteral("width"), server.width},
                       {QStringLiteral("height"), server.height},
                       {QStringLiteral("clients"), server.clients}};
}

int runList(const QStringList& args) {
    CommandParser parser(QStringLiteral("frames list"));
    parser.addFlag({kJson}, QStringLiteral("Print a JSON array."));
    if (auto error = parser.parse(args, 0)) {
        return fail(*error);
    }
    QString error;
    const std::unique_ptr<FrameExchange> exchange = availableExchange(error);
    if (exchange == nullptr) {
        return fail(QStringLiteral("frames list: ") + error);
    }
    const Result<QList<ExchangeServer>> servers = exchange->servers();
    if (!servers) {
        return fail(QStringLiteral("frames list: ") + servers.error().description);
    }
    if (parser.isSet(kJson)) {
        QJsonArray array;
        for (const ExchangeServer& server : servers.value()) {
            array.append(serverJson(server));
        }
        printLine(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented)).trimmed());
        return kExitOk;
    }
    // Names come from other programs: control characters are shown escaped.
    for (const ExchangeServer& server : servers.value()) {
        printLine(QStringLiteral("%1  %2  (%3)  %4x%5  %6 client(s)")
                      .arg(escapedControls(server.id), escapedControls(server.name),
                           escapedControls(server.appName))
                      .arg(server.width)
                      .arg(server.height)
                      .arg(server.clients));
    }
    return kExitOk;
}

// Polls the directory until a server matches `name` or `timeoutMs` has passed.
std::optional<ExchangeServer> waitForServer(const FrameExchange& exchange, const QString& name,
                                            qint64 timeoutMs, QString& error) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const Result<QList<ExchangeServer>> servers = exchange.servers();
        if (!servers) {
            error = servers.error().description;
            return std::nullopt;
        }
        if (auto found = exchange.find(servers.value(), name)) {
            return found;
        }
        if (clock.elapsed() >= timeoutMs) {
            return std::nullopt;
        }
        QThread::msleep(kPollIntervalMs);
    }
}

std::optional<QImage> waitForFrame(ExchangeReader& reader, qint64 timeoutMs, QString& error) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QImage frame;
        switch (reader.read(frame, error)) {
        case ExchangeReader::ReadStatus::newFrame:
            return frame;
        case ExchangeReader::ReadStatus::failed:
            return std::nullopt;
        case ExchangeReader::ReadStatus::serverGone:
            error = QStringLiteral("the server stopped before it published a frame");
            return std::nullopt;
        case ExchangeReader::ReadStatus::noNewFrame:
            break;
        }
        if (clock.elapsed() >= timeoutMs) {
            error = QStringLiteral("no frame arrived within %1 s").arg(double(timeoutMs) / 1000);
            return std::nullopt;
        }
        QThread::msleep(kPollIntervalMs);
    }
}

int runGrab(const QStringList& args) {
    CommandParser parser(QStringLiteral("frames grab"));
    parser.addOutputOption();
    parser.addValueOption({kTimeout}, QStringLiteral("S"),
                          QStringLiteral("Seconds to wait for the server and its first frame "
                                         "(default 5)."));
    if (auto error = parser.parse(args, 1)) {
        return fail(*error);
    }
    double timeout = kDefaultTimeoutSeconds;
    if (parser.isSet(kTimeout)) {
        const Result<double> parsed = parseSeconds(parser.value(kTimeout), kTimeout);
        if (!parsed) {
            return fail(QStringLiteral("frames grab: ") + parsed.error().description);
        }
        timeout = parsed.value();
    }
    const qint64 timeoutMs = qint64(timeout * 1000);
    QString error;
    const std::unique_ptr<FrameExchange> exchange = availableExchange(error);
    if (exchange == nullptr) {
        return fail(QStringLiteral("frames grab: ") + error);
    }
    const QString name = parser.positional(0);
    const std::optional<ExchangeServer> server = waitForServer(*exchange, name, timeoutMs, error);
    if (!server) {
        return fail(error.isEmpty()
                        ? QStringLiteral("frames grab: no Shared Frames server \"%1\" appeared "
                                         "within %2 s (see tavorin-cli frames list)")
                              .arg(name)
                              .arg(timeout)
                        : QStringLiteral("frames grab: ") + error);
    }
    auto reader = exchange->attach(*server);
    if (!reader) {
        return fail(QStringLiteral("frames grab: ") + reader.error().description);
    }
    const std::optional<QImage> frame = waitForFrame(*reader.value(), timeoutMs, error);
    if (!frame) {
        return fail(QStringLiteral("frames grab: server \"%1\": %2").arg(name, error));
    }
    return writePng(*frame, parser.outputPath(), QStringLiteral("frames grab"));
}

// Publishes `picture` at 29.97 frames a second until a termination signal or the duration.
// Each frame is due at a multiple of the frame interval after the start, so the rate holds
// although the timer counts whole milliseconds. A first frame that cannot be published ends
// the command; a later one that fails (its memory cut short by another process, say) is
// told on standard error, once for each new reason, and publishing goes on.
int publishUntilStopped(ExchangePublisher& server, const QImage& picture,
                        std::optional<double> duration) {
    auto installed = TerminationSignals::install();
    if (!installed) {
        return fail(QStringLiteral("frames publish: ") + installed.error().description);
    }
    const std::unique_ptr<TerminationSignals> termination = std::move(installed).value();
    QObject::connect(termination.get(), &TerminationSignals::received, qApp,
                     [] { QCoreApplication::exit(kExitOk); });
    std::optional<Error> failure;
    std::optional<QString> lastFailure;
    QElapsedTimer clock;
    clock.start();
    qint64 framesDone = 0;
    QTimer frameTimer;
    frameTimer.setTimerType(Qt::PreciseTimer);
    frameTimer.setSingleShot(true);
    const auto publishOne = [&] {
        const std::optional<Error> error = server.publish(picture);
        if (error && framesDone == 0) {
            failure = error;
            QCoreApplication::exit(kExitError);
            return;
        }
        if (error && lastFailure != error->description) {
            fail(QStringLiteral("frames publish: ") + error->description);
        }
        lastFailure = error ? std::optional(error->description) : std::nullopt;
        ++framesDone;
        const qint64 due = qint64(double(framesDone) * kFrameIntervalMs);
        frameTimer.start(int(std::max<qint64>(due - clock.elapsed(), 0)));
    };
    QObject::connect(&frameTimer, &QTimer::timeout, publishOne);
    publishOne();
    if (duration) {
        QTimer::singleShot(std::chrono::milliseconds(qint64(*duration * 1000)), qApp,
                           [] { QCoreApplication::exit(kExitOk); });
    }
    const int status = failure ? kExitError : QCoreApplication::exec();
    if (failure) {
        return fail(QStringLiteral("frames publish: ") + failure->description);
    }
    return status;
}

int runPublish(const QStringList& args) {
    CommandParser parser(QStringLiteral("frames publish"));
    parser.addValueOption(
        {kPattern}, QStringLiteral("STYLE"),
        QStringLiteral("Pattern: %1 (default color_bars).").arg(placeholderStyleList()));
    parser.addValueOption({kSize}, QStringLiteral("WxH"),
                          QStringLiteral("Frame size (default 1920x1080)."));
    parser.addValueOption({kDuration}, QStringLiteral("S"),
                          QStringLiteral("Stop after this many seconds."));
    if (auto error = parser.parse(args, 1)) {
        return fail(*error);
    }
    const QString name = parser.positional(0);
    if (name.trimmed().isEmpty()) {
        return fail(QStringLiteral("frames publish: the server needs a name"));
    }
    PlaceholderStyle style = PlaceholderStyle::colorBars;
    if (parser.isSet(kPattern)) {
        const auto parsed = enumFromRaw<PlaceholderStyle>(parser.value(kPattern));
        if (!parsed) {
            return fail(QStringLiteral("frames publish: --pattern needs one of %1, not \"%2\"")
                            .arg(placeholderStyleList(), parser.value(kPattern)));
        }
        style = *parsed;
    }
    const std::unique_ptr<FrameExchange> exchange = builtinTechnologies().frameExchange();
    QSize size(1920, 1080);
    if (parser.isSet(kSize)) {
        const Result<QSize> parsed = parseFrameSize(
            parser.value(kSize), exchange != nullptr ? exchange->maxFrameSide() : 0);
        if (!parsed) {
            return fail(QStringLiteral("frames publish: ") + parsed.error().description);
        }
        size = parsed.value();
    }
    std::optional<double> duration;
    if (parser.isSet(kDuration)) {
        const Result<double> parsed = parseSeconds(parser.value(kDuration), kDuration);
        if (!parsed) {
            return fail(QStringLiteral("frames publish: ") + parsed.error().description);
        }
        duration = parsed.value();
    }
    const std::optional<QImage> picture =
        placeholderPicture(style, {size.width(), size.height()}, name);
    if (!picture) {
        return fail(QStringLiteral("frames publish: not enough memory for a %1x%2 picture")
                        .arg(size.width())
                        .arg(size.height()));
    }
    QString error;
    if (!isAvailable(exchange.get(), error)) {
        return fail(QStringLiteral("frames publish: ") + error);
    }
    auto server = exchange->publish(name, kPatternAppName);
    if (!server) {
        return fail(QStringLiteral("frames publish: ") + server.error().description);
    }
    printLine(QStringLiteral("Publishing \"%1\" (%2x%3, %4) as Shared Frames server %5")
                  .arg(name)
                  .arg(size.width())
                  .arg(size.height())
                  .arg(rawString(style), server.value()->id()));
    std::fflush(stdout);
    return publishUntilStopped(*server.value(), *picture, duration);
}

}  // namespace

int runFrames(const QStringList& args) {
    const QString action = args.value(0);
    if (action == QLatin1String("list")) {
        return runList(args.mid(1));
    }
    if (action == QLatin1String("grab")) {
        return runGrab(args.mid(1));
    }
    if (action == QLatin1String("publish")) {
        return runPublish(args.mid(1));
    }
    return fail(QStringLiteral("frames: give list, grab or publish (see tavorin-cli --help)"));
}

}  // namespace tavorin::cli
