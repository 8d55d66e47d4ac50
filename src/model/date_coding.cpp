#include "model/date_coding.h"

#include "model/message_text.h"

#include <QTimeZone>

namespace tavorin::DateCoding {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
constexpr qint64 daysFromCivil(qint64 y, qint64 m, qint64 d) {
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

// The inverse of daysFromCivil.
constexpr Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(civilFromDays(0).year == 1970);

// The instants format() can write: 0000-01-01T00:00:00.000Z to 9999-12-31T23:59:59.999Z.
constexpr qint64 kFirstWritableMs = daysFromCivil(0, 1, 1) * kMsPerDay;
constexpr qint64 kLastWritableMs = daysFromCivil(10000, 1, 1) * kMsPerDay - 1;

constexpr bool isLeapYear(qint64 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

constexpr int daysInMonth(qint64 y, int m) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// A cursor over the text that reads fixed-width decimal fields.
class Scanner {
public:
    explicit Scanner(QStringView text) : text_(text) {}

    bool digits(int count, int& out) {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (pos_ >= text_.size()) {
                return false;
            }
            const char16_t c = text_[pos_].unicode();
            if (c < u'0' || c > u'9') {
                return false;
            }
            value = value * 10 + (c - u'0');
            ++pos_;
        }
        out = value;
        return true;
    }

    bool literal(char16_t c) {
        if (pos_ < text_.size() && text_[pos_].unicode() == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    bool isDigit() const {
        return pos_ < text_.size() && text_[pos_].unicode() >= u'0' &&
               text_[pos_].unicode() <= u'9';
    }

    int digitValue() { return text_[pos_++].unicode() - u'0'; }

    bool atEnd() const { return pos_ == text_.size(); }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

std::optional<qint64> parseMilliseconds(QStringView text) {
    Scanner s(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!(s.digits(4, year) && s.literal(u'-') && s.digits(2, month) && s.literal(u'-') &&
          s.digits(2, day) && s.literal(u'T') && s.digits(2, hour) && s.literal(u':') &&
          s.digits(2, minute) && s.literal(u':') && s.digits(2, second))) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    // Fractional seconds: one or more digits; the first three are the milliseconds.
    int millis = 0;
    if (s.literal(u'.')) {
        if (!s.isDigit()) {
            return std::nullopt;
        }
        int taken = 0;
        while (s.isDigit()) {
            const int digit = s.digitValue();
            if (taken < 3) {
                millis = millis * 10 + digit;
                ++taken;
            }
        }
        for (; taken < 3; ++taken) {
            millis *= 10;
        }
    }
    qint64 offsetMinutes = 0;
    if (!s.literal(u'Z')) {
        int sign = 0;
        if (s.literal(u'+')) {
            sign = 1;
        } else if (s.literal(u'-')) {
            sign = -1;
        } else {
            return std::nullopt;
        }
        int offsetHours = 0, offsetMins = 0;
        if (!(s.digits(2, offsetHours) && s.literal(u':') && s.digits(2, offsetMins)) ||
            offsetHours > 23 || offsetMins > 59) {
            return std::nullopt;
        }
        offsetMinutes = sign * (qint64(offsetHours) * 60 + offsetMins);
    }
    if (!s.atEnd()) {
        return std::nullopt;
    }
    const qint64 days = daysFromCivil(year, month, day);
    const qint64 secondsOfDay = qint64(hour) * 3600 + qint64(minute) * 60 + second;
    const qint64 ms = days * kMsPerDay + secondsOfDay * 1000 + millis - offsetMinutes * 60'000;
    // A zone offset can move the instant out of the years that format() can write.
    if (ms < kFirstWritableMs || ms > kLastWritableMs) {
        return std::nullopt;
    }
    return ms;
}

}  // namespace

Result<QString> format(const QDateTime& instant) {
    if (!instant.isValid()) {
        return Error{QStringLiteral("the date is not set")};
    }
    const qint64 ms = instant.toMSecsSinceEpoch();
    const qint64 days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    const qint64 msOfDay = ms - days * kMsPerDay;
    const Civil civil = civilFromDays(days);
    if (civil.year < 0 || civil.year > 9999) {
        return Error{QStringLiteral("the date is outside the years 0000 to 9999")};
    }
    const auto field = [](qint64 value, int width) {
        return QString::number(value).rightJustified(width, QLatin1Char('0'));
    };
    QString text;
    text.reserve(24);
    text += field(civil.year, 4);
    text += QLatin1Char('-');
    text += field(civil.month, 2);
    text += QLatin1Char('-');
    text += field(civil.day, 2);
    text += QLatin1Char('T');
    text += field(msOfDay / 3'600'000, 2);
    text += QLatin1Char(':');
    text += field(msOfDay / 60'000 % 60, 2);
    text += QLatin1Char(':');
    text += field(msOfDay / 1000 % 60, 2);
    text += QLatin1Char('.');
    text += field(msOfDay % 1000, 3);
    text += QLatin1Char('Z');
    return text;
}

Result<QDateTime> parse(QStringView text) {
    if (const auto ms = parseMilliseconds(text)) {
        return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    }
    return Error{QLatin1StringView(kInvalidDatePrefix) + escapedControls(text.toString())};
}

}  // namespace tavorin::DateCoding
