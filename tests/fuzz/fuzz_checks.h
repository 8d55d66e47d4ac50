#pragma once

// The checks the fuzz targets make on one input, shared with the test that replays the corpus
// in every build. Each gives what is wrong, or nothing.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavorin::testing {

// The JSON reader and QJsonDocument accept and reject the same texts and read the same values.
std::optional<QString> checkJsonReaders(const QByteArray& text);

// A project file that decodes encodes again, and decoding that gives an equal project; one
// that does not decode says why.
std::optional<QString> checkProjectDecode(const QByteArray& bytes);

// A recovery file that decodes gives a project that reads back equal; one that does not says
// why, naming the file.
std::optional<QString> checkRecoveryDecode(const QByteArray& bytes);

}  // namespace tavorin::testing
