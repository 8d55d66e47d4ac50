#pragma once

#include <QString>

namespace tavorin {

// `value` between double quotes for a message, with every control character (U+0000 to
// U+001F, U+007F to U+009F) written as \uXXXX, so that a value read from a file can neither
// cut the message short, break its line nor send escape sequences to a terminal.
QString quoted(const QString& value);

// The same without the quotes.
QString escapedControls(const QString& value);

}  // namespace tavorin
