#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tavorin {

// Each enumeration of the project model specialises EnumTraits with `Raw` (the type its
// raw value has in files: int or std::string_view) and `cases`, every case with its raw
// value in declaration order. The functions below give the raw value, the case for a raw
// value (none when unknown) and the list of all cases, so pickers list them in order.
template <typename E>
struct EnumTraits;

template <typename E>
constexpr auto rawValue(E value) {
    for (const auto& [c, raw] : EnumTraits<E>::cases) {
        if (c == value) {
            return raw;
        }
    }
    return EnumTraits<E>::cases.front().second;  // unreachable for valid values
}

template <typename E>
QString rawString(E value) {
    static_assert(std::is_same_v<typename EnumTraits<E>::Raw, std::string_view>);
    const std::string_view raw = rawValue(value);
    return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

template <typename E>
std::optional<E> enumFromRaw(QStringView raw) {
    static_assert(std::is_same_v<typename EnumTraits<E>::Raw, std::string_view>);
    for (const auto& [c, r] : EnumTraits<E>::cases) {
        if (raw == QLatin1StringView(r.data(), qsizetype(r.size()))) {
            return c;
        }
    }
    return std::nullopt;
}

template <typename E>
std::optional<E> enumFromRaw(qint64 raw) {
    static_assert(std::is_same_v<typename EnumTraits<E>::Raw, int>);
    for (const auto& [c, r] : EnumTraits<E>::cases) {
        if (raw == r) {
            return c;
        }
    }
    return std::nullopt;
}

template <typename E>
constexpr auto allCases() {
    std::array<E, EnumTraits<E>::cases.size()> result{};
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = EnumTraits<E>::cases[i].first;
    }
    return result;
}

}  // namespace tavorin
