#include "cli/project_fingerprint.h"

#include <QCryptographicHash>

#include <cstring>
#include <optional>
#include <type_traits>

namespace tavorin::cli {

namespace {

// Hashes each field as fixed-size bytes, texts and lists behind their length, optional values
// behind whether they are set, so that different contents never give the same bytes. The bytes
// go to the hash a few kilobytes at a time, so a large project needs no large buffer.
class FieldBytes {
public:
    FieldBytes() : hash_(QCryptographicHash::Sha256) { bytes_.reserve(kChunk + 1024); }

    QByteArray result() {
        hash_.addData(bytes_);
        return hash_.result();
    }

    void add(qint64 value) { bytes_.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void add(bool value) { bytes_.append(value ? '\1' : '\0'); }
    void add(double value) {
        const double zeroed = value == 0 ? 0.0 : value;  // -0 and 0 are the same number
        bytes_.append(reinterpret_cast<const char*>(&zeroed), sizeof zeroed);
    }
    void add(const QUuid& id) {
        static_assert(sizeof(QUuid) == 16, "an id is its 16 bytes");
        bytes_.append(reinterpret_cast<const char*>(&id), sizeof id);
    }
    void add(const QString& text) {
        add(qint64(text.size()));
        bytes_.append(reinterpret_cast<const char*>(text.constData()),
                      text.size() * qsizetype(sizeof(QChar)));
    }
    void add(const QByteArray& data) {
        add(qint64(data.size()));
        bytes_.append(data);
    }
    void add(const QDateTime& time) {
        add(time.isValid());
        add(time.isValid() ? time.toMSecsSinceEpoch() : qint64(0));
    }
    template <typename Enum>
    requires std::is_enum_v<Enum>
    void add(Enum value) { add(qint64(value)); }
    template <typename Value>
    void add(const std::optional<Value>& value) {
        add(value.has_value());
        if (value) {
            add(*value);
        }
    }
    template <typename Record>
    void add(const QList<Record>& records) {
        add(qint64(records.size()));
        for (const Record& record : records) {
            add(record);
            if (bytes_.size() >= kChunk) {
                hash_.addData(bytes_);
                bytes_.resize(0);
            }
        }
    }

    void add(const PixelPoint& point) { addAll(point.x, point.y); }
    void add(const PixelSize& size) { addAll(size.w, size.h); }
    void add(const PixelRect& rect) { addAll(rect.x, rect.y, rect.w, rect.h); }
    void add(const PhysicalDimensions& dims) { addAll(dims.width, dims.height, dims.unit); }
    void add(const SourceProvider& provider) { addAll(provider.appName, provider.host); }

    void add(const Canvas& canvas) {
        addAll(canvas.id, canvas.name, canvas.pixelWidth, canvas.pixelHeight, canvas.origin,
               canvas.rotation, canvas.screenMode, canvas.notes, canvas.physicalDims);
    }
    void add(const Source& source) {
        addAll(source.id, source.name, source.displayName, source.type, source.pixelWidth,
               source.pixelHeight, source.provider, source.placeholderStyle,
               source.placeholderImageData, source.externalId, source.isPlaceholder);
    }
    void add(const Mapping& mapping) {
        addAll(mapping.id, mapping.canvasId, mapping.sourceId, mapping.rect, mapping.allowOverflow);
    }
    void add(const Output& output) {
        addAll(output.id, output.name, output.displayName, output.type, output.isEnabled,
               output.isLive, output.group, output.device, output.port, output.resolution,
               output.frameRate, output.externalId, output.isPlaceholder);
    }
    void add(const CanvasOutputRoute& route) { addAll(route.id, route.canvasId, route.outputId); }
    void add(const SplitSegment& segment) { addAll(segment.id, segment.rect, segment.outputId); }
    void add(const WallSplit& split) {
        addAll(split.id, split.canvasId, split.allowOverlap, split.segments);
    }

private:
    template <typename... Fields>
    void addAll(const Fields&... fields) {
        (add(fields), ...);
    }

    static constexpr qsizetype kChunk = 16 * 1024;
    QCryptographicHash hash_;
    QByteArray bytes_;
};

}  // namespace

QByteArray projectFingerprint(const Project& project) {
    FieldBytes fields;
    fields.add(project.id);
    fields.add(project.name);
    fields.add(project.schemaVersion);
    fields.add(project.canvases);
    fields.add(project.sources);
    fields.add(project.mappings);
    fields.add(project.outputs);
    fields.add(project.routes);
    fields.add(project.splits);
    fields.add(project.createdAt);
    return fields.result();
}

}  // namespace tavorin::cli
