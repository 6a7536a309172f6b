// The one value-or-error type of the application and its platform layers. g++ 12 has no
// std::expected in C++20 mode. An Error carries a code (0 is never an error) and a message a
// person can act on, naming the source, the place and what was expected.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "platform/foundation/Check.h"

namespace pf {

struct Error {
    int code = -1;
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Error error) : m_state(std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        PF_CHECK(ok(), "value() of a failed Result");
        return std::get<0>(m_state);
    }
    const T& value() const& {
        PF_CHECK(ok(), "value() of a failed Result");
        return std::get<0>(m_state);
    }
    T&& value() && {
        PF_CHECK(ok(), "value() of a failed Result");
        return std::get<0>(std::move(m_state));
    }
    T valueOr(T fallback) const& { return ok() ? std::get<0>(m_state) : std::move(fallback); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Error& error() const {
        PF_CHECK(!ok(), "error() of a successful Result");
        return std::get<1>(m_state);
    }

private:
    std::variant<T, Error> m_state;
};

// A result with no value: success, or an error.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const {
        PF_CHECK(m_failed, "error() of a successful Result");
        return m_error;
    }

private:
    Error m_error;
    bool m_failed = false;
};

} // namespace pf
