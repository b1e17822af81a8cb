#pragma once

#include "platform/Failure.h"

#include <QByteArray>
#include <QString>

#include <exception>

namespace platform {

// Error numbers that the program raises and reacts to.
enum ErrorNumber : int {
    InvalidCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    BadFileName = 52,
    FileNotFound = 53,
    FileAlreadyOpen = 55,
    FileExists = 58,
    TooManyFiles = 67,
    PermissionDenied = 70,
    PathAccess = 75,
    CannotCreateComponent = 429,
};

// A raised error: a number and a Spanish description, caught only by the windows' click handlers.
class VbError : public std::exception
{
public:
    explicit VbError(int number);
    VbError(int number, QString description);
    explicit VbError(const Failure &failure);

    [[nodiscard]] int number() const noexcept { return m_number; }
    [[nodiscard]] const QString &description() const noexcept { return m_description; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

// The fixed description of an error number; numbers we do not know get the generic access text.
[[nodiscard]] QString errorDescription(int number);

// Raises `number`; a non-empty `reason` is appended to the description after ": ".
[[noreturn]] void raiseError(int number, const QString &reason = {});

// The error that an errno value from a file operation stands for.
[[nodiscard]] VbError errorFromErrno(int err);

// Raises the failure when there is one; gives the value otherwise.
void raiseIf(const Status &status);
template <class T> T valueOrRaise(Result<T> result)
{
    if (!result)
        throw VbError(result.failure());
    return std::move(result.value());
}

} // namespace platform
