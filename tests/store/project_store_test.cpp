/*
 * Checks how ProjectStore shapes a project: what creation tidies, what each removal takes with it,
 * where new mappings land, how new records are named, how bindings behave and when validation
 * runs. Each test builds a project from the store fixtures, hands it to a store, calls one
 * operation and compares store.project() and the signal counts with what it expects. Validation
 * runs on a timer, so tests that check issues spin the Qt event loop with QSignalSpy::wait or
 * QTest::qWait. Comparing updatedAt with longAgo() tells an edit, which moves it forward, from an
 * assignment or creation, which leaves it alone.
 */
#include "store/project_store.h"

#include "store/project_validator.h"
#include "support/store_fixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tavorin;
using namespace tavorin::testing;

namespace {

// Upper bound for QSignalSpy::wait; if the signal has not come by then, wait returns false and the
// ASSERT fails the test.
constexpr int kWaitMs = 5000;

// Enough waiting for any validation timer started before it to have fired.
void letPendingValidationsFire() {
    // qWait keeps the event loop running while it waits, which timers need in order to fire; a
    // plain sleep would not deliver them.
    QTest::qWait(3 * ProjectStore::kValidationDelayMs);
}

// Keeps the records' order, so a comparison of the result checks order as well as membership.
QList<QUuid> idsOf(const auto& records) {
    QList<QUuid> ids;
    for (const auto& record : records) {
        ids << record.id;
    }
    return ids;
}

// The store runs its validation on a timer, on the test program's one Qt application.
class ProjectStoreTest : public ::testing::Test {
protected:
};

// One canvas with one mapped source; enough for operations that need something to act on.
struct MappedCanvas {
    // Members are initialised in declaration order, so canvas and source already have their ids
    // when the mapping below is made from them.
    Project project = makeProject();
    Canvas canvas = makeCanvas(1920, 1080);
    Source source = makeSource(QStringLiteral("Feed"), SourceType::ndi);
    Mapping mapping = makeMapping(canvas.id, source.id, {0, 0, 100, 100});

    // The records are copied into the project, and the members keep their values, so tests can
    // compare ids and whole records against them after the store has changed.
    MappedCanvas() {
        project.canvases << canvas;
        project.sources << source;
        project.mappings << mapping;
    }
};

}  // namespace

// The first issues come from the project exactly as passed in, so the zero-sized unused source is
// reported even though the store has already dropped it; the issues that arrive later on the timer
// describe the tidied project and are empty.
TEST_F(ProjectStoreTest, CreationDropsUnmappedSourcesButFirstIssuesDescribeTheProjectAsGiven) {
    MappedCanvas given;
    const Output output = makeOutput(std::nullopt);
    given.project.outputs << output;
    given.project.routes << makeRoute(given.canvas.id, output.id);
    // A width and height of 0 make this source invalid, so it shows up as an issue until
    // validation runs again.
    const Source unused = makeSource(QStringLiteral("Unused"), SourceType::ndi, 0, 0);
    given.project.sources << unused;

    ProjectStore store(given.project);
    EXPECT_EQ(idsOf(store.project().sources), QList<QUuid>{given.source.id});
    // Tidying during creation does not count as an edit, so updatedAt keeps the fixture's old
    // time.
    EXPECT_EQ(store.project().updatedAt, longAgo());
    EXPECT_EQ(store.validationIssues(),
              QList<ValidationIssue>{ValidationIssue::sourceDimensionNonPositive(unused.id, 0, 0)});

    // The spy is attached after construction; the wait below spins the event loop until the
    // timer-driven validation emits its signal.
    QSignalSpy validated(&store, &ProjectStore::validationIssuesChanged);
    ASSERT_TRUE(validated.wait(kWaitMs));
    EXPECT_EQ(store.validationIssues(), QList<ValidationIssue>{});
}

// The cases pin down when two sources count as one feed: the same non-empty externalId merges them
// whatever their names and types are, and with no externalId a matching name and type merges them.
TEST_F(ProjectStoreTest, CreationMergesRepeatedSourcesIntoTheFirst) {
    struct Feed {
        QString name;
        SourceType type;
        std::optional<QString> externalId;
    };
    struct Case {
        QList<Feed> feeds;     // each mapped once, in order, on one canvas
        QList<int> mappedTo;   // the feed each mapping shows afterwards
        QList<int> remaining;  // the feeds left in the project
    };
    const QString cam = QStringLiteral("Cam");
    const QString other = QStringLiteral("Other");
    const QString ndiA = QStringLiteral("ndi:A");
    // Case by case: a shared externalId merges; same name and type with no id merges; a different
    // type keeps both; an empty but present QString externalId keeps both, unlike std::nullopt; an
    // id on only one keeps both; in the last case feeds 2 and 3 fold into 0 and 1.
    const QList<Case> cases = {
        {{{cam, SourceType::ndi, ndiA}, {other, SourceType::ndi, ndiA}}, {0, 0}, {0}},
        {{{cam, SourceType::camera, {}}, {cam, SourceType::camera, {}}}, {0, 0}, {0}},
        {{{cam, SourceType::camera, {}}, {cam, SourceType::ndi, {}}}, {0, 1}, {0, 1}},
        {{{cam, SourceType::camera, QString()}, {cam, SourceType::camera, QString()}},
         {0, 1},
         {0, 1}},
        {{{cam, SourceType::camera, ndiA}, {cam, SourceType::camera, {}}}, {0, 1}, {0, 1}},
        {{{cam, SourceType::camera, {}},
          {other, SourceType::ndi, ndiA},
          {cam, SourceType::camera, {}},
          {cam, SourceType::ndi, ndiA}},
         {0, 1, 0, 1},
         {0, 1}},
    };
    for (const Case& c : cases) {
        Project project = makeProject();
        const Canvas canvas = makeCanvas(1920, 1080);
        project.canvases << canvas;
        for (const Feed& feed : c.feeds) {
            Source source = makeSource(feed.name, feed.type);
            // The externalId is set after makeSource, because the fixture is called here with only
            // a name and a type.
            source.externalId = feed.externalId;
            project.sources << source;
            project.mappings << makeMapping(canvas.id, source.id, {0, 0, 10, 10});
        }
        // Const store: the constructor alone has to merge the sources, since no operation is
        // called.
        const ProjectStore store(project);
        QList<QUuid> remaining;
        for (int index : c.remaining) {
            remaining << project.sources[index].id;
        }
        EXPECT_EQ(idsOf(store.project().sources), remaining);
        for (qsizetype m = 0; m < c.mappedTo.size(); ++m) {
            // Mappings stay in order and keep their rects; only sourceId is rewritten to point at
            // the surviving first record.
            EXPECT_EQ(store.project().mappings[m].sourceId, project.sources[c.mappedTo[m]].id);
            EXPECT_EQ(store.project().mappings[m].rect, project.mappings[m].rect);
        }
    }
}

// Two mappings show the same source, and addSource adds a second source that nothing maps.
TEST_F(ProjectStoreTest, RemovingAMappingTidiesEveryUnmappedSource) {
    MappedCanvas given;
    given.project.mappings << makeMapping(given.canvas.id, given.source.id, {5, 5, 10, 10});
    ProjectStore store(given.project);
    store.addSource();
    ASSERT_EQ(store.project().sources.size(), 2);

    // Removing one mapping removes every unmapped source, the unrelated added one included, while
    // the given source stays because the other mapping still shows it.
    store.removeMapping(given.mapping.id);
    EXPECT_EQ(idsOf(store.project().sources), QList<QUuid>{given.source.id});
    EXPECT_EQ(store.project().mappings.size(), 1);
    EXPECT_GT(store.project().updatedAt, longAgo());
}

TEST_F(ProjectStoreTest, RemovingACanvasTakesItsMappingsRoutesAndSplitsOnly) {
    Project project = makeProject();
    const Canvas keep = makeCanvas(1920, 1080);
    const Canvas drop = makeCanvas(1920, 1080);
    const Source keptFeed = makeSource(QStringLiteral("A"), SourceType::ndi);
    const Source droppedFeed = makeSource(QStringLiteral("B"), SourceType::ndi);
    const Output output = makeOutput(std::nullopt);
    // The dropped canvas comes first in each list, so removal has to work at the front and leave
    // the rest in order.
    project.canvases << drop << keep;
    project.sources << droppedFeed << keptFeed;
    project.outputs << output;
    project.mappings << makeMapping(drop.id, droppedFeed.id, {0, 0, 1, 1})
                     << makeMapping(keep.id, keptFeed.id, {0, 0, 1, 1});
    project.routes << makeRoute(drop.id, output.id) << makeRoute(keep.id, output.id);
    project.splits << makeSplit(keep.id, {}) << makeSplit(drop.id, {});
    ProjectStore store(project);

    store.removeCanvas(drop.id);
    const Project& after = store.project();
    EXPECT_EQ(idsOf(after.canvases), QList<QUuid>{keep.id});
    EXPECT_EQ(after.mappings, QList<Mapping>{project.mappings[1]});
    EXPECT_EQ(after.routes, QList<CanvasOutputRoute>{project.routes[1]});
    EXPECT_EQ(after.splits, QList<WallSplit>{project.splits[0]});
    // droppedFeed is now unmapped but stays: removing a canvas does not tidy sources or outputs.
    EXPECT_EQ(after.sources, project.sources);
    EXPECT_EQ(after.outputs, project.outputs);
    EXPECT_GT(after.updatedAt, longAgo());
}

// The table: once its last route goes, a placeholder output is removed even when a split still
// uses it, and any other output stays but goes off air; while another route remains, the output is
// left as it was.
TEST_F(ProjectStoreTest, RemovingTheLastRouteOfAnOutputRetiresTheOutput) {
    enum class Outcome { removed, offAir, untouched };
    struct Case {
        bool isPlaceholder;
        bool otherRoute;
        bool usedBySplit;
        Outcome outcome;
    };
    const QList<Case> cases = {
        {true, false, false, Outcome::removed},  {false, false, false, Outcome::offAir},
        {true, false, true, Outcome::removed},   {false, false, true, Outcome::offAir},
        {true, true, false, Outcome::untouched}, {false, true, false, Outcome::untouched},
    };
    for (const Case& c : cases) {
        MappedCanvas given;
        const Canvas second = makeCanvas(1920, 1080);
        Output output = makeOutput(PixelSize{1920, 1080}, c.isPlaceholder);
        // The output starts live so that going off air can be told apart from being left
        // untouched.
        output.isLive = true;
        const CanvasOutputRoute route = makeRoute(given.canvas.id, output.id);
        given.project.canvases << second;
        given.project.outputs << output;
        given.project.routes << route;
        if (c.otherRoute) {
            given.project.routes << makeRoute(second.id, output.id);
        }
        if (c.usedBySplit) {
            given.project.splits << makeSplit(second.id, {makeSegment({0, 0, 1, 1}, output.id)});
        }
        ProjectStore store(given.project);

        store.removeRoute(route.id);
        EXPECT_FALSE(idsOf(store.project().routes).contains(route.id));
        Output expected = output;
        // For the removed outcome this value is never compared, since the expected list is empty.
        expected.isLive = c.outcome != Outcome::offAir;
        const QList<Output> expectedOutputs =
            c.outcome == Outcome::removed ? QList<Output>{} : QList<Output>{expected};
        EXPECT_EQ(store.project().outputs, expectedOutputs)
            << c.isPlaceholder << c.otherRoute << c.usedBySplit;
        EXPECT_GT(store.project().updatedAt, longAgo());
    }
}

// Random ids match nothing, and a transaction whose mutator does nothing returns false; none of
// them may emit projectChanged or push an undo step.
TEST_F(ProjectStoreTest, OperationsThatChangeNothingMakeNoCommitAndNoStep) {
    MappedCanvas given;
    ProjectStore store(given.project);
    QSignalSpy changed(&store, &ProjectStore::projectChanged);
    store.removeRoute(QUuid::createUuid());
    store.removeCanvas(QUuid::createUuid());
    store.removeMapping(QUuid::createUuid());
    EXPECT_FALSE(store.transact(QStringLiteral("Nothing"), [](Project&) {}));
    EXPECT_EQ(store.project(), given.project);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store.undoStack().count(), 0);
}

TEST_F(ProjectStoreTest, AddingAnExistingRouteReturnsItUnchanged) {
    MappedCanvas given;
    ProjectStore store(given.project);
    const QUuid outputId = store.addOutput();
    const QUuid first = store.addRoute(given.canvas.id, outputId);
    QSignalSpy changed(&store, &ProjectStore::projectChanged);

    // Asking again for the same canvas and output gives back the first route's id, with no new
    // route and no signal.
    EXPECT_EQ(store.addRoute(given.canvas.id, outputId), first);
    EXPECT_EQ(store.project().routes.size(), 1);
    EXPECT_EQ(changed.count(), 0);
}

// Each side of the new rect is the source's side capped by the canvas's; with no canvas the source
// size is used as is, and with no given source size the test falls back to 1920x1080.
TEST_F(ProjectStoreTest, NewMappingsFitTheirSourceIntoTheCanvas) {
    struct Case {
        std::optional<PixelSize> source;
        std::optional<PixelSize> canvas;
        PixelRect expected;
        std::optional<PixelRect> second;  // where a second mapping of it goes, when elsewhere
    };
    // Traces: 3840x2160 on 1920x1080 gives 1920x1080; 2000x500 on 1000x1000 gives 1000x500, with
    // the second below it at y 500; a second 1280x720 on 1920x1080 finds no free place and is
    // centred at (1920-1280)/2 = 320 and (1080-720)/2 = 180.
    const QList<Case> cases = {
        {PixelSize{3840, 2160}, PixelSize{1920, 1080}, {0, 0, 1920, 1080}},
        {PixelSize{1280, 720}, PixelSize{1920, 1080}, {0, 0, 1280, 720}, PixelRect{320, 180, 1280, 720}},
        {PixelSize{2000, 500}, PixelSize{1000, 1000}, {0, 0, 1000, 500}, PixelRect{0, 500, 1000, 500}},
        {std::nullopt, PixelSize{1280, 720}, {0, 0, 1280, 720}},
        {std::nullopt, PixelSize{3840, 2160}, {0, 0, 1920, 1080}},
        {PixelSize{1000, 3000}, std::nullopt, {0, 0, 1000, 3000}},
        {std::nullopt, std::nullopt, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        Project project = makeProject();
        // Without a canvas the store gets an id that matches no canvas, and the new mapping still
        // carries it.
        QUuid canvasId = QUuid::createUuid();
        if (c.canvas) {
            const Canvas canvas = makeCanvas(c.canvas->w, c.canvas->h);
            project.canvases << canvas;
            canvasId = canvas.id;
        }
        ProjectStore store(project);
        // A first mapping is added only when a source size is given, so that the second one has to
        // be placed beside it; otherwise the first call below is the only mapping.
        if (c.source) {
            store.addSourceAndMapping(QStringLiteral("Feed"), SourceType::ndi, *c.source, canvasId);
            EXPECT_EQ(store.project().mappings.last().rect, c.expected);
        }
        const QUuid secondId = store.addSourceAndMapping(
            QStringLiteral("Feed"), SourceType::ndi, c.source.value_or(PixelSize{1920, 1080}), canvasId);
        const Mapping& mapping = store.project().mappings.last();
        // The whole mapping is compared, including the trailing false field, with canvasId and
        // sourceId taken from the call.
        EXPECT_EQ(mapping,
                  (Mapping{mapping.id, canvasId, secondId, c.second.value_or(c.expected), false}));
    }
}

// A new mapping goes to the first free place, top to bottom and left to right, and to the
// centre when the canvas is full; new records get names nothing else has.
TEST_F(ProjectStoreTest, NewMappingsTakeTheFirstFreePlaceAndNewRecordsUniqueNames) {
    // A 3840x2160 canvas holds exactly four 1920x1080 mappings: the first four fill the quadrants
    // in reading order and the fifth is centred at (3840-1920)/2 = 960 and (2160-1080)/2 = 540.
    Project project = makeProject();
    const Canvas canvas = makeCanvas(3840, 2160, QStringLiteral("Wall"));
    project.canvases << canvas;
    ProjectStore store(project);
    for (int i = 0; i < 5; ++i) {
        store.addSourceAndMapping(QStringLiteral("Placeholder"), SourceType::placeholder, {1920, 1080},
                                  canvas.id);
    }
    QList<PixelRect> rects;
    QStringList names;
    for (const Mapping& m : store.project().mappings) {
        rects << m.rect;
    }
    for (const Source& s : store.project().sources) {
        names << s.name;
    }
    EXPECT_EQ(rects, (QList<PixelRect>{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, {0, 1080, 1920, 1080},
                                       {1920, 1080, 1920, 1080}, {960, 540, 1920, 1080}}));
    // The first record keeps the name as given, and each later clash takes the next number
    // starting at 2.
    EXPECT_EQ(names, QStringList({"Placeholder", "Placeholder 2", "Placeholder 3", "Placeholder 4",
                                  "Placeholder 5"}));
    store.addCanvas();
    store.addCanvas();
    store.addOutputRoutedToCanvas(QStringLiteral("Wall NDI"), OutputType::ndiOutput, canvas.id);
    store.addOutputRoutedToCanvas(QStringLiteral("Wall NDI"), OutputType::ndiOutput, canvas.id);
    store.addOutput();
    store.addOutput();
    QStringList canvases;
    QStringList outputs;
    for (const Canvas& c : store.project().canvases) {
        canvases << c.name;
    }
    for (const Output& o : store.project().outputs) {
        outputs << o.name;
    }
    // "Wall" clashes with nothing, so the first added canvas gets the plain default name.
    EXPECT_EQ(canvases, QStringList({"Wall", "New Canvas", "New Canvas 2"}));
    // A name passed to addOutputRoutedToCanvas is numbered on a clash just like the default names.
    EXPECT_EQ(outputs, QStringList({"Wall NDI", "Wall NDI 2", "New Output", "New Output 2"}));
}

TEST_F(ProjectStoreTest, AddedSourcesTakeTheirKindFromTheType) {
    MappedCanvas given;
    ProjectStore store(given.project);
    store.addSourceAndMapping(QStringLiteral("Bars"), SourceType::placeholder, {640, 480},
                              given.canvas.id);
    store.addSourceAndMapping(QStringLiteral("Live"), SourceType::ndi, {640, 480}, given.canvas.id);
    store.addSource();
    const QList<Source>& sources = store.project().sources;
    ASSERT_EQ(sources.size(), 4);
    // sources[0] is the fixture's source; the placeholder type brings color bars and the
    // placeholder flag, and the NDI type brings neither.
    EXPECT_EQ(sources[1].placeholderStyle, PlaceholderStyle::colorBars);
    EXPECT_TRUE(sources[1].isPlaceholder);
    EXPECT_EQ(sources[2].placeholderStyle, std::nullopt);
    EXPECT_FALSE(sources[2].isPlaceholder);
    // addSource makes a 1920x1080 color-bar placeholder named "New Source".
    EXPECT_EQ(sources[3].name, QStringLiteral("New Source"));
    EXPECT_EQ(sources[3].type, SourceType::placeholder);
    EXPECT_EQ(sources[3].placeholderStyle, PlaceholderStyle::colorBars);
    EXPECT_EQ((PixelSize{sources[3].pixelWidth, sources[3].pixelHeight}), (PixelSize{1920, 1080}));
}

TEST_F(ProjectStoreTest, ADetectedSourceIsANewRecordOfItsFeedForEveryPick) {
    ProjectStore store(makeProject());
    DetectedSource detected{QStringLiteral("ndi:STAGE (Cam)"),
                            QStringLiteral("STAGE (Cam)"),
                            SourceType::ndi,
                            std::nullopt,
                            SourceProvider{QStringLiteral("NDI"), std::nullopt},
                            std::nullopt};
    const QUuid canvasId = store.addCanvas();
    store.addDetectedSourceAndMapping(detected, canvasId);
    // The id is copied, because a later add can grow the list and move its elements out from under
    // a reference.
    const QUuid first = store.project().sources.last().id;
    const Source& added = store.project().sources.last();
    EXPECT_EQ(added.name, detected.name);
    EXPECT_EQ(added.provider, detected.provider);
    EXPECT_EQ(added.externalId, detected.id);
    EXPECT_EQ(added.placeholderStyle, std::nullopt);
    EXPECT_FALSE(added.isPlaceholder);
    // With no detected size the new source falls back to 1920x1080.
    EXPECT_EQ((PixelSize{added.pixelWidth, added.pixelHeight}), (PixelSize{1920, 1080}));

    // The project starts with no sources, and addCanvas adds none, so this one is the only source.
    EXPECT_EQ(store.project().sources.size(), 1);

    detected.pixelSize = PixelSize{3840, 2160};
    // A second pick of the same feed, this time with a size, makes a new record instead of reusing
    // the first.
    store.addDetectedSourceAndMapping(detected, canvasId);
    EXPECT_NE(store.project().sources.last().id, first);
    ASSERT_EQ(store.project().sources.size(), 2);
    EXPECT_EQ(store.project().sources.last().pixelWidth, 3840);
}

// Add Source makes a new record for every pick; Change Source reuses the project's record of
// that feed and drops the source the mapping no longer shows.
TEST_F(ProjectStoreTest, ADetectedSourceIsAddedWithItsMappingOrSwappedIntoOne) {
    MappedCanvas given;
    // A canvas width of 1280 caps the default 1920x1080 source to the 1280x1080 rect checked
    // below.
    given.project.canvases.first().pixelWidth = 1280;
    ProjectStore store(given.project);
    const DetectedSource detected{.id = QStringLiteral("syphon:u-1"),
                                  .name = QStringLiteral("VJ \u00b7 Out"),
                                  .type = SourceType::syphon,
                                  .provider = SourceProvider{.appName = "Shared Frames"}};
    // The returned id is that of the new mapping, not of the source.
    const QUuid first = store.addDetectedSourceAndMapping(detected, given.canvas.id);
    const QUuid second = store.addDetectedSourceAndMapping(detected, given.canvas.id);
    const Project& project = store.project();
    ASSERT_EQ(project.mappings.size(), 3);
    EXPECT_EQ(project.mappings[1].id, first);
    EXPECT_EQ(project.mappings[2].id, second);
    EXPECT_EQ(project.mappings[1].canvasId, given.canvas.id);
    EXPECT_EQ(project.mappings[1].rect, (PixelRect{0, 0, 1280, 1080}));
    ASSERT_EQ(project.sources.size(), 3);
    EXPECT_NE(project.mappings[1].sourceId, project.mappings[2].sourceId);
    const Source& added = project.sources[1];
    EXPECT_EQ(added.id, project.mappings[1].sourceId);
    EXPECT_EQ(added.externalId, detected.id);
    EXPECT_EQ(added.name, detected.name);
    EXPECT_EQ(added.type, SourceType::syphon);
    EXPECT_EQ(added.provider, detected.provider);

    // The repeats share one externalId, so they merge into one record; the fixture's "Feed" loses
    // its only mapping and is dropped, and every mapping ends up on that single source.
    store.changeMappingToDetectedSource(given.mapping.id, detected);
    ASSERT_EQ(store.project().sources.size(), 1);  // "Feed" is gone, the repeats are merged
    const Source& kept = store.project().sources[0];
    EXPECT_EQ(kept.externalId, detected.id);
    for (const Mapping& mapping : store.project().mappings) {
        EXPECT_EQ(mapping.sourceId, kept.id);
    }
}

TEST_F(ProjectStoreTest, OutputsRoutedToACanvasTakeItsSizeAndGoLive) {
    MappedCanvas given;
    // Setting only the width makes the canvas 3840x1080, so the output's resolution can be seen to
    // follow both of the canvas's sides.
    given.project.canvases.first().pixelWidth = 3840;
    ProjectStore store(given.project);
    const QUuid outputId = store.addOutputRoutedToCanvas(QStringLiteral("Wall A"),
                                                         OutputType::syphonOutput, given.canvas.id);
    const Output& output = store.project().outputs.last();
    EXPECT_EQ(output.id, outputId);
    EXPECT_EQ(output.name, QStringLiteral("Wall A"));
    EXPECT_EQ(output.type, OutputType::syphonOutput);
    EXPECT_TRUE(output.isEnabled && output.isLive && output.isPlaceholder);
    EXPECT_EQ(output.resolution, (PixelSize{3840, 1080}));
    EXPECT_EQ(output.frameRate, std::nullopt);
    ASSERT_EQ(store.project().routes.size(), 1);
    EXPECT_EQ(store.project().routes[0].canvasId, given.canvas.id);
    EXPECT_EQ(store.project().routes[0].outputId, outputId);

    // For a canvas id that matches nothing, the output is still added with the 1920x1080 fallback
    // resolution.
    store.addOutputRoutedToCanvas(QStringLiteral("B"), OutputType::ndiOutput, QUuid::createUuid());
    EXPECT_EQ(store.project().outputs.last().resolution, (PixelSize{1920, 1080}));
}

TEST_F(ProjectStoreTest, UnusedOutputsAndSourcesAreRemovedOnlyWhenThereAreAny) {
    MappedCanvas given;
    const Output routed = makeOutput(std::nullopt);
    const Output inSplit = makeOutput(std::nullopt);
    const Output unused = makeOutput(std::nullopt);
    // An output counts as used when a route or a split segment refers to it; only unused goes.
    given.project.outputs << routed << unused << inSplit;
    given.project.routes << makeRoute(given.canvas.id, routed.id);
    given.project.splits << makeSplit(given.canvas.id, {makeSegment({0, 0, 1, 1}, inSplit.id)});
    ProjectStore store(given.project);

    store.removeUnroutedOutputs();
    EXPECT_EQ(idsOf(store.project().outputs), (QList<QUuid>{routed.id, inSplit.id}));
    EXPECT_GT(store.project().updatedAt, longAgo());

    // setProject puts updatedAt back to the old time, so the calls that follow can be shown to
    // leave it alone when they have nothing to remove.
    store.setProject([&] {
        Project p = store.project();
        p.updatedAt = longAgo();
        return p;
    }());
    QSignalSpy changed(&store, &ProjectStore::projectChanged);
    store.removeUnroutedOutputs();
    store.removeUnmappedSources();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store.project().updatedAt, longAgo());

    // The added source is unmapped, so this time removeUnmappedSources has work to do.
    store.addSource();
    store.removeUnmappedSources();
    EXPECT_EQ(idsOf(store.project().sources), QList<QUuid>{given.source.id});
}

TEST_F(ProjectStoreTest, ChangingAMappingSourceKeepsTheRectAndDropsTheOldSource) {
    MappedCanvas given;
    const Source other = makeSource(QStringLiteral("Other"), SourceType::camera);
    given.project.sources << other;
    given.project.mappings << makeMapping(given.canvas.id, other.id, {0, 0, 1, 1});
    ProjectStore store(given.project);

    // The mapping keeps its rect, and the source it showed before is dropped because nothing maps
    // it any more.
    store.changeMappingSource(given.mapping.id, other.id);
    EXPECT_EQ(store.project().mappings.first().sourceId, other.id);
    EXPECT_EQ(store.project().mappings.first().rect, given.mapping.rect);
    EXPECT_EQ(idsOf(store.project().sources), QList<QUuid>{other.id});

    const Project before = store.project();
    QSignalSpy changed(&store, &ProjectStore::projectChanged);
    // An unknown mapping id leaves the project as it was and emits nothing.
    store.changeMappingSource(QUuid::createUuid(), given.source.id);
    EXPECT_EQ(store.project(), before);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ProjectStoreTest, BindingsFollowTheirRecordUntilItDisappears) {
    MappedCanvas given;
    ProjectStore store(given.project);
    // A binding exists only for a record of its own kind, so a canvas id finds no output.
    EXPECT_FALSE(store.bindingForCanvas(QUuid::createUuid()).has_value());
    EXPECT_FALSE(store.bindingForOutput(given.canvas.id).has_value());
    const auto canvas = store.bindingForCanvas(given.canvas.id);
    const auto mapping = store.bindingForMapping(given.mapping.id);
    ASSERT_TRUE(canvas && mapping);

    Canvas renamed = canvas->get();
    renamed.name = QStringLiteral("Renamed");
    // set writes through to the project as an edit, so updatedAt moves forward.
    canvas->set(renamed);
    EXPECT_EQ(store.project().canvases.first(), renamed);
    EXPECT_EQ(canvas->get(), renamed);
    EXPECT_GT(store.project().updatedAt, longAgo());

    store.removeCanvas(given.canvas.id);
    EXPECT_EQ(canvas->get(), given.canvas);
    EXPECT_EQ(mapping->get(), given.mapping);
    const Project afterRemoval = store.project();
    // Once its record is gone, setting through either binding leaves the project exactly as it is.
    canvas->set(renamed);
    Mapping moved = given.mapping;
    moved.rect.x = 50;
    mapping->set(moved);
    EXPECT_EQ(store.project(), afterRemoval);
}

// The binding is kept past the store's destruction; reading it afterwards still gives the output
// as it was added, and setting it does nothing.
TEST_F(ProjectStoreTest, BindingOutlivesItsStore) {
    MappedCanvas given;
    auto store = std::make_unique<ProjectStore>(given.project);
    const auto output = store->bindingForOutput(store->addOutput());
    ASSERT_TRUE(output.has_value());
    const Output added = store->project().outputs.last();
    // Replacing the project removes the added output before the store goes away.
    store->setProject(given.project);
    store.reset();
    // Runs the event loop, so any validation timer the store started gets its chance to fire after
    // the store has gone.
    letPendingValidationsFire();
    EXPECT_EQ(output->get(), added);
    output->set(Output{});
}

TEST_F(ProjectStoreTest, AnEditMarksTheProjectAndAssignmentDoesNot) {
    MappedCanvas given;
    ProjectStore store(given.project);
    QSignalSpy changed(&store, &ProjectStore::projectChanged);

    Project renamed = store.project();
    renamed.name = QStringLiteral("Renamed");
    // Assignment emits projectChanged once, as an edit does, but leaves updatedAt alone.
    store.setProject(renamed);
    EXPECT_EQ(store.project(), renamed);
    EXPECT_EQ(changed.count(), 1);

    store.addCanvas();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_GT(store.project().updatedAt, longAgo());
    // An edit after an assignment works on the assigned project and keeps its name.
    EXPECT_EQ(store.project().name, QStringLiteral("Renamed"));
}

// Validation is deferred: changes made in a row leave the issues as they were until the timer
// fires once, after the last change.
TEST_F(ProjectStoreTest, ABurstOfChangesIsValidatedOnceAfterTheLast) {
    MappedCanvas given;
    ProjectStore store(given.project);
    const QList<ValidationIssue> initial = store.validationIssues();
    QSignalSpy validated(&store, &ProjectStore::validationIssuesChanged);

    Project broken = store.project();
    // A zero width makes the final project differ from the initial one in its issues.
    broken.canvases.first().pixelWidth = 0;
    store.setProject(broken);
    store.addOutput();
    store.addCanvas();
    EXPECT_EQ(store.validationIssues(), initial);

    ASSERT_TRUE(validated.wait(kWaitMs));
    // Waiting again after the first signal shows that no second validation follows.
    letPendingValidationsFire();
    EXPECT_EQ(validated.count(), 1);
    // The issues are exactly what the validator gives for the final project.
    EXPECT_EQ(store.validationIssues(), ProjectValidator::validate(store.project()));
    EXPECT_NE(store.validationIssues(), initial);
}
