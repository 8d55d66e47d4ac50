/*
 * Shows BGRA frames in an X11 window through an MIT-SHM segment, over its own XCB connection.
 * present connects lazily, does nothing when picture, window and size are unchanged, waits until
 * the server has finished the previous put, remakes the segment when the screen size changes and
 * the graphics context when the window or generation changes, then writes the picture and issues a
 * put that asks for a completion event. At most one put is pending at a time (putPending_), and
 * the segment is never written while one is. disconnect frees everything and resets every field,
 * so the next present starts from nothing.
 */
#include "io/display/display_shm_presenter.h"

#include "io/display/display_frame_painter.h"
#include "render/frame_scaler.h"

#include <QGuiApplication>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tavorin {
namespace {

// How long the X server may take to show one picture before the window counts as lost.
constexpr std::chrono::milliseconds kCompletionWait{1000};

// XCB replies and errors are allocated with malloc; ReplyPtr releases them with free.
template <typename Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

}  // namespace

DisplayShmPresenter::DisplayShmPresenter() = default;

DisplayShmPresenter::~DisplayShmPresenter() {
    disconnect();
}

std::optional<QString> DisplayShmPresenter::unavailableReason() {
    // Shared memory is used only on Qt's xcb platform, where window ids are X windows.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return QStringLiteral("the platform is %1, not X11").arg(QGuiApplication::platformName());
    }
    return std::nullopt;
}

std::optional<QString> DisplayShmPresenter::present(const BgraBuffer& frame, bool isNewPicture,
                                                    quintptr windowId, quint64 generation,
                                                    QSize screenPixels) {
    if (const auto problem = connect()) {
        return problem;
    }
    // Either a different window id or a new generation counts as a new window and gets a new
    // graphics context.
    const bool isNewWindow = generation != generation_ || windowId != window_;
    // Example: the same frame in the next slot, on the same window and at the same size, costs
    // nothing.
    if (!isNewPicture && !isNewWindow && screenPixels == segmentPixels_) {
        return std::nullopt;  // the window shows it still
    }
    // The server may still be reading the segment; writing it before completion would tear the
    // picture being shown.
    if (putPending_ && !waitForCompletion()) {
        disconnect();
        return QStringLiteral("the X server did not show the picture");
    }
    if (const auto problem = prepareSegment(screenPixels)) {
        return problem;
    }
    if (isNewWindow) {
        if (const auto problem = prepareWindow(windowId, generation)) {
            return problem;
        }
    }
    writePicture(frame);
    // The whole segment is put at 0,0 with the window's depth; send_event set to 1 asks the server
    // for the completion event that waitForCompletion reads.
    xcb_shm_put_image(connection_, xcb_window_t(window_), graphics_,
                      quint16(segmentPixels_.width()), quint16(segmentPixels_.height()), 0, 0,
                      quint16(segmentPixels_.width()), quint16(segmentPixels_.height()), 0, 0,
                      depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, segment_, 0);
    xcb_flush(connection_);
    putPending_ = true;
    return std::nullopt;
}

std::optional<QString> DisplayShmPresenter::connect() {
    // A live connection is reused; one with an error is torn down by disconnect, never kept.
    if (connection_ != nullptr) {
        return std::nullopt;
    }
    // Null arguments use the DISPLAY environment variable; this connection is separate from Qt's,
    // and its events are read only here.
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) {
        disconnect();
        return QStringLiteral("the X server does not answer");
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (shm == nullptr || shm->present == 0) {
        disconnect();
        return QStringLiteral("the X server has no shared memory (MIT-SHM)");
    }
    // Completion events are numbered from the extension's first event code.
    completionEvent_ = quint8(shm->first_event + XCB_SHM_COMPLETION);
    return std::nullopt;
}

std::optional<QString> DisplayShmPresenter::prepareSegment(QSize screenPixels) {
    // A segment of the same size is reused.
    if (segment_ != 0 && screenPixels == segmentPixels_) {
        return std::nullopt;
    }
    dropSegment();
    // Put sizes are sent as 16-bit values; the bound keeps them in range, and an empty size makes
    // no segment.
    if (screenPixels.isEmpty() || screenPixels.width() > 0x7fff || screenPixels.height() > 0x7fff) {
        return QStringLiteral("the screen's size is not one X can take");
    }
    // Four bytes per pixel: 1920×1080 needs 8,294,400 bytes.
    const size_t bytes = size_t(screenPixels.width()) * size_t(screenPixels.height()) * 4;
    // A private segment readable and writable only by this user.
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        return QStringLiteral("no shared memory for the picture");
    }
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return QStringLiteral("no shared memory for the picture");
    }
    const quint32 segment = xcb_generate_id(connection_);
    ReplyPtr<xcb_generic_error_t> error(xcb_request_check(
        connection_, xcb_shm_attach_checked(connection_, segment, quint32(id), 0)));
    shmctl(id, IPC_RMID, nullptr);  // gone once both sides let go of it
    if (error) {
        shmdt(address);
        return QStringLiteral("the X server cannot share memory with Tavorin (a remote display?)");
    }
    segment_ = segment;
    bits_ = static_cast<uchar*>(address);
    segmentPixels_ = screenPixels;
    // Cleared so the next writePicture blackens the new segment before drawing.
    pictureRect_ = {};
    return std::nullopt;
}

std::optional<QString> DisplayShmPresenter::prepareWindow(quintptr windowId, quint64 generation) {
    // Any old graphics context is freed and window_ cleared first, so a failure here leaves the
    // next call treating the window as new.
    if (graphics_ != 0) {
        xcb_free_gc(connection_, graphics_);
        graphics_ = 0;
    }
    window_ = 0;
    const auto window = xcb_window_t(windowId);
    ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // Only depth 24 or 32 is accepted, since the 32-bit pixels are written as they are.
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32)) {
        return QStringLiteral("the window cannot take 32-bit pictures");
    }
    graphics_ = xcb_generate_id(connection_);
    const quint32 noExposures = 0;
    // Graphics exposures are turned off so puts produce no exposure events in this connection.
    xcb_create_gc(connection_, graphics_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    window_ = windowId;
    depth_ = geometry->depth;
    generation_ = generation;
    return std::nullopt;
}

// The segment may be written again once the server has taken the last picture from it: its
// completion event, or an error (the window went away).
bool DisplayShmPresenter::waitForCompletion() {
    const auto deadline = std::chrono::steady_clock::now() + kCompletionWait;
    pollfd watched{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (putPending_) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The high bit marks events sent by clients; type 0 is an error, which also ends the
            // wait, since the window may have gone. Other events are discarded.
            const quint8 type = event->response_type & 0x7f;
            if (type == completionEvent_ || type == 0) {
                putPending_ = false;
            }
            std::free(event);
        }
        if (!putPending_) {
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A broken connection or a passed deadline fails the wait; the caller then disconnects.
        if (xcb_connection_has_error(connection_) != 0 || left.count() <= 0) {
            return false;
        }
        // Sleeps until the connection has data or the deadline, then reads events again.
        poll(&watched, 1, int(left.count()));
    }
    return true;
}

// One copy when the frame has the screen's size; otherwise scaled into the fitted rectangle,
// the bars blackened only when the rectangle moved.
void DisplayShmPresenter::writePicture(const BgraBuffer& frame) {
    const qsizetype stride = qsizetype(segmentPixels_.width()) * 4;
    // Example: a 1920×800 frame on a 1920×1080 screen fits at 0,140 unscaled and is copied; a
    // 1280×720 frame fills 1920×1080 and is scaled.
    const QRect rect =
        DisplayFramePainter::fittedRect({frame.width(), frame.height()}, segmentPixels_);
    if (rect != pictureRect_) {
        fillBlack();
        pictureRect_ = rect;
    }
    if (rect.isEmpty()) {
        return;
    }
    uchar* target = bits_ + qsizetype(rect.y()) * stride + qsizetype(rect.x()) * 4;
    if (rect.size() == QSize(frame.width(), frame.height())) {
        const qsizetype rowBytes = qsizetype(frame.width()) * 4;
        // One memcpy only when frame rows and segment rows are both exactly the segment's width.
        if (rowBytes == stride && frame.bytesPerLine() == stride) {
            std::memcpy(target, frame.constBits(), size_t(stride) * size_t(frame.height()));
            return;
        }
        for (int row = 0; row < frame.height(); ++row) {
            std::memcpy(target + row * stride, frame.constBits() + row * frame.bytesPerLine(),
                        size_t(rowBytes));
        }
        return;
    }
    const TilePlacement placement{rect.x(), rect.y(), rect.width(), rect.height(), rect};
    const FrameScaler scaler(frame.imageView(), placement);
    if (!scaler.isValid() || !scaler.scaleRows(0, rect.height(), target, stride, true)) {
        pictureRect_ = {};  // blackened again with the next picture
    }
}

// Every pixel of the segment is set to opaque black, row by row.
void DisplayShmPresenter::fillBlack() {
    for (int row = 0; row < segmentPixels_.height(); ++row) {
        auto* pixels =
            reinterpret_cast<quint32*>(bits_ + qsizetype(row) * segmentPixels_.width() * 4);
        std::fill(pixels, pixels + segmentPixels_.width(), 0xff000000u);
    }
}

void DisplayShmPresenter::dropSegment() {
    if (segment_ == 0) {
        return;
    }
    // Waits for any pending put so the server is done with the memory before it is detached; the
    // flag is cleared even if that wait fails.
    if (putPending_) {
        waitForCompletion();
        putPending_ = false;
    }
    xcb_shm_detach(connection_, segment_);
    xcb_flush(connection_);
    shmdt(bits_);
    segment_ = 0;
    bits_ = nullptr;
    segmentPixels_ = {};
    pictureRect_ = {};
}

void DisplayShmPresenter::disconnect() {
    if (connection_ == nullptr) {
        return;
    }
    // Server-side objects are released only over a healthy connection; with an error, only the
    // local mapping is detached.
    if (xcb_connection_has_error(connection_) == 0) {
        dropSegment();
        if (graphics_ != 0) {
            xcb_free_gc(connection_, graphics_);
        }
        xcb_flush(connection_);
    } else if (bits_ != nullptr) {
        shmdt(bits_);
    }
    xcb_disconnect(connection_);
    connection_ = nullptr;
    // Every field is reset, so the next present reconnects and builds the segment and graphics
    // context anew.
    segment_ = 0;
    bits_ = nullptr;
    segmentPixels_ = {};
    graphics_ = 0;
    window_ = 0;
    generation_ = 0;
    putPending_ = false;
    pictureRect_ = {};
}

}  // namespace tavorin
