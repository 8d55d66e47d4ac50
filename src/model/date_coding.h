#pragma once

#include "model/result.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

// The one date rule of project files and reports: an ISO 8601 internet date-time
// in UTC with three fractional digits and the zone "Z", for example
// "2024-12-24T00:26:40.000Z".
namespace tavorin::DateCoding {

// "Invalid ISO-8601 date: " + the text; the description of every failed read.
inline constexpr const char* kInvalidDatePrefix = "Invalid ISO-8601 date: ";

// Writes the instant as "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC. Fails for an invalid (null)
// QDateTime and for an instant outside the years 0000 to 9999, which four year digits
// cannot hold.
Result<QString> format(const QDateTime& instant);

// Reads an internet date-time: "YYYY-MM-DDTHH:MM:SS", then optionally "." and one or more
// fractional digits (kept to whole milliseconds, further digits are dropped), then the zone,
// "Z" or "+HH:MM" / "-HH:MM". Anything else (a space instead of "T", a missing zone, an
// impossible day, two-digit years, an offset that moves the instant out of the years 0000 to
// 9999, ...) fails with "Invalid ISO-8601 date: " + text.
// The result is a UTC QDateTime.
Result<QDateTime> parse(QStringView text);

}  // namespace tavorin::DateCoding
