#pragma once

// The project report: a self-contained JSON snapshot of a project with names
// resolved, usage counts, totals and the validation messages. Written with the project
// file's writer settings (sorted snake-case keys, DateCoding dates, upper-case UUIDs,
// absent optionals left out); never read back by the application, but it can be.

#include "model/project.h"
#include "model/result.h"
#include "store/validation_issue.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tavorin {

struct CanvasReport {
    QUuid id;
    QString name;
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    PixelPoint origin;
    Rotation rotation = Rotation::r0;
    std::optional<QString> notes;
    std::optional<PhysicalDimensions> physicalDims;
    qint64 routeCount = 0;         // routes whose canvasId is this canvas
    qint64 splitSegmentCount = 0;  // segments of this canvas's wall split; 0 without one
    bool operator==(const CanvasReport&) const = default;
};

struct SourceReport {
    QUuid id;
    QString name;
    SourceType type = SourceType::placeholder;
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    std::optional<SourceProvider> provider;
    std::optional<PlaceholderStyle> placeholderStyle;
    std::optional<qint64> placeholderImageBytes;  // length of the image bytes when present
    qint64 mappingCount = 0;                      // mappings whose sourceId is this source
    bool operator==(const SourceReport&) const = default;
};

struct OutputReport {
    QUuid id;
    QString name;
    OutputType type = OutputType::ndiOutput;
    std::optional<QString> group;
    std::optional<QString> device;
    std::optional<QString> port;
    std::optional<PixelSize> resolution;
    std::optional<double> frameRate;
    qint64 routeCount = 0;         // routes whose outputId is this output
    qint64 splitSegmentCount = 0;  // segments of all wall splits whose outputId is this output
    bool operator==(const OutputReport&) const = default;
};

struct MappingReport {
    QUuid id;
    QUuid canvasId;
    QString canvasName;  // "Unknown Canvas" when no canvas has canvasId
    QUuid sourceId;
    QString sourceName;  // "Unknown Source" when no source has sourceId
    PixelRect rect;
    bool allowOverflow = false;
    bool operator==(const MappingReport&) const = default;
};

struct RouteReport {
    QUuid id;
    QUuid canvasId;
    QString canvasName;
    QUuid outputId;
    QString outputName;  // "Unknown Output" when no output has outputId
    bool operator==(const RouteReport&) const = default;
};

// A rectangle on a canvas with physical dimensions, in millimetres (to 0.01 mm).
struct MillimetreRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    bool operator==(const MillimetreRect&) const = default;
};

struct SegmentReport {
    QUuid id;
    PixelRect rect;
    QUuid outputId;
    QString outputName;
    // The rect on the wall, when the split's canvas has physical dimensions.
    std::optional<MillimetreRect> rectMillimeters;
    bool operator==(const SegmentReport&) const = default;
};

struct SplitReport {
    QUuid id;
    QUuid canvasId;
    QString canvasName;
    bool allowOverlap = false;
    QList<SegmentReport> segments;
    bool operator==(const SplitReport&) const = default;
};

struct ProjectReport {
    struct Counts {
        qint64 canvases = 0;
        qint64 sources = 0;
        qint64 mappings = 0;
        qint64 outputs = 0;
        qint64 routes = 0;
        qint64 splits = 0;
        qint64 embeddedImageSources = 0;  // sources with present, non-empty image bytes
        qint64 embeddedImageBytes = 0;    // sum of the lengths of all present image bytes
        bool operator==(const Counts&) const = default;
    };

    QDateTime generatedAt;
    QUuid projectId;
    QString projectName;
    qint64 schemaVersion = 0;
    QDateTime projectCreatedAt;
    QDateTime projectUpdatedAt;
    Counts counts;
    QList<CanvasReport> canvases;
    QList<SourceReport> sources;
    QList<MappingReport> mappings;
    QList<OutputReport> outputs;
    QList<RouteReport> routes;
    QList<SplitReport> splits;
    QStringList validationIssues;  // the message of each issue, in the given order

    bool operator==(const ProjectReport&) const = default;

    // Builds the report of `project` with the given issues (normally the store's
    // validationIssues); does not validate by itself and never fails. generatedAt is now.
    static ProjectReport make(const Project& project, const QList<ValidationIssue>& issues);
    // The same with a given generation time (for tests and reproducible output).
    static ProjectReport make(const Project& project, const QList<ValidationIssue>& issues,
                              const QDateTime& generatedAt);

    // The report written with the project file's writer settings; pretty-printed when asked
    // (the text form and the document both ask). Fails, naming the key path, for a
    // non-finite frame rate or physical size.
    Result<QByteArray> encode(bool prettyPrinted = true) const;

    // encode(true) as text (invalid UTF-8 repaired); "{}" when it cannot be written.
    QString prettyJSONString() const;

    // Reads a report with the reading rules of the project file.
    static Result<ProjectReport> decode(const QByteArray& bytes);
};

// The report as a document: plain JSON, written and read.
struct ProjectReportDocument {
    static constexpr const char* kJsonContentType = "public.json";
    static QStringList readableContentTypes();
    static QStringList writableContentTypes();

    ProjectReport report;

    // ProjectReport::encode(true); an encoding error is passed on.
    Result<QByteArray> fileContents() const;
    // Writes fileContents() atomically; returns the error, nothing on success.
    std::optional<Error> writeFile(const QString& path) const;

    // The file's regular contents parsed as a report; no (or empty) contents give the
    // corrupt-file error of DocumentFile.
    static Result<ProjectReportDocument> fromRegularContents(
        const std::optional<QByteArray>& contents);
    static Result<ProjectReportDocument> readFile(const QString& path);

    bool operator==(const ProjectReportDocument&) const = default;
};

}  // namespace tavorin
