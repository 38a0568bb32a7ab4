#pragma once

#include "result.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <type_traits>

namespace kv {

// The exception type of the layers that report failures by raising (record
// objects, table modules, registries). It carries the user-visible message.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The value of `result`, or its error raised as an Exception with its message:
// for code that reports failures by raising, over calls that return results.
template <typename T>
T valueOrThrow(Result<T> result)
{
    if (!result)
        throw Exception(result.error());
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace kv
