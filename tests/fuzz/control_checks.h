#pragma once

// The checks the control server's fuzz targets make on one input, shared with the control tests
// that replay tests/fuzz/control_corpus in every build. Each gives what is wrong, or nothing.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavorin::testing {

// The HTTP request reader answers every input with a whole request that reads the same again
// from its own bytes, a need for more, or a failure with a status it may give.
std::optional<QString> checkHttpRequest(const QByteArray& bytes);

// The OSC reader refuses or reads every packet; what it reads has addresses and arguments
// that agree with their type tags, and i/f/s messages read back the same after writing.
std::optional<QString> checkOscPacket(const QByteArray& bytes);

}  // namespace tavorin::testing
