/*
 * Implements the devices command, which lists the sources and outputs a DiscoveryStore finds,
 * either as aligned text tables or as compact JSON. A single listing refreshes the store, runs the
 * event loop for a settle delay, refreshes again and prints. With --watch, the store refreshes on
 * its own timer instead, and a handler on lastRefreshChanged prints until a termination signal
 * quits the loop. A change flag shared by the watch handlers decides whether a finished refresh is
 * printed.
 */
#include "cli/devices_command.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "cli/termination_signals.h"
#include "io/builtin/builtin_technologies.h"
#include "model/enum_traits.h"
#include "model/message_text.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

namespace tavorin::cli {
namespace {

// Bounds for --interval in seconds, from 0.05 up to one day.
constexpr double kMinIntervalSeconds = 0.05;
constexpr double kMaxIntervalSeconds = 86400;

// Put in a table cell where a value is absent.
const QString kNone = QStringLiteral("-");
// NDI senders announce themselves over the network: a finder created just now has heard of
// none yet, so a single listing lets it listen this long first.
constexpr int kFinderSettleMs = 1000;

QString sizeText(const std::optional<PixelSize>& size) {
    // Written as width by height, as in "1920x1080".
    return size ? QStringLiteral("%1x%2").arg(size->w).arg(size->h) : kNone;
}

QString providerText(const std::optional<SourceProvider>& provider) {
    if (!provider) {
        return kNone;
    }
    // The host is shown in brackets after the application name when it is known, as in "App
    // (host)".
    return provider->host ? QStringLiteral("%1 (%2)").arg(provider->appName, *provider->host)
                          : provider->appName;
}

// Rows of cells as columns padded to their widest cell, two spaces before each column.
// Names come from the network and from devices: control characters are shown escaped.
QString alignedRows(const QList<QStringList>& rows) {
    // First pass finds the widest cell of each column; rows may differ in length, so widths grows
    // as longer rows appear.
    QList<qsizetype> widths;
    for (const QStringList& row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            // Widths are measured on the escaped text, which is what gets printed, so escape
            // sequences do not break the alignment.
            const qsizetype width = escapedControls(row[column]).size();
            if (column < widths.size()) {
                widths[column] = std::max(widths[column], width);
            } else {
                widths.append(width);
            }
        }
    }
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype column = 0; column < row.size(); ++column) {
            const QString cell = escapedControls(row[column]);
            // The last cell of a row is not padded, so lines have no trailing spaces. Rows
            // {"NAME","TYPE"} and {"cam","ndi"} give width 4 for the first column, so they print
            // as "  NAME  TYPE" and "  cam   ndi".
            line += QStringLiteral("  ") +
                    (column + 1 < row.size() ? cell.leftJustified(widths[column]) : cell);
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString sourcesTable(const QList<DetectedSource>& sources) {
    // The header row is measured with the data, so a column is at least as wide as its heading.
    QList<QStringList> rows{{"NAME", "TYPE", "ID", "PROVIDER"}};
    for (const DetectedSource& source : sources) {
        rows.append({source.name, rawString(source.type), source.id,
                     providerText(source.provider)});
    }
    return alignedRows(rows);
}

QString outputsTable(const QList<DetectedOutput>& outputs) {
    QList<QStringList> rows{{"NAME", "TYPE", "ID", "DEVICE", "RESOLUTION"}};
    for (const DetectedOutput& output : outputs) {
        rows.append({output.name, rawString(output.type), output.id, output.device.value_or(kNone),
                     sizeText(output.resolution)});
    }
    return alignedRows(rows);
}

void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    // An absent value leaves its key out instead of writing null.
    if (value) {
        object.insert(key, *value);
    }
}

QJsonObject sizeJson(const PixelSize& size) {
    return {{"width", size.w}, {"height", size.h}};
}

QJsonObject sourceJson(const DetectedSource& source) {
    QJsonObject object{{"id", source.id}, {"name", source.name}, {"type", rawString(source.type)}};
    if (source.provider) {
        QJsonObject provider{{"appName", source.provider->appName}};
        insertIfPresent(provider, QStringLiteral("host"), source.provider->host);
        object.insert(QStringLiteral("provider"), provider);
    }
    if (source.pixelSize) {
        object.insert(QStringLiteral("pixelSize"), sizeJson(*source.pixelSize));
    }
    return object;
}

QJsonObject outputJson(const DetectedOutput& output) {
    QJsonObject object{{"id", output.id}, {"name", output.name}, {"type", rawString(output.type)}};
    insertIfPresent(object, QStringLiteral("group"), output.group);
    insertIfPresent(object, QStringLiteral("device"), output.device);
    insertIfPresent(object, QStringLiteral("port"), output.port);
    if (output.resolution) {
        object.insert(QStringLiteral("resolution"), sizeJson(*output.resolution));
    }
    if (output.frameRate) {
        object.insert(QStringLiteral("frameRate"), *output.frameRate);
    }
    return object;
}

std::optional<double> parseInterval(const QString& text) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // !(seconds >= kMinIntervalSeconds) also refuses NaN; 0.01 is refused, while 0.05 and 86400
    // are accepted.
    if (!ok || !(seconds >= kMinIntervalSeconds) || seconds > kMaxIntervalSeconds) {
        return std::nullopt;
    }
    return seconds;
}

// Prints the lists after the first full refresh, then after every refresh that changed them.
int watch(DiscoveryStore& store, double intervalSeconds, bool asJson) {
    // Termination signals are routed to quit the event loop, so watching ends through the normal
    // return; if they cannot be installed, the command fails before any listing.
    auto installed = TerminationSignals::install();
    if (!installed) {
        return fail(QStringLiteral("devices: %1").arg(installed.error().description));
    }
    const std::unique_ptr<TerminationSignals> terminationSignals = std::move(installed).value();
    QObject::connect(terminationSignals.get(), &TerminationSignals::received, qApp,
                     &QCoreApplication::quit);
    // Starts true so that the first completed refresh prints even when no list has changed yet.
    bool changed = true;
    // The lambdas capture locals by reference; they only run inside exec below, while those locals
    // still exist.
    const auto markChanged = [&] { changed = true; };
    QObject::connect(&store, &DiscoveryStore::detectedSourcesChanged, markChanged);
    QObject::connect(&store, &DiscoveryStore::detectedOutputsChanged, markChanged);
    QObject::connect(&store, &DiscoveryStore::statusMessageChanged, markChanged);
    bool first = true;
    // Runs after every refresh but prints only when something changed since the last print; tables
    // after the first get a blank line before them, while JSON listings stay one per line.
    QObject::connect(&store, &DiscoveryStore::lastRefreshChanged, [&] {
        if (!changed) {
            return;
        }
        changed = false;
        if (!asJson && !first) {
            printLine(QString());
        }
        first = false;
        printLine(asJson ? QString::fromUtf8(devicesJson(store)) : devicesTable(store));
        // Flushed at once so that a reader on a pipe sees each listing while the loop keeps
        // running.
        flushStandardOutput();
    });
    store.startAutoRefresh(intervalSeconds);
    // Blocks until a termination signal quits the loop.
    QCoreApplication::exec();
    return kExitOk;
}

}  // namespace

QString devicesTable(const DiscoveryStore& store) {
    QStringList parts;
    // The counts are printed even for empty lists, as "Sources (0)" with no table under it.
    parts << QStringLiteral("Sources (%1)").arg(store.detectedSources().size());
    if (!store.detectedSources().isEmpty()) {
        parts << sourcesTable(store.detectedSources());
    }
    parts << QStringLiteral("Outputs (%1)").arg(store.detectedOutputs().size());
    if (!store.detectedOutputs().isEmpty()) {
        parts << outputsTable(store.detectedOutputs());
    }
    // The store's status message, when it has one, ends the listing.
    if (store.statusMessage()) {
        parts << QStringLiteral("Status: %1").arg(*store.statusMessage());
    }
    return parts.join(QLatin1Char('\n'));
}

QByteArray devicesJson(const DiscoveryStore& store) {
    QJsonArray sources;
    for (const DetectedSource& source : store.detectedSources()) {
        sources.append(sourceJson(source));
    }
    QJsonArray outputs;
    for (const DetectedOutput& output : store.detectedOutputs()) {
        outputs.append(outputJson(output));
    }
    QJsonObject document{{"sources", sources}, {"outputs", outputs}};
    insertIfPresent(document, QStringLiteral("status"), store.statusMessage());
    // Compact JSON has no line breaks, so each listing prints as a single line.
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

int runDevices(const QStringList& args) {
    CommandParser parser(QStringLiteral("devices"));
    parser.addFlag({QStringLiteral("json")}, QStringLiteral("Print JSON instead of a table."));
    parser.addFlag({QStringLiteral("watch")},
                   QStringLiteral("Print again whenever the lists change, until stopped."));
    parser.addValueOption({QStringLiteral("interval")}, QStringLiteral("SECONDS"),
                          QStringLiteral("Refresh every SECONDS while watching (default 2.5)."));
    if (auto error = parser.parse(args, 0)) {
        return fail(*error);
    }
    // The default only matters for --watch; a single listing never reads intervalSeconds.
    double intervalSeconds = DiscoveryStore::kWindowRefreshSeconds;
    if (parser.isSet(QStringLiteral("interval"))) {
        const std::optional<double> interval = parseInterval(parser.value(QStringLiteral("interval")));
        if (!interval) {
            return fail(QStringLiteral("devices: --interval needs a number of seconds from %1 to "
                                       "%2, not %3")
                            .arg(kMinIntervalSeconds)
                            .arg(kMaxIntervalSeconds)
                            .arg(quoted(parser.value(QStringLiteral("interval")))));
        }
        intervalSeconds = *interval;
    }
    const bool asJson = parser.isSet(QStringLiteral("json"));
    // The store is built from the built-in technologies' discovery providers.
    DiscoveryStore store(builtinTechnologies().discoveryProviders());
    if (parser.isSet(QStringLiteral("watch"))) {
        return watch(store, intervalSeconds, asJson);
    }
    // The first refresh starts discovery; the loop then runs for kFinderSettleMs so network
    // finders can hear announcements, and the second refresh collects what they heard.
    store.refresh(RefreshMode::full);
    // The single-shot timer is what makes exec return after the settle delay.
    QTimer::singleShot(kFinderSettleMs, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    store.refresh(RefreshMode::full);
    printLine(asJson ? QString::fromUtf8(devicesJson(store)) : devicesTable(store));
    // A failed print is not checked here; runCli's finishStandardOutput reports it afterwards.
    return kExitOk;
}

}  // namespace tavorin::cli
