#pragma once

// A value or an error: the result type of every fallible call.

#include <string>
#include <utility>
#include <variant>

namespace wexo {

// The failure side of a Result: a human-readable text, or any other error value.
template <class E>
struct Unexpected {
    E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return {std::forward<E>(error)};
}

inline Unexpected<std::string> failure(std::string text) { return {std::move(text)}; }

// A value or an error, the subset of std::expected that C++20 lacks.
template <class T, class E = std::string>
class [[nodiscard]] Result {
public:
    Result()
        requires std::is_default_constructible_v<T>
        : state_(std::in_place_index<0>) {}
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class G>
    Result(Unexpected<G> error) : state_(std::in_place_index<1>, std::move(error.error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return std::get<1>(state_); }
    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, E> state_;
};

// Success without a value.
struct Ok {};
template <class E = std::string>
using Status = Result<Ok, E>;

}  // namespace wexo
