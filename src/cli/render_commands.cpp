#include "cli/render_commands.h"

#include "outputs/composite_frame_cache.h"
#include "outputs/output_picture.h"
#include "io/builtin/builtin_technologies.h"
#include "capture/render_context_builder.h"
#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "render/canvas_renderer.h"
#include "render/needed_frame_sizes.h"
#include "render/output_render_context.h"
#include "model/wall_panels.h"
#include "render/raster_size.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavorin::cli {
namespace {

const QString kCanvas = QStringLiteral("canvas");
const QString kOutput = QStringLiteral("output");

// The project without live capture, for drawing `targets`: sources that can be drawn here
// (placeholder patterns) are, no larger than those pictures need; every other source shows the
// renderer's empty box.
OutputRenderContext stillContext(const Project& project, const QList<CanvasTarget>& targets) {
    return RenderContextBuilder::build(
        project,
        builtinTechnologies().stillFrames(project.sources, NeededFrameSizes::of(project, targets),
                                          wallPanelsBySource(project)));
}
const QString kSize = QStringLiteral("size");
const QString kStyle = QStringLiteral("style");
const QString kName = QStringLiteral("name");

// "WxH" with whole numbers that make an allowed raster.
Result<PixelSize> parseSize(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,6})[xX](\\d{1,6})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    const PixelSize size{match.hasMatch() ? match.captured(1).toLongLong() : 0,
                         match.hasMatch() ? match.captured(2).toLongLong() : 0};
    if (!isRasterSizeAllowed(size.w, size.h)) {
        return Error{QStringLiteral("--size needs WIDTHxHEIGHT in whole pixels, each from 1 to "
                                    "%1 and at most %2 pixels in all, not %3")
                         .arg(kMaxRasterSide)
                         .arg(kMaxRasterPixels)
                         .arg(quoted(text))};
    }
    return size;
}

// The record whose id is `key` (with or without braces), else the only one named `key`.
template <typename Record>
Result<Record> findRecord(const QList<Record>& records, const QString& key, const QString& kind) {
    const QUuid id = QUuid::fromString(key);
    QList<Record> named;
    for (const Record& record : records) {
        if (!id.isNull() && record.id == id) {
            return record;
        }
        if (record.name == key) {
            named.append(record);
        }
    }
    if (named.size() == 1) {
        return named.first();
    }
    return Error{named.isEmpty()
                     ? QStringLiteral("no %1 is named or has the id %2").arg(kind, quoted(key))
                     : QStringLiteral("%1 %2s are named %3; give the id instead")
                           .arg(named.size())
                           .arg(kind, quoted(key))};
}

// The picture an output sends: its routed canvas at its frame size, or the wall segment that
// drives it, or the dark grey frame when nothing feeds it.
Result<QImage> outputPicture(const Project& project, const QString& key,
                             std::optional<PixelSize> size) {
    const Result<Output> output = findRecord(project.outputs, key, kOutput);
    if (!output) {
        return output.error();
    }
    const PixelSize target = size.value_or(outputTargetSize(output.value()));
    const OutputRenderContext feeds = RenderContextBuilder::build(project, {});
    const std::optional<Canvas> canvas = feeds.canvasForOutput(output.value().id);
    const bool isSegment = canvas && feeds.feedOf(output.value().id)->segment;
    const PixelSize drawn = isSegment ? PixelSize{canvas->pixelWidth, canvas->pixelHeight} : target;
    const OutputRenderContext context = stillContext(
        project, canvas ? QList<CanvasTarget>{{canvas->id, drawn}} : QList<CanvasTarget>{});
    ScaledFrameCache scaledFrames;
    const CompositeFrameCache::Frame frame = CompositeFrameCache().frame(
        OutputPicture::of(&context, output.value(), target), &context, scaledFrames);
    if (!frame) {
        return Error{QStringLiteral("output %1 is too large to render; give --size")
                         .arg(quoted(output.value().name))};
    }
    return sharedImageOf(frame);
}

Result<QImage> canvasPicture(const Project& project, const QString& key,
                             std::optional<PixelSize> size) {
    const Result<Canvas> canvas = findRecord(project.canvases, key, kCanvas);
    if (!canvas) {
        return canvas.error();
    }
    const PixelSize ownSize{std::max<qint64>(canvas.value().pixelWidth, 1),
                            std::max<qint64>(canvas.value().pixelHeight, 1)};
    const PixelSize target = size.value_or(ownSize);
    if (!isRasterSizeAllowed(target.w, target.h)) {
        return Error{QStringLiteral("canvas %1 is too large to render; give --size")
                         .arg(quoted(canvas.value().name))};
    }
    const CanvasRenderer::RenderInput input =
        stillContext(project, {{canvas.value().id, target}})
            .renderInput(canvas.value(), target);
    const std::optional<QImage> image =
        CanvasRenderer().renderImage(input, int(target.w), int(target.h));
    if (!image) {
        return Error{
            QStringLiteral("not enough memory to render canvas %1").arg(quoted(canvas.value().name))};
    }
    return *image;
}

std::optional<QString> requireOutputFile(const CommandParser& parser, const QString& command) {
    if (!parser.outputPath() || parser.outputPath()->isEmpty() ||
        *parser.outputPath() == QLatin1String("-")) {
        return QStringLiteral("%1: -o OUT.png is required").arg(command);
    }
    return std::nullopt;
}

}  // namespace

QString placeholderStyleList() {
    QStringList raws;
    for (const PlaceholderStyle style : allCases<PlaceholderStyle>()) {
        raws.append(rawString(style));
    }
    return raws.join(QStringLiteral(", "));
}

std::optional<QImage> placeholderPicture(PlaceholderStyle style, const PixelSize& size,
                                         const QString& name) {
    Source source;
    source.id = QUuid::createUuid();
    source.name = name;
    source.pixelWidth = size.w;
    source.pixelHeight = size.h;
    source.placeholderStyle = style;
    source.isPlaceholder = true;
    const QHash<QUuid, BgraFrame> stills = builtinTechnologies().stillFrames({source});
    return stills.contains(source.id) ? std::optional(sharedImageOf(stills.value(source.id)))
                                      : std::nullopt;
}

int runRender(const QStringList& args) {
    CommandParser parser(QStringLiteral("render"));
    parser.addValueOption({kCanvas}, QStringLiteral("NAME-OR-ID"),
                          QStringLiteral("Render this canvas, at its own size by default."));
    parser.addValueOption({kOutput}, QStringLiteral("NAME-OR-ID"),
                          QStringLiteral("Render what this output sends, at its frame size."));
    parser.addValueOption({kSize}, QStringLiteral("WxH"), QStringLiteral("Picture size."));
    // "--output" names the output record here, so the PNG file is given with -o alone.
    parser.addValueOption({QStringLiteral("o")}, QStringLiteral("OUT.png"),
                          QStringLiteral("Write the PNG picture to this file."));
    if (auto error = parser.parse(args, 1)) {
        return fail(*error);
    }
    if (parser.isSet(kCanvas) == parser.isSet(kOutput)) {
        return fail(QStringLiteral("render: give either --canvas or --output"));
    }
    if (auto error = requireOutputFile(parser, QStringLiteral("render"))) {
        return fail(*error);
    }
    std::optional<PixelSize> size;
    if (parser.isSet(kSize)) {
        const Result<PixelSize> parsed = parseSize(parser.value(kSize));
        if (!parsed) {
            return fail(QStringLiteral("render: %1").arg(parsed.error().description));
        }
        size = parsed.value();
    }
    const Result<Project> project = readProject(parser.positional(0));
    if (!project) {
        return fail(project.error().description);
    }
    const Result<QImage> picture =
        parser.isSet(kCanvas) ? canvasPicture(project.value(), parser.value(kCanvas), size)
                              : outputPicture(project.value(), parser.value(kOutput), size);
    if (!picture) {
        return fail(QStringLiteral("render: %1").arg(picture.error().description));
    }
    return writePng(picture.value(), parser.outputPath(), *parser.outputPath());
}

int runPlaceholder(const QStringList& args) {
    CommandParser parser(QStringLiteral("placeholder"));
    parser.addValueOption({kStyle}, QStringLiteral("RAW-VALUE"),
                          QStringLiteral("Pattern: %1.").arg(placeholderStyleList()));
    parser.addValueOption({kSize}, QStringLiteral("WxH"), QStringLiteral("Picture size."));
    parser.addValueOption({kName}, QStringLiteral("TEXT"),
                          QStringLiteral("Source name shown on the resolution card."));
    parser.addOutputOption();
    if (auto error = parser.parse(args, 0)) {
        return fail(*error);
    }
    const std::optional<PlaceholderStyle> style =
        enumFromRaw<PlaceholderStyle>(parser.value(kStyle));
    if (!style) {
        return fail(QStringLiteral("placeholder: --style needs one of %1, not %2")
                        .arg(placeholderStyleList(), quoted(parser.value(kStyle))));
    }
    if (!parser.isSet(kSize)) {
        return fail(QStringLiteral("placeholder: --size WxH is required"));
    }
    const Result<PixelSize> size = parseSize(parser.value(kSize));
    if (!size) {
        return fail(QStringLiteral("placeholder: %1").arg(size.error().description));
    }
    if (auto error = requireOutputFile(parser, QStringLiteral("placeholder"))) {
        return fail(*error);
    }
    const std::optional<QImage> picture = placeholderPicture(
        *style, size.value(),
        parser.isSet(kName) ? parser.value(kName) : QStringLiteral("Placeholder"));
    if (!picture) {
        return fail(QStringLiteral("placeholder: not enough memory for a %1x%2 picture")
                        .arg(size.value().w)
                        .arg(size.value().h));
    }
    return writePng(*picture, parser.outputPath(), *parser.outputPath());
}

}  // namespace tavorin::cli
