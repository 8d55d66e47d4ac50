#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace tavorin {

// A failure reported as a value: what went wrong, in words a user can act on.
struct Error {
    QString description;
    bool operator==(const Error&) const = default;
};

// Either a value or an error. Failures travel as values through the core; nothing throws.
template <typename T, typename E = Error>
class Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const E& error() const { return std::get<1>(state_); }

private:
    std::variant<T, E> state_;
};

}  // namespace tavorin
