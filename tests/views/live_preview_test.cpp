// The workspace's source and output previews follow new frames while they are shown.
#include "views/canvas_workspace_view.h"
#include "views/live_preview.h"

#include "store/project_store.h"
#include "support/store_fixtures.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::makeCanvas;
using testing::makeMapping;
using testing::makeSource;

QImage filled(const QColor& colour, const QSize& size = QSize(1920, 1080)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The colour in the middle of what the preview shows on screen.
QColor shownColour(LivePreview& preview) {
    const QImage shown = preview.grab().toImage();
    return shown.pixelColor(shown.rect().center());
}

// A workspace whose one source has the frame `frames_` holds, with the source's preview and the
// preview of an output routed to the canvas open.
class LivePreviewTest : public ::testing::Test {
protected:
    LivePreviewTest() : source_(makeSource(QStringLiteral("Camera"), SourceType::ndi)) {
        const Canvas canvas = makeCanvas(1920, 1080);
        Project project;
        project.canvases = {canvas};
        project.sources = {source_};
        project.mappings = {makeMapping(canvas.id, source_.id, {0, 0, 1920, 1080})};
        store_ = std::make_unique<ProjectStore>(project);
        store_->addOutputRoutedToCanvas(QStringLiteral("Wall"), OutputType::ndiOutput, canvas.id);
        view_ = std::make_unique<CanvasWorkspaceView>(*store_, [this] { return frames_; });
        view_->resize(1200, 900);
        view_->showCanvas(canvas.id);
        view_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        QTest::qWait(80);  // the cards follow the project after a short delay
        QTest::mouseClick(view_->findChild<QToolButton*>(QStringLiteral("previewSourceButton")), Qt::LeftButton);
        QTest::mouseClick(view_->findChild<QToolButton*>(QStringLiteral("previewOutputButton")), Qt::LeftButton);
        sourcePreview_ = view_->findChild<LivePreview*>(QStringLiteral("sourcePreviewPicture"));
        outputPreview_ = view_->findChild<LivePreview*>(QStringLiteral("outputPreviewPicture"));
        EXPECT_NE(sourcePreview_, nullptr);
        EXPECT_NE(outputPreview_, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([this] { return sourcePreview_->isVisible() && outputPreview_->isVisible(); }));
    }

    // A new frame of the source, as the capture service reports it.
    void deliver(const QColor& colour) {
        frames_.insert(source_.id, frameOfImage(filled(colour)));
        view_->refreshPreviews();
    }

    Source source_;
    QHash<QUuid, BgraFrame> frames_;
    std::unique_ptr<ProjectStore> store_;
    std::unique_ptr<CanvasWorkspaceView> view_;
    LivePreview* sourcePreview_ = nullptr;
    LivePreview* outputPreview_ = nullptr;
};

TEST_F(LivePreviewTest, PreviewsFollowNewFramesAtUpTo15PerSecondWithOneScaledCopyEach) {
    EXPECT_FALSE(sourcePreview_->hasPicture());  // "Waiting for signal"
    QTest::qWait(LivePreview::kMinimumIntervalMs + 20);
    deliver(Qt::red);
    EXPECT_TRUE(sourcePreview_->hasPicture());
    EXPECT_EQ(sourcePreview_->pictureSize(), QSize(1920, 1080));
    EXPECT_EQ(shownColour(*sourcePreview_), QColor(Qt::red));
    EXPECT_EQ(shownColour(*outputPreview_), QColor(Qt::red));

    // A burst of frames within one interval: nothing more now, the newest at the interval's end.
    const int taken = sourcePreview_->picturesTaken();
    const int copies = sourcePreview_->scaledCopies();
    for (const QColor colour : {Qt::green, Qt::yellow, Qt::blue}) {
        deliver(colour);
    }
    const int outputTaken = outputPreview_->picturesTaken();
    EXPECT_EQ(sourcePreview_->picturesTaken(), taken);
    EXPECT_EQ(shownColour(*sourcePreview_), QColor(Qt::red));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return sourcePreview_->picturesTaken() == taken + 1 && outputPreview_->picturesTaken() == outputTaken + 1;
    }));
    EXPECT_EQ(shownColour(*sourcePreview_), QColor(Qt::blue));
    EXPECT_EQ(shownColour(*outputPreview_), QColor(Qt::blue));
    EXPECT_EQ(sourcePreview_->scaledCopies(), copies + 1);

    // The same frame again costs no copy.
    QTest::qWait(LivePreview::kMinimumIntervalMs + 20);
    view_->refreshPreviews();
    EXPECT_EQ(sourcePreview_->picturesTaken(), taken + 2);
    EXPECT_EQ(sourcePreview_->scaledCopies(), copies + 1);
}

TEST_F(LivePreviewTest, AHiddenPreviewTakesNoFramesAndCatchesUpWhenShown) {
    deliver(Qt::red);
    view_->hide();
    QTest::qWait(LivePreview::kMinimumIntervalMs + 20);
    const int taken = sourcePreview_->picturesTaken();
    deliver(Qt::blue);
    QTest::qWait(LivePreview::kMinimumIntervalMs + 20);
    EXPECT_EQ(sourcePreview_->picturesTaken(), taken);
    view_->show();
    EXPECT_TRUE(QTest::qWaitFor([this] { return sourcePreview_->isVisible(); }));
    EXPECT_EQ(shownColour(*sourcePreview_), QColor(Qt::blue));
}

TEST_F(LivePreviewTest, AClosedPreviewIsGoneAndTakesNoMoreFrames) {
    QPointer<LivePreview> closed(sourcePreview_);
    QTest::mouseClick(view_->findChild<QToolButton*>(QStringLiteral("closeSourcePreview")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }));
    deliver(Qt::blue);  // must not reach the preview that went
    EXPECT_EQ(view_->findChild<LivePreview*>(QStringLiteral("sourcePreviewPicture")), nullptr);
}

}  // namespace
}  // namespace tavorin
