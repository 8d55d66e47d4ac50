#pragma once

#include <QSize>
#include <QString>

#include <optional>

namespace tavorin {

// What one screen of a node shows now, as its status reports it.
struct NodeScreenStatus {
    enum class State { idle, connecting, showing, holding, lost, error };

    State state = State::idle;
    QString message;  // a sentence for people
    std::optional<QString> source;
    double fps = 0;  // frames received a second, over the last second
    qint64 framesReceived = 0;
    qint64 framesRepeated = 0;
    qint64 framesDropped = 0;
    std::optional<double> frameAgeMs;         // the node's clock minus the frame's timestamp
    std::optional<qint64> timestampOnScreen;  // of the frame on screen, 100 ns units
    std::optional<QSize> frameSize;           // of the frames received

    static QString stateName(State state);
};

}  // namespace tavorin
