#pragma once

#include "node/node_assignment.h"
#include "node/node_frame_queue.h"
#include "node/node_screen.h"
#include "node/node_screen_status.h"
#include "render/bgra_buffer_pool.h"

#include <QList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QScreen;

namespace tavorin {

class DisplaySender;
class DisplaySurface;
class DisplayWindow;
class NDIReceiver;

// Shows one screen of the node: a fullscreen window on it, black until a source is assigned;
// then the frames of that NDI source, each when it is due (NodeFrameQueue), cropped, turned and
// mirrored as assigned. This is the node's one file that names its technologies: the source is
// received through NDIReceiver (on its own thread) and shown through the display engine's
// window, surface and sender. The presenting thread, owned here, wakes at every refresh of the
// screen, picks the due frame and presents it; a silent source is held for a second, then
// shown as black. Made and told what to show on the main thread; destroying it stops both
// threads within a second.
class NodeScreenPlayer {
public:
    // How long a silent source's last frame stays on screen.
    static constexpr std::chrono::milliseconds kHoldTime{1000};

    // The screens a node can show on, in the display engine's order; none without a display
    // server (the off-screen platforms).
    static QList<QScreen*> systemScreens();
    static NodeScreen describe(QScreen* screen, int index);

    NodeScreenPlayer(QScreen* screen, NodeScreen description);
    ~NodeScreenPlayer();
    NodeScreenPlayer(const NodeScreenPlayer&) = delete;
    NodeScreenPlayer& operator=(const NodeScreenPlayer&) = delete;

    // Shows `assignment`: a new source is connected anew; the same source keeps its receiver.
    void assign(const NodeAssignment& assignment);
    // Shows black, with nothing assigned.
    void clear();
    const std::optional<NodeAssignment>& assignment() const { return assignment_; }
    NodeScreenStatus status() const;
    // The size of the frames received from the assigned source; nothing before the first.
    std::optional<QSize> frameSize() const;

private:
    struct Shared;
    void connectSource(const QString& source);
    void run();

    const NodeScreen description_;
    std::optional<NodeAssignment> assignment_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<DisplaySurface> surface_;
    std::unique_ptr<DisplayWindow> window_;
    std::unique_ptr<NDIReceiver> receiver_;
    std::thread thread_;
};

}  // namespace tavorin
