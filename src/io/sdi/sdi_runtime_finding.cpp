/*
 * Builds the runtime finding that tells whether the SDI card driver loads and which cards it
 * lists, and finds the simulated driver offered in its place. sdiFinding has three outcomes:
 * missing when the loader is not available, warning when it lists no device, or a summary of every
 * card with the status left at the RuntimeFinding default. simulatedDriverPath looks in two
 * folders relative to the executable. Its result is passed in by the caller, so sdiFinding itself
 * reads no files.
 */
#include "io/sdi/sdi_runtime_finding.h"

#include "io/sdi/decklink_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace tavorin {
namespace {

using Status = RuntimeFinding::Status;

const QString kSimulatedDriverName = QStringLiteral("libtavorin_decklink_sim.so");

// A card becomes its display name, model and roles. A card with only an output reads "Name (Model;
// output)", with both "input, output", and with neither "no input or output".
QString cardText(const DeckLinkDeviceInfo& card) {
    QStringList roles;
    if (card.hasInput) {
        roles << QStringLiteral("input");
    }
    if (card.hasOutput) {
        roles << QStringLiteral("output");
    }
    return QStringLiteral("%1 (%2; %3)")
        .arg(card.displayName, card.modelName,
             roles.isEmpty() ? QStringLiteral("no input or output")
                             : roles.join(QStringLiteral(", ")));
}

}  // namespace

QString simulatedDriverPath() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // The installed layout is tried before the build-tree layout, which sits one folder deeper.
    const QStringList candidates{
        programFolder.filePath(QStringLiteral("../lib/tavorin/") + kSimulatedDriverName),
        programFolder.filePath(QStringLiteral("../../lib/tavorin/") + kSimulatedDriverName)};
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            // canonicalFilePath resolves the ".." steps, and it has a result only for a file that
            // exists, which the check above just showed.
            return QFileInfo(candidate).canonicalFilePath();
        }
    }
    // When neither candidate exists, the installed place is still returned as an absolute path, so
    // the hint points where the driver would be installed.
    return QFileInfo(candidates.first()).absoluteFilePath();
}

RuntimeFinding sdiFinding(const DeckLinkLoader& loader, const QString& driverPath,
                          const QString& simulatedDriver) {
    RuntimeFinding finding{.check = QStringLiteral("sdi"), .title = QStringLiteral("SDI driver")};
    // Only the missing case appends this hint to its action.
    const QString demonstration =
        QStringLiteral(" For a demonstration without cards, set it to the simulated driver, %1.")
            .arg(simulatedDriver);
    if (!loader.isAvailable()) {
        finding.status = Status::missing;
        // An empty path means the variable is unset, and this is reported before any load error.
        // Otherwise the loader's own error is used, or a generic text when it has none.
        finding.detail = driverPath.isEmpty()
                             ? QStringLiteral("TAVORIN_DECKLINK_DRIVER is not set")
                             : loader.loadError().value_or(QStringLiteral("cannot be loaded"));
        finding.action = QStringLiteral(
                             "Install the driver of your SDI cards for Tavorin and set "
                             "TAVORIN_DECKLINK_DRIVER to its library.") +
                         demonstration;
        finding.data = {{"driver", driverPath}};
        return finding;
    }
    QStringList cards;
    QJsonArray cardsJson;
    // Each device gives a readable line for the detail and a JSON object for the data.
    // persistentId is converted to qint64 so it can be stored as a JSON number.
    for (const DeckLinkDeviceInfo& card : loader.getAllDevices()) {
        cards << cardText(card);
        cardsJson.append(QJsonObject{{"name", card.displayName},
                                     {"model", card.modelName},
                                     {"persistentId", qint64(card.persistentId)},
                                     {"input", card.hasInput},
                                     {"output", card.hasOutput}});
    }
    finding.data = {{"driver", driverPath}, {"cards", cardsJson}};
    if (cards.isEmpty()) {
        finding.status = Status::warning;
        finding.detail = QStringLiteral("%1 finds no card").arg(driverPath);
        finding.action = QStringLiteral(
            "Check that the cards are seated and their firmware is "
            "what the driver wants.");
        return finding;
    }
    // With two cards this reads "/path; 2 cards: A (...), B (...)". With one it uses the singular
    // "card".
    finding.detail = QStringLiteral("%1; %2 %3: %4")
                         .arg(driverPath)
                         .arg(cards.size())
                         .arg(cards.size() == 1 ? QStringLiteral("card") : QStringLiteral("cards"),
                              cards.join(QStringLiteral(", ")));
    return finding;
}

}  // namespace tavorin
