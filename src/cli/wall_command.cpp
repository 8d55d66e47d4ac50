#include "cli/wall_command.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "discovery/discovery_store.h"
#include "io/builtin/builtin_technologies.h"
#include "model/project_file.h"
#include "render/raster_size.h"
#include "store/ready_made_projects.h"
#include "store/wall_builder.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

namespace tavorin::cli {
namespace {

const QString kRows = QStringLiteral("rows");
const QString kColumns = QStringLiteral("columns");
const QString kPanel = QStringLiteral("panel");
const QString kPanelMm = QStringLiteral("panel-mm");
const QString kGapMm = QStringLiteral("gap-mm");
const QString kOverlap = QStringLiteral("overlap");
const QString kRotate = QStringLiteral("rotate");
const QString kOutputType = QStringLiteral("output-type");
const QString kName = QStringLiteral("name");
const QString kNodes = QStringLiteral("nodes");
// Discovery asks the network in the background: the screens found are read after this long.
constexpr int kDiscoverySettleMs = 1000;

Error badValue(const QString& option, const QString& expected, const QString& given) {
    return Error{
        QStringLiteral("wall: --%1 needs %2, not %3").arg(option, expected, quoted(given))};
}

Result<int> parseWhole(const QString& option, const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        return badValue(option, QStringLiteral("a whole number"), text);
    }
    return value;
}

// "WxH" of two numbers, whole ones when `whole`.
Result<std::pair<double, double>> parsePair(const QString& option, const QString& text,
                                            bool whole) {
    static const QRegularExpression wholePair(QStringLiteral("^(-?\\d{1,9})[xX](-?\\d{1,9})$"));
    static const QRegularExpression decimalPair(
        QStringLiteral("^(-?\\d{1,9}(?:\\.\\d+)?)[xX](-?\\d{1,9}(?:\\.\\d+)?)$"));
    const QRegularExpressionMatch match = (whole ? wholePair : decimalPair).match(text);
    if (!match.hasMatch()) {
        return badValue(option,
                        whole ? QStringLiteral("WxH in whole pixels")
                              : QStringLiteral("two sizes in millimetres, as 1100x620"),
                        text);
    }
    return std::pair{match.captured(1).toDouble(), match.captured(2).toDouble()};
}

Result<WallSpec::Overlap> parseOverlap(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(-?\\d{1,9}(?:\\.\\d+)?)(%?)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return badValue(kOverlap, QStringLiteral("pixels, as 120, or a share, as 10%"), text);
    }
    return WallSpec::Overlap{match.captured(1).toDouble(), !match.captured(2).isEmpty()};
}

QStringList outputTypeNames() {
    QStringList names;
    for (const Technology& technology : builtinTechnologies().all()) {
        for (const OutputKind& kind : technology.outputs) {
            names << rawString(kind.type);
        }
    }
    return names;
}

Result<OutputType> parseOutputType(const QString& text) {
    const std::optional<OutputType> type = enumFromRaw<OutputType>(text);
    if (!type || builtinTechnologies().outputKind(*type) == nullptr) {
        return Error{QStringLiteral("wall: unknown output type %1; one of %2")
                         .arg(quoted(text), outputTypeNames().join(QStringLiteral(", ")))};
    }
    return *type;
}

Result<Rotation> parseRotation(const QString& text) {
    bool ok = false;
    const std::optional<Rotation> rotation = enumFromRaw<Rotation>(text.toInt(&ok));
    if (!ok || !rotation) {
        return badValue(kRotate, QStringLiteral("0, 90, 180 or 270"), text);
    }
    return *rotation;
}

void declareOptions(CommandParser& parser) {
    parser.addValueOption({kRows}, QStringLiteral("R"), QStringLiteral("Rows of panels."));
    parser.addValueOption({kColumns}, QStringLiteral("C"), QStringLiteral("Columns of panels."));
    parser.addValueOption({kPanel}, QStringLiteral("WxH"),
                          QStringLiteral("A panel's resolution in pixels, as it is built."));
    parser.addValueOption({kPanelMm}, QStringLiteral("WxH"),
                          QStringLiteral("A panel's active size in millimetres."));
    parser.addValueOption({kGapMm}, QStringLiteral("HxV"),
                          QStringLiteral("Gaps between the active areas of neighbouring panels "
                                         "in millimetres, horizontal and vertical."));
    parser.addValueOption({kOverlap}, QStringLiteral("PX"),
                          QStringLiteral("Projectors: the overlap of neighbouring pictures in "
                                         "pixels, or with % in per cent."));
    parser.addValueOption({kRotate}, QStringLiteral("DEGREES"),
                          QStringLiteral("Panels mounted turned: 90 or 270 on their side."));
    parser.addValueOption({kOutputType}, QStringLiteral("TYPE"),
                          QStringLiteral("Output type: %1 (default ndi_output).")
                              .arg(outputTypeNames().join(QStringLiteral(", "))));
    parser.addValueOption({kName}, QStringLiteral("TEXT"),
                          QStringLiteral("The wall's name (default Wall)."));
    parser.addFlag({kNodes},
                   QStringLiteral("Sends each panel to a screen of a display node (TAVORIN_NODES) "
                                  "of the panel's size, in the order they are found."));
    parser.addOutputOption();
}

std::optional<Error> readCounts(const CommandParser& parser, WallSpec& spec) {
    for (const QString& option : {kRows, kColumns, kPanel}) {
        if (!parser.isSet(option)) {
            return Error{QStringLiteral("wall: --%1 is required").arg(option)};
        }
    }
    const auto rows = parseWhole(kRows, parser.value(kRows));
    const auto columns = parseWhole(kColumns, parser.value(kColumns));
    const auto panel = parsePair(kPanel, parser.value(kPanel), true);
    for (const Error* error : {rows ? nullptr : &rows.error(), columns ? nullptr : &columns.error(),
                               panel ? nullptr : &panel.error()}) {
        if (error) {
            return *error;
        }
    }
    spec.rows = rows.value();
    spec.columns = columns.value();
    spec.panel = {qint64(panel.value().first), qint64(panel.value().second)};
    return std::nullopt;
}

std::optional<Error> readSpacing(const CommandParser& parser, WallSpec& spec) {
    if (parser.isSet(kGapMm) && parser.isSet(kOverlap)) {
        return Error{QStringLiteral("wall: give either --gap-mm or --overlap, not both")};
    }
    if (parser.isSet(kGapMm) && !parser.isSet(kPanelMm)) {
        return Error{QStringLiteral("wall: --gap-mm needs --panel-mm")};
    }
    if (parser.isSet(kPanelMm)) {
        const auto mm = parsePair(kPanelMm, parser.value(kPanelMm), false);
        if (!mm) {
            return mm.error();
        }
        spec.panelMillimetres = WallSpec::PanelMillimetres{mm.value().first, mm.value().second};
    }
    if (parser.isSet(kGapMm)) {
        const auto gap = parsePair(kGapMm, parser.value(kGapMm), false);
        if (!gap) {
            return gap.error();
        }
        spec.gap = WallSpec::GapMillimetres{gap.value().first, gap.value().second};
    }
    if (parser.isSet(kOverlap)) {
        const auto overlap = parseOverlap(parser.value(kOverlap));
        if (!overlap) {
            return overlap.error();
        }
        spec.overlap = overlap.value();
    }
    return std::nullopt;
}

std::optional<Error> readLook(const CommandParser& parser, WallSpec& spec) {
    if (parser.isSet(kRotate)) {
        const auto rotation = parseRotation(parser.value(kRotate));
        if (!rotation) {
            return rotation.error();
        }
        spec.rotation = rotation.value();
    }
    if (parser.isSet(kOutputType)) {
        const auto type = parseOutputType(parser.value(kOutputType));
        if (!type) {
            return type.error();
        }
        spec.outputType = type.value();
    }
    if (parser.isSet(kName)) {
        spec.name = parser.value(kName);
    }
    return std::nullopt;
}

Result<WallSpec> readSpec(const CommandParser& parser) {
    WallSpec spec;
    for (const auto read : {readCounts, readSpacing, readLook}) {
        if (auto error = read(parser, spec)) {
            return *error;
        }
    }
    return spec;
}

// The screens of other machines discovery finds for outputs of `type`: destinations with a port
// and a size of their own, in the order found.
QList<DetectedOutput> otherMachinesScreens(OutputType type) {
    DiscoveryStore store(builtinTechnologies().discoveryProviders());
    store.refresh(RefreshMode::full);
    QTimer::singleShot(kDiscoverySettleMs, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    store.refresh(RefreshMode::full);
    QList<DetectedOutput> screens;
    for (const DetectedOutput& detected : store.detectedOutputs()) {
        if (detected.type == type && detected.port && detected.resolution) {
            screens << detected;
        }
    }
    return screens;
}

// Each panel's output goes to the next screen found of its size.
std::optional<Error> sendPanelsToScreens(QList<Output>& outputs, QList<DetectedOutput> screens) {
    for (Output& output : outputs) {
        const auto screen = std::find_if(screens.begin(), screens.end(), [&](const auto& found) {
            return found.resolution == output.resolution;
        });
        if (screen == screens.end()) {
            const PixelSize size = output.resolution.value_or(PixelSize{});
            return Error{QStringLiteral("wall: --nodes found no display node screen of %1×%2 "
                                        "left for %3 (TAVORIN_NODES lists the nodes)")
                             .arg(size.w)
                             .arg(size.h)
                             .arg(output.name)};
        }
        output.device = screen->device;
        output.port = screen->port;
        output.externalId = screen->id;
        screens.erase(screen);
    }
    return std::nullopt;
}

}  // namespace

int runWall(const QStringList& args) {
    CommandParser parser(QStringLiteral("wall"));
    declareOptions(parser);
    if (auto error = parser.parse(args, 0)) {
        return fail(*error);
    }
    const std::optional<QString> path = parser.outputPath();
    if (!path || path->isEmpty()) {
        return fail(QStringLiteral("wall: -o FILE is required"));
    }
    const Result<WallSpec> spec = readSpec(parser);
    if (!spec) {
        return fail(spec.error().description);
    }
    Result<BuiltWall> wall = WallBuilder::build(spec.value(), {kMaxRasterSide, kMaxRasterPixels});
    if (!wall) {
        return fail(QStringLiteral("wall: %1").arg(wall.error().description));
    }
    if (parser.isSet(kNodes)) {
        if (auto error = sendPanelsToScreens(wall.value().outputs,
                                             otherMachinesScreens(spec.value().outputType))) {
            return fail(error->description);
        }
    }
    Project project = blankProject();
    project.name = wall.value().canvas.name;
    wall.value().appendTo(project);
    const auto bytes = ProjectFile::encode(project);
    if (!bytes) {
        return fail(bytes.error().description);
    }
    if (auto error = writeOutput(bytes.value(), path)) {
        return fail(error->description);
    }
    return kExitOk;
}

}  // namespace tavorin::cli
