// The fingerprint by which `fix` recognises a project seen before: it must tell apart projects
// that differ in any field but the time of the last edit, or a needed fix would be passed over.

#include "cli/project_fingerprint.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavorin {
namespace {

// A project with one record of every kind and every optional field set.
Project fullProject() {
    // Every optional field is filled here because several edits below dereference optionals with
    // `->` and others reset them. An empty optional would make a reset no change at all, and the
    // ASSERT_NE in the loop would then stop the test.
    Project project;
    // The id is random on each call, but `fullProject` runs once for the whole test and every edit
    // works on a copy, so the id is fixed within one run.
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Show");
    project.createdAt = QDateTime::fromMSecsSinceEpoch(1735000000000, Qt::UTC);
    // `updatedAt` starts equal to `createdAt`. Only this field is moved at the end of the test,
    // and the fingerprint must not notice that move.
    project.updatedAt = project.createdAt;
    // The canvas carries notes and physical dimensions so that the edits resetting them, or
    // changing width, height or unit, each make a real difference.
    project.canvases << Canvas{QUuid::createUuid(),
                               QStringLiteral("Wall"),
                               1920,
                               1080,
                               {10, 20},
                               Rotation::r0,
                               CanvasScreenMode::single,
                               QStringLiteral("notes"),
                               PhysicalDimensions{4, 2.25, MeasurementUnit::meters}};
    Source source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("Feed");
    source.displayName = QStringLiteral("Main Feed");
    source.pixelWidth = 1920;
    source.pixelHeight = 1080;
    // The provider has a host, so the edit that resets the host changes the project.
    source.provider = SourceProvider{QStringLiteral("App"), QStringLiteral("host")};
    source.placeholderStyle = PlaceholderStyle::colorBars;
    // The image data must be engaged, because one edit appends to it through `->`.
    source.placeholderImageData = QByteArray("png");
    source.externalId = QStringLiteral("ext");
    project.sources << source;
    // The mapping points at the canvas and source made above. Edits replace those ids with fresh
    // ones that match no record, and the fingerprint must still change.
    project.mappings << Mapping{QUuid::createUuid(), project.canvases[0].id, source.id,
                                PixelRect{0, 0, 100, 50}, false};
    Output output;
    output.id = QUuid::createUuid();
    output.name = QStringLiteral("Projector");
    output.displayName = QStringLiteral("Left");
    output.group = QStringLiteral("Stage");
    output.device = QStringLiteral("card0");
    output.port = QStringLiteral("1");
    // A resolution is set so that the edit widening it, `resolution->w += 1`, has an engaged value
    // to change.
    output.resolution = PixelSize{1920, 1080};
    // The rate 29.97 differs from the 25.0 one edit sets, so that edit is a change.
    output.frameRate = 29.97;
    output.externalId = QStringLiteral("out");
    project.outputs << output;
    project.routes << CanvasOutputRoute{QUuid::createUuid(), project.canvases[0].id, output.id};
    // The split has exactly one segment. The edits change that segment, and the last of them
    // clears the list entirely.
    project.splits << WallSplit{QUuid::createUuid(),
                                project.canvases[0].id,
                                false,
                                {SplitSegment{QUuid::createUuid(), {0, 0, 960, 1080}, output.id}}};
    return project;
}

// Each lambda alters a single field or adds or removes one record. The fingerprint must differ
// after each of them, yet stay the same when only `updatedAt` moves.
TEST(ProjectFingerprint, ChangesWithEveryFieldButTheLastEditTime) {
    // Each edit is applied to a fresh copy of the base, so edits never accumulate. The index `i`
    // in a failure message names the edit that failed.
    const std::function<void(Project&)> edits[] = {
        [](Project& p) { p.id = QUuid::createUuid(); },
        [](Project& p) { p.name += u'x'; },
        [](Project& p) { p.schemaVersion += 1; },
        [](Project& p) { p.createdAt = p.createdAt.addMSecs(1); },
        [](Project& p) { p.canvases[0].id = QUuid::createUuid(); },
        [](Project& p) { p.canvases[0].name += u'x'; },
        [](Project& p) { p.canvases[0].pixelWidth += 1; },
        [](Project& p) { p.canvases[0].pixelHeight += 1; },
        [](Project& p) { p.canvases[0].origin.x += 1; },
        [](Project& p) { p.canvases[0].origin.y += 1; },
        [](Project& p) { p.canvases[0].rotation = Rotation::r90; },
        [](Project& p) { p.canvases[0].screenMode = CanvasScreenMode::grouped; },
        [](Project& p) { p.canvases[0].notes.reset(); },
        [](Project& p) { p.canvases[0].physicalDims->width += 1; },
        [](Project& p) { p.canvases[0].physicalDims->height += 1; },
        [](Project& p) { p.canvases[0].physicalDims->unit = MeasurementUnit::feet; },
        [](Project& p) { p.canvases[0].physicalDims.reset(); },
        [](Project& p) { p.sources[0].id = QUuid::createUuid(); },
        [](Project& p) { p.sources[0].name += u'x'; },
        [](Project& p) { p.sources[0].displayName = QString(); },
        [](Project& p) { p.sources[0].type = SourceType::camera; },
        [](Project& p) { p.sources[0].pixelWidth += 1; },
        [](Project& p) { p.sources[0].pixelHeight += 1; },
        [](Project& p) { p.sources[0].provider->appName += u'x'; },
        [](Project& p) { p.sources[0].provider->host.reset(); },
        [](Project& p) { p.sources[0].placeholderStyle.reset(); },
        [](Project& p) { p.sources[0].placeholderImageData->append('x'); },
        [](Project& p) { p.sources[0].externalId.reset(); },
        [](Project& p) { p.sources[0].isPlaceholder = true; },
        [](Project& p) { p.mappings[0].id = QUuid::createUuid(); },
        [](Project& p) { p.mappings[0].canvasId = QUuid::createUuid(); },
        [](Project& p) { p.mappings[0].sourceId = QUuid::createUuid(); },
        [](Project& p) { p.mappings[0].rect.x += 1; },
        [](Project& p) { p.mappings[0].rect.y += 1; },
        [](Project& p) { p.mappings[0].rect.w += 1; },
        [](Project& p) { p.mappings[0].rect.h += 1; },
        [](Project& p) { p.mappings[0].allowOverflow = true; },
        [](Project& p) { p.mappings << p.mappings[0]; },
        [](Project& p) { p.outputs[0].id = QUuid::createUuid(); },
        [](Project& p) { p.outputs[0].name += u'x'; },
        [](Project& p) { p.outputs[0].displayName.reset(); },
        [](Project& p) { p.outputs[0].type = OutputType::sdiOutput; },
        [](Project& p) { p.outputs[0].isEnabled = false; },
        [](Project& p) { p.outputs[0].isLive = true; },
        [](Project& p) { p.outputs[0].group.reset(); },
        [](Project& p) { p.outputs[0].device.reset(); },
        [](Project& p) { p.outputs[0].port.reset(); },
        [](Project& p) { p.outputs[0].resolution->w += 1; },
        [](Project& p) { p.outputs[0].frameRate = 25.0; },
        [](Project& p) { p.outputs[0].externalId.reset(); },
        [](Project& p) { p.outputs[0].isPlaceholder = true; },
        [](Project& p) { p.routes[0].id = QUuid::createUuid(); },
        [](Project& p) { p.routes[0].canvasId = QUuid::createUuid(); },
        [](Project& p) { p.routes[0].outputId = QUuid::createUuid(); },
        [](Project& p) { p.splits[0].id = QUuid::createUuid(); },
        [](Project& p) { p.splits[0].canvasId = QUuid::createUuid(); },
        [](Project& p) { p.splits[0].allowOverlap = true; },
        [](Project& p) { p.splits[0].segments[0].id = QUuid::createUuid(); },
        [](Project& p) { p.splits[0].segments[0].rect.w += 1; },
        [](Project& p) { p.splits[0].segments[0].outputId = QUuid::createUuid(); },
        [](Project& p) { p.splits[0].segments.clear(); },
        // Texts are delimited: moving a character from one field to the next is a change.
        [](Project& p) {
            // This edit moves the final character of "Feed" to the front of "Main Feed". Joined
            // without a separator, both "Feed"+"Main Feed" and "Fee"+"dMain Feed" read "FeedMain
            // Feed". Only a fingerprint that marks where one text ends can tell them apart.
            p.sources[0].name.chop(1);
            p.sources[0].displayName->prepend(u'd');
        },
    };
    // The base project and its fingerprint are computed once and compared with every edited copy.
    const Project base = fullProject();
    const QByteArray baseFingerprint = cli::projectFingerprint(base);
    for (size_t i = 0; i < std::size(edits); ++i) {
        Project edited = base;
        edits[i](edited);
        // This first proves the edit really changed the project under its equality operator.
        // Otherwise an unchanged fingerprint would be correct and the check below would prove
        // nothing. ASSERT ends the test at the first edit that changes nothing.
        ASSERT_NE(edited, base) << "edit " << i;
        EXPECT_NE(cli::projectFingerprint(edited), baseFingerprint) << "edit " << i;
    }

    Project touched = base;
    // Only the last edit time moves, by 60 seconds, and the fingerprint must come out byte for
    // byte the same.
    touched.updatedAt = touched.updatedAt.addSecs(60);
    EXPECT_EQ(cli::projectFingerprint(touched), baseFingerprint);
}

}  // namespace
}  // namespace tavorin
