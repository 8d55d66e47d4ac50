/*
 * Builds a ProjectReport from a project and a list of validation issues, and converts it to and
 * from JSON and files. The describe templates give each report record's JSON keys and mark each
 * one required or optional. encode and decode hand the whole report to json::encodeDocument and
 * json::decodeDocument. make takes one pass over each table to gather usage counts and lookups. It
 * then copies canvases, sources, outputs, mappings, routes and splits in project order, with names
 * resolved and physical sizes derived. ProjectReportDocument wraps a report for atomic file writes
 * and regular file reads through DocumentFile.
 */
#include "store/project_report.h"

#include "model/document_file.h"
#include "model/project_json.h"
#include "store/record_lookup.h"

#include <QHash>

#include <cmath>

namespace tavorin {

// ---- JSON form: the report's key tables -----------------------------------------------

template <class V, RecordRef<ProjectReport::Counts> C>
void describe(V& v, C& counts) {
    v.required("canvases", counts.canvases);
    v.required("sources", counts.sources);
    v.required("mappings", counts.mappings);
    v.required("outputs", counts.outputs);
    v.required("routes", counts.routes);
    v.required("splits", counts.splits);
    // These two totals are filled in by make's source step, not by counting a list.
    v.required("embedded_image_sources", counts.embeddedImageSources);
    v.required("embedded_image_bytes", counts.embeddedImageBytes);
}

template <class V, RecordRef<CanvasReport> C>
void describe(V& v, C& canvas) {
    v.required("id", canvas.id);
    v.required("name", canvas.name);
    v.required("pixel_width", canvas.pixelWidth);
    v.required("pixel_height", canvas.pixelHeight);
    v.required("origin", canvas.origin);
    v.required("rotation", canvas.rotation);
    v.optional("notes", canvas.notes);
    v.optional("physical_dims", canvas.physicalDims);
    // The derived counts are written as required keys. Decoding takes the stored values and does
    // not recount them.
    v.required("route_count", canvas.routeCount);
    v.required("split_segment_count", canvas.splitSegmentCount);
}

template <class V, RecordRef<SourceReport> S>
void describe(V& v, S& source) {
    v.required("id", source.id);
    v.required("name", source.name);
    v.required("type", source.type);
    v.required("pixel_width", source.pixelWidth);
    v.required("pixel_height", source.pixelHeight);
    v.optional("provider", source.provider);
    v.optional("placeholder_style", source.placeholderStyle);
    v.optional("placeholder_image_bytes", source.placeholderImageBytes);
    v.required("mapping_count", source.mappingCount);
}

template <class V, RecordRef<OutputReport> O>
void describe(V& v, O& output) {
    v.required("id", output.id);
    v.required("name", output.name);
    v.required("type", output.type);
    v.optional("group", output.group);
    v.optional("device", output.device);
    v.optional("port", output.port);
    v.optional("resolution", output.resolution);
    v.optional("frame_rate", output.frameRate);
    v.required("route_count", output.routeCount);
    v.required("split_segment_count", output.splitSegmentCount);
}

template <class V, RecordRef<MappingReport> M>
void describe(V& v, M& mapping) {
    v.required("id", mapping.id);
    v.required("canvas_id", mapping.canvasId);
    v.required("canvas_name", mapping.canvasName);
    v.required("source_id", mapping.sourceId);
    v.required("source_name", mapping.sourceName);
    v.required("rect", mapping.rect);
    v.required("allow_overflow", mapping.allowOverflow);
}

template <class V, RecordRef<RouteReport> R>
void describe(V& v, R& route) {
    v.required("id", route.id);
    v.required("canvas_id", route.canvasId);
    v.required("canvas_name", route.canvasName);
    v.required("output_id", route.outputId);
    v.required("output_name", route.outputName);
}

// The millimetre rectangle appears only nested under a segment's rect_millimeters key.
template <class V, RecordRef<MillimetreRect> R>
void describe(V& v, R& rect) {
    v.required("x", rect.x);
    v.required("y", rect.y);
    v.required("w", rect.w);
    v.required("h", rect.h);
}

template <class V, RecordRef<SegmentReport> S>
void describe(V& v, S& segment) {
    v.required("id", segment.id);
    v.required("rect", segment.rect);
    v.required("output_id", segment.outputId);
    v.required("output_name", segment.outputName);
    v.optional("rect_millimeters", segment.rectMillimeters);
}

template <class V, RecordRef<SplitReport> S>
void describe(V& v, S& split) {
    v.required("id", split.id);
    v.required("canvas_id", split.canvasId);
    v.required("canvas_name", split.canvasName);
    v.required("allow_overlap", split.allowOverlap);
    // Segments are written as a nested list, each one using the SegmentReport keys above.
    v.required("segments", split.segments);
}

template <class V, RecordRef<ProjectReport> R>
void describe(V& v, R& report) {
    v.required("generated_at", report.generatedAt);
    v.required("project_id", report.projectId);
    v.required("project_name", report.projectName);
    v.required("schema_version", report.schemaVersion);
    v.required("project_created_at", report.projectCreatedAt);
    v.required("project_updated_at", report.projectUpdatedAt);
    v.required("counts", report.counts);
    v.required("canvases", report.canvases);
    v.required("sources", report.sources);
    v.required("mappings", report.mappings);
    v.required("outputs", report.outputs);
    v.required("routes", report.routes);
    v.required("splits", report.splits);
    // Only each issue's message text is stored, so decoding gives back strings, not issues.
    v.required("validation_issues", report.validationIssues);
}

// ---- building ----------------------------------------------------------------------------

namespace {

template <class Record>
QString nameOr(const QHash<QUuid, const Record*>& table, const QUuid& id, const QString& fallback) {
    // An unknown id gives the fallback. A record with an empty name keeps its empty name.
    const Record* record = table.value(id, nullptr);
    return record ? record->name : fallback;
}

constexpr double kMillimetresPerMetre = 1000.0;
constexpr double kMillimetresPerFoot = 304.8;

// Rounds to two decimals, half away from zero. For example, 12.345678 gives 1234.5678, which
// rounds to 1235, giving 12.35.
double toHundredths(double value) {
    return std::round(value * 100.0) / 100.0;
}

// Where `rect` lies on the wall, when the canvas has physical dimensions and pixels.
std::optional<MillimetreRect> millimetresOn(const Canvas& canvas, const PixelRect& rect) {
    // A missing physical size, or a non-positive pixel width or height, gives no rectangle. This
    // also rules out dividing by zero below.
    if (!canvas.physicalDims || canvas.pixelWidth <= 0 || canvas.pixelHeight <= 0) {
        return std::nullopt;
    }
    // Any unit other than feet is treated as metres.
    const double perUnit = canvas.physicalDims->unit == MeasurementUnit::feet
                               ? kMillimetresPerFoot
                               : kMillimetresPerMetre;
    // Each axis gets its own millimetres-per-pixel scale. For example, a wall 5 m wide over 1920
    // px gives about 2.6042 mm per pixel, so x = 960 becomes 2500.00 mm.
    const double across = canvas.physicalDims->width * perUnit / double(canvas.pixelWidth);
    const double down = canvas.physicalDims->height * perUnit / double(canvas.pixelHeight);
    return MillimetreRect{
        toHundredths(double(rect.x) * across), toHundredths(double(rect.y) * down),
        toHundredths(double(rect.w) * across), toHundredths(double(rect.h) * down)};
}

}  // namespace

ProjectReport ProjectReport::make(const Project& project, const QList<ValidationIssue>& issues) {
    // The generation time is the current moment in UTC.
    return make(project, issues, QDateTime::currentDateTimeUtc());
}

ProjectReport ProjectReport::make(const Project& project, const QList<ValidationIssue>& issues,
                                  const QDateTime& generatedAt) {
    const QString unknownCanvas = QStringLiteral("Unknown Canvas");
    const QString unknownSource = QStringLiteral("Unknown Source");
    const QString unknownOutput = QStringLiteral("Unknown Output");

    // Step 1: lookup tables, plus the usage counts of steps 2 to 4 gathered in one pass each.
    const auto canvasesById = firstById(project.canvases);
    const auto sourcesById = firstById(project.sources);
    const auto outputsById = firstById(project.outputs);
    // With more than one split on a canvas (no operation creates that), the first one counts.
    QHash<QUuid, const WallSplit*> splitByCanvas;
    for (const WallSplit& split : project.splits) {
        if (!splitByCanvas.contains(split.canvasId)) {
            splitByCanvas.insert(split.canvasId, &split);
        }
    }
    // Every route is counted, including ones whose ids match no record. Those counts are never
    // read, because lookups below use the ids of existing records.
    QHash<QUuid, qint64> routesPerCanvas;
    QHash<QUuid, qint64> routesPerOutput;
    for (const CanvasOutputRoute& route : project.routes) {
        ++routesPerCanvas[route.canvasId];
        ++routesPerOutput[route.outputId];
    }
    // Segments are counted across all splits, including any later split on a canvas. A canvas's
    // own count, by contrast, uses only its first split.
    QHash<QUuid, qint64> segmentsPerOutput;
    for (const WallSplit& split : project.splits) {
        for (const SplitSegment& segment : split.segments) {
            ++segmentsPerOutput[segment.outputId];
        }
    }
    QHash<QUuid, qint64> mappingsPerSource;
    for (const Mapping& mapping : project.mappings) {
        ++mappingsPerSource[mapping.sourceId];
    }

    ProjectReport report;

    // Step 2: canvases.
    report.canvases.reserve(project.canvases.size());
    for (const Canvas& canvas : project.canvases) {
        // A canvas without a split reports 0 segments.
        const WallSplit* split = splitByCanvas.value(canvas.id, nullptr);
        report.canvases.append(CanvasReport{
            canvas.id, canvas.name, canvas.pixelWidth, canvas.pixelHeight, canvas.origin,
            canvas.rotation, canvas.notes, canvas.physicalDims, routesPerCanvas.value(canvas.id, 0),
            split ? qint64(split->segments.size()) : 0});
    }

    // Step 3: sources, with the embedded image totals.
    report.sources.reserve(project.sources.size());
    for (const Source& source : project.sources) {
        std::optional<qint64> imageBytes;
        // Image bytes that are present but empty are reported as 0 bytes. They add nothing to the
        // total and do not count as an embedded image source.
        if (source.placeholderImageData) {
            imageBytes = source.placeholderImageData->size();
            report.counts.embeddedImageBytes += *imageBytes;
            if (*imageBytes > 0) {
                ++report.counts.embeddedImageSources;
            }
        }
        report.sources.append(SourceReport{source.id, source.name, source.type, source.pixelWidth,
                                           source.pixelHeight, source.provider,
                                           source.placeholderStyle, imageBytes,
                                           mappingsPerSource.value(source.id, 0)});
    }

    // Step 4: outputs.
    report.outputs.reserve(project.outputs.size());
    for (const Output& output : project.outputs) {
        report.outputs.append(OutputReport{output.id, output.name, output.type, output.group,
                                           output.device, output.port, output.resolution,
                                           output.frameRate, routesPerOutput.value(output.id, 0),
                                           segmentsPerOutput.value(output.id, 0)});
    }

    // Step 5: mappings, routes and splits with resolved names.
    report.mappings.reserve(project.mappings.size());
    for (const Mapping& mapping : project.mappings) {
        // Ids that match no canvas or source are kept as they are and get the fallback name.
        report.mappings.append(MappingReport{
            mapping.id, mapping.canvasId, nameOr(canvasesById, mapping.canvasId, unknownCanvas),
            mapping.sourceId, nameOr(sourcesById, mapping.sourceId, unknownSource), mapping.rect,
            mapping.allowOverflow});
    }
    report.routes.reserve(project.routes.size());
    for (const CanvasOutputRoute& route : project.routes) {
        report.routes.append(RouteReport{
            route.id, route.canvasId, nameOr(canvasesById, route.canvasId, unknownCanvas),
            route.outputId, nameOr(outputsById, route.outputId, unknownOutput)});
    }
    report.splits.reserve(project.splits.size());
    for (const WallSplit& split : project.splits) {
        SplitReport splitReport{split.id,
                                split.canvasId,
                                nameOr(canvasesById, split.canvasId, unknownCanvas),
                                split.allowOverlap,
                                {}};
        splitReport.segments.reserve(split.segments.size());
        // A split whose canvas is missing gets no millimetre rectangle for any of its segments.
        const Canvas* canvas = canvasesById.value(split.canvasId);
        for (const SplitSegment& segment : split.segments) {
            splitReport.segments.append(SegmentReport{
                segment.id, segment.rect, segment.outputId,
                nameOr(outputsById, segment.outputId, unknownOutput),
                canvas != nullptr ? millimetresOn(*canvas, segment.rect) : std::nullopt});
        }
        report.splits.append(std::move(splitReport));
    }

    // Step 6: the header, counts and issue messages.
    report.generatedAt = generatedAt;
    report.projectId = project.id;
    report.projectName = project.name;
    report.schemaVersion = project.schemaVersion;
    report.projectCreatedAt = project.createdAt;
    report.projectUpdatedAt = project.updatedAt;
    // These are plain list sizes, so they include records with dangling references.
    report.counts.canvases = project.canvases.size();
    report.counts.sources = project.sources.size();
    report.counts.mappings = project.mappings.size();
    report.counts.outputs = project.outputs.size();
    report.counts.routes = project.routes.size();
    report.counts.splits = project.splits.size();
    report.validationIssues.reserve(issues.size());
    // Issues keep the order in which they were given.
    for (const ValidationIssue& issue : issues) {
        report.validationIssues.append(issue.message());
    }
    return report;
}

Result<QByteArray> ProjectReport::encode(bool prettyPrinted) const {
    return json::encodeDocument(*this, prettyPrinted);
}

QString ProjectReport::prettyJSONString() const {
    const Result<QByteArray> bytes = encode(true);
    // An encoding failure is swallowed here.
    return bytes ? QString::fromUtf8(bytes.value()) : QStringLiteral("{}");
}

Result<ProjectReport> ProjectReport::decode(const QByteArray& bytes) {
    return json::decodeDocument<ProjectReport>(bytes);
}

// ---- document ----------------------------------------------------------------------------

QStringList ProjectReportDocument::readableContentTypes() {
    // One content type, the JSON one, serves both reading and writing.
    return {QLatin1StringView(kJsonContentType)};
}

QStringList ProjectReportDocument::writableContentTypes() {
    return readableContentTypes();
}

Result<QByteArray> ProjectReportDocument::fileContents() const {
    return report.encode(true);
}

std::optional<Error> ProjectReportDocument::writeFile(const QString& path) const {
    const Result<QByteArray> bytes = fileContents();
    // Encoding happens before the file is touched, so an encoding error leaves any existing file
    // at `path` unchanged.
    if (!bytes) {
        return bytes.error();
    }
    return DocumentFile::writeAtomically(path, bytes.value());
}

Result<ProjectReportDocument> ProjectReportDocument::fromRegularContents(
    const std::optional<QByteArray>& contents) {
    if (!contents || contents->isEmpty()) {
        return Error{DocumentFile::corruptFileDescription()};
    }
    // Errors from decoding are passed on unchanged.
    Result<ProjectReport> report = ProjectReport::decode(*contents);
    if (!report) {
        return report.error();
    }
    return ProjectReportDocument{std::move(report).value()};
}

Result<ProjectReportDocument> ProjectReportDocument::readFile(const QString& path) {
    const Result<QByteArray> contents = DocumentFile::readRegular(path);
    // A read error from DocumentFile is returned as it is. Otherwise its contents, which may be
    // absent, go through the same checks as regular contents.
    if (!contents) {
        return contents.error();
    }
    return fromRegularContents(contents.value());
}

}  // namespace tavorin
