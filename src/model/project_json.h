#pragma once

// The key tables of the project file: one describe() per record, used for writing and reading
// (see json_coding.h). The report reuses the geometry and provider records.

#include "model/json_coding.h"
#include "model/project.h"

namespace tavorin {

template <class V, RecordRef<PixelPoint> P>
void describe(V& v, P& point) {
    v.required("x", point.x);
    v.required("y", point.y);
}

template <class V, RecordRef<PixelSize> S>
void describe(V& v, S& size) {
    v.required("w", size.w);
    v.required("h", size.h);
}

template <class V, RecordRef<PixelRect> R>
void describe(V& v, R& rect) {
    v.required("x", rect.x);
    v.required("y", rect.y);
    v.required("w", rect.w);
    v.required("h", rect.h);
}

template <class V, RecordRef<PhysicalDimensions> D>
void describe(V& v, D& dims) {
    v.required("width", dims.width);
    v.required("height", dims.height);
    v.required("unit", dims.unit);
}

template <class V, RecordRef<SourceProvider> P>
void describe(V& v, P& provider) {
    v.required("app_name", provider.appName);
    v.optional("host", provider.host);
}

template <class V, RecordRef<Canvas> C>
void describe(V& v, C& canvas) {
    v.required("id", canvas.id);
    v.required("name", canvas.name);
    v.required("pixel_width", canvas.pixelWidth);
    v.required("pixel_height", canvas.pixelHeight);
    v.required("origin", canvas.origin);
    v.required("rotation", canvas.rotation);
    v.withDefault("screen_mode", canvas.screenMode, CanvasScreenMode::single);
    v.optional("notes", canvas.notes);
    v.optional("physical_dims", canvas.physicalDims);
}

template <class V, RecordRef<Source> S>
void describe(V& v, S& source) {
    v.required("id", source.id);
    v.required("name", source.name);
    v.optional("display_name", source.displayName);
    v.required("type", source.type);
    v.required("pixel_width", source.pixelWidth);
    v.required("pixel_height", source.pixelHeight);
    v.optional("provider", source.provider);
    v.optional("placeholder_style", source.placeholderStyle);
    v.optional("placeholder_image_data", source.placeholderImageData);
    v.optional("external_id", source.externalId);
    // Read after "type": a source without the key is a placeholder exactly when its type is.
    v.withDefault("is_placeholder", source.isPlaceholder, source.type == SourceType::placeholder);
}

template <class V, RecordRef<Mapping> M>
void describe(V& v, M& mapping) {
    v.required("id", mapping.id);
    v.required("canvas_id", mapping.canvasId);
    v.required("source_id", mapping.sourceId);
    v.required("rect", mapping.rect);
    v.withDefault("allow_overflow", mapping.allowOverflow, false);
}

template <class V, RecordRef<Output> O>
void describe(V& v, O& output) {
    v.required("id", output.id);
    v.required("name", output.name);
    v.optional("display_name", output.displayName);
    v.required("type", output.type);
    v.withDefault("is_enabled", output.isEnabled, true);
    v.withDefault("is_live", output.isLive, false);
    v.optional("group", output.group);
    v.optional("device", output.device);
    v.optional("port", output.port);
    v.optional("resolution", output.resolution);
    v.optional("frame_rate", output.frameRate);
    v.optional("external_id", output.externalId);
    v.withDefault("is_placeholder", output.isPlaceholder, false);
    v.withNeutral("rotation", output.rotation, Rotation::r0);
    v.withNeutral("mirror_horizontal", output.mirrorHorizontal, false);
    v.withNeutral("mirror_vertical", output.mirrorVertical, false);
}

template <class V, RecordRef<CanvasOutputRoute> R>
void describe(V& v, R& route) {
    v.required("id", route.id);
    v.required("canvas_id", route.canvasId);
    v.required("output_id", route.outputId);
}

template <class V, RecordRef<SplitSegment> S>
void describe(V& v, S& segment) {
    v.required("id", segment.id);
    v.required("rect", segment.rect);
    v.required("output_id", segment.outputId);
}

template <class V, RecordRef<EdgeBlend> B>
void describe(V& v, B& blend) {
    v.optional("width", blend.width);
    v.withDefault("gamma", blend.gamma, EdgeBlend::defaultGamma);
}

template <class V, RecordRef<WallSplit> W>
void describe(V& v, W& split) {
    v.required("id", split.id);
    v.required("canvas_id", split.canvasId);
    v.required("allow_overlap", split.allowOverlap);
    v.required("segments", split.segments);
    v.optional("blend", split.blend);
}

template <class V, RecordRef<Project> P>
void describe(V& v, P& project) {
    v.required("id", project.id);
    v.required("name", project.name);
    v.required("schema_version", project.schemaVersion);
    v.required("canvases", project.canvases);
    v.required("sources", project.sources);
    v.required("mappings", project.mappings);
    v.required("outputs", project.outputs);
    v.required("routes", project.routes);
    v.required("splits", project.splits);
    v.required("created_at", project.createdAt);
    v.required("updated_at", project.updatedAt);
}

}  // namespace tavorin
