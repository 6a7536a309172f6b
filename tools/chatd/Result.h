// The chat service's value-or-error type. chatd builds on nothing outside its own folder (the
// messaging-only build has no platform layers), so it keeps this small copy of the house form:
// an Error with a message a person can act on, or a value.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace chatd {

struct Error {
    int code = -1;
    std::string message;
};

template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Reading the value of a failure is a programmer error: the program stops.
    T& value() & { return ok() ? std::get<0>(m_state) : fail<T&>(); }
    const T& value() const& { return ok() ? std::get<0>(m_state) : fail<const T&>(); }
    const Error& error() const { return ok() ? fail<const Error&>() : std::get<1>(m_state); }

private:
    template <class R> [[noreturn]] static R fail() { std::abort(); }
    std::variant<T, Error> m_state;
};

// Success without a value, or an error.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};

} // namespace chatd
