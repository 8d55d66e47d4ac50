#pragma once

#include "render/bgra_buffer.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

struct xcb_connection_t;

namespace tavorin {

// Presents BGRA frames in an X window without OpenGL: the picture is written into a shared
// memory segment the size of the screen and put into the window by the X server (MIT-SHM), over
// a connection of its own so that its events stay away from the application's. Used from the
// output's presenting thread only. A frame of the screen's size costs one copy; others are
// scaled to fit, centred, with black bars written only when the geometry changes. A picture
// shown again costs nothing.
class DisplayShmPresenter {
public:
    DisplayShmPresenter();
    ~DisplayShmPresenter();
    DisplayShmPresenter(const DisplayShmPresenter&) = delete;
    DisplayShmPresenter& operator=(const DisplayShmPresenter&) = delete;

    // Why the X server cannot take shared-memory pictures (no xcb platform, no connection, no
    // MIT-SHM); nothing when it can.
    static std::optional<QString> unavailableReason();

    // Shows `frame` in the window `windowId` of a screen of `screenPixels` pixels; `generation`
    // changes with every new window. Why not, when it could not.
    std::optional<QString> present(const BgraBuffer& frame, bool isNewPicture, quintptr windowId,
                                   quint64 generation, QSize screenPixels);

private:
    std::optional<QString> connect();
    std::optional<QString> prepareSegment(QSize screenPixels);
    std::optional<QString> prepareWindow(quintptr windowId, quint64 generation);
    bool waitForCompletion();
    void writePicture(const BgraBuffer& frame);
    void fillBlack();
    void dropSegment();
    void disconnect();

    xcb_connection_t* connection_ = nullptr;
    quint8 completionEvent_ = 0;
    quint32 segment_ = 0;  // the server's name of the attached segment; 0 when none
    uchar* bits_ = nullptr;
    QSize segmentPixels_;
    quint32 graphics_ = 0;  // the graphics context of the current window
    quintptr window_ = 0;
    quint8 depth_ = 0;
    quint64 generation_ = 0;
    bool putPending_ = false;
    QRect pictureRect_;  // where the last picture went in the segment
};

}  // namespace tavorin
