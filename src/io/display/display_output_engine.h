#pragma once

#include "io/display/display_surface.h"
#include "io/display/display_window.h"
#include "outputs/session_output_engine.h"

#include <QList>
#include <QPointer>
#include <QScreen>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tavorin {

// Shows the live native outputs fullscreen on the screens of this machine: each output whose
// device (or external id) is "display:N" gets a window covering the N-th screen, drawn by its own
// presenting thread (DisplaySender) in the slots of the shared frame schedule. An output whose
// screen is missing reports "Display N is not connected" and comes back by itself when the
// screen does; without a display server every native output reports why. A screen shows one
// output: a second output for it reports the first.
class DisplayOutputEngine : public SessionOutputEngine {
    Q_OBJECT

public:
    // The screens, numbered from 1 in this order.
    using ScreenList = std::function<QList<QScreen*>()>;

    // The screens of the running GUI application; none without a display server.
    static QList<QScreen*> systemScreens();
    // Why the running application has no display server; empty when it has one.
    static QString displayServerProblem();

    // With the system's screens the engine follows screens as they come and go. Another list
    // is a seam for tests, which call screensChanged() when it changes.
    explicit DisplayOutputEngine(ScreenList screens = systemScreens,
                                 QString serverProblem = displayServerProblem(),
                                 QObject* parent = nullptr);
    ~DisplayOutputEngine() override;

    QString displayName() const override { return QStringLiteral("Display"); }
    void syncWithContext(const QList<Output>& outputs,
                         const std::optional<OutputRenderContext>& context) override;
    void stop(const QUuid& outputId) override;
    void stopAll() override;

    // Looks at the screen list again: windows of screens gone are taken down (their outputs
    // report it), outputs whose screen came back are shown again.
    void screensChanged();
    // The window showing `outputId`; null when it has none.
    QWindow* windowFor(const QUuid& outputId) const;

protected:
    std::unique_ptr<OutputSender> makeSender(const Output& output) const override;
    OutputEngineStatus startingStatus(const QUuid& outputId) const override;

private:
    struct Shown {
        Output output;
        std::shared_ptr<DisplaySurface> surface;
        std::unique_ptr<DisplayWindow> window;
    };

    // A window taken from its output whose presenting thread had not let go in time; destroyed
    // once it has.
    struct Retired {
        std::shared_ptr<DisplaySurface> surface;
        std::unique_ptr<DisplayWindow> window;
        QString problem;
    };

    void place(Shown& shown, const QString& takenBy);
    void takeDown(Shown& shown, const QString& problem);
    void forget(const QUuid& outputId);
    void destroyRetiredWindows();

    const ScreenList screens_;
    const QString serverProblem_;
    std::map<QUuid, Shown> shown_;
    std::vector<Retired> retired_;
    QList<Output> lastOutputs_;
};

}  // namespace tavorin
