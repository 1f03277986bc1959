#pragma once

// Value-or-error for everything that can fail. The error is the system's own
// English message: callers pass it through unchanged to the page or the host.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace vorlane {

struct Error {
    std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_data(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_data(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_data); }
    const T& value() const& { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const std::string& error() const { return std::get<1>(m_data).message; }
    Error take_error() && { return std::get<1>(std::move(m_data)); }

    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> m_data;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error.message)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // Nothing to give: lets VORLANE_TRY treat both kinds alike.
    void value() const {}
    const std::string& error() const { return m_error; }
    Error take_error() && { return Error{std::move(m_error)}; }

private:
    std::string m_error;
    bool m_failed = false;
};

using Status = Result<void>;

}  // namespace vorlane

// The value of a successful Result, or, when it failed, a return of its
// error from the enclosing function (which returns a Result or a Status):
//     auto db = VORLANE_TRY(open_user_database(path));
//     VORLANE_TRY(statement.run());
// A named Result given to it has its value moved out. A statement
// expression, which GCC and Clang (mingw included) take; a use inside
// another's expression shadows its name, which is harmless.
// clang-format off
#define VORLANE_TRY(expr)                                                                    \
    __extension__({                                                                          \
        _Pragma("GCC diagnostic push")                                                       \
        _Pragma("GCC diagnostic ignored \"-Wshadow\"")                                       \
        auto&& vorlane_try_result_ = (expr);                                                 \
        _Pragma("GCC diagnostic pop")                                                        \
        if (!vorlane_try_result_.ok()) return ::vorlane::Error{vorlane_try_result_.error()}; \
        std::move(vorlane_try_result_).value();                                              \
    })
// clang-format on
