#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace platform {

// Why an operation could not be done: an error number and its Spanish description, as the windows
// show them, and the reason in the system's own words when the system gave one. Core routines hand it
// back as a value; only the routines kept for the windows raise it.
struct Failure
{
    Failure() = default;
    // A failure of this program's own has no reason from the system.
    Failure(int failureNumber, QString failureDescription, QString systemReason = {})
        : number(failureNumber)
        , description(std::move(failureDescription))
        , reason(std::move(systemReason))
    { }

    int number = 0;
    QString description;
    QString reason; // empty when the failure is not the system's (a cancelled read, a stand-in's error)
};

// A value or the failure that kept it from being had.
template <class T> class Result
{
public:
    Result(T value)
        : m_state(std::move(value))
    { }
    Result(Failure failure)
        : m_state(std::move(failure))
    { }

    [[nodiscard]] bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    [[nodiscard]] T &value() { return std::get<0>(m_state); }
    [[nodiscard]] const T &value() const { return std::get<0>(m_state); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    [[nodiscard]] const Failure &failure() const { return std::get<1>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

// For operations that give nothing back but may fail.
using Status = std::optional<Failure>;

} // namespace platform
