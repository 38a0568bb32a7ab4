#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace kv {

// What kind of failure an error is, so that a caller can branch on it instead
// of reading the message. The message stays what the user or the log sees.
enum class ErrorKind {
    Failed,        // nothing more specific is known
    NotFound,      // what was asked for does not exist (a row, a file, a user, a key)
    Conflict,      // it exists already, is held by another, or changed meanwhile
    InvalidInput,  // the input (argument, file, setting, typed text) is not usable
    Io,            // reading or writing a file, folder or socket failed
    Database,      // the database or its driver failed
    Refused,       // the peer or the rules refused (a login, a right, a server's answer)
    NotConfigured, // the installation lacks what is needed (the server folder, a setting)
};

// The error half of a Result: a message that names what failed and carries the
// underlying library's own text, and its kind.
struct Error {
    QString message;
    ErrorKind kind = ErrorKind::Failed;

    // The same error with what was being done put before its message
    // ("Saving the ticket: " + message); the kind stays.
    Error withContext(const QString &context) const { return Error{context + message, kind}; }
    // The same kind under a message that says more (usually the old one inside it).
    Error reworded(QString newMessage) const { return Error{std::move(newMessage), kind}; }
    // The same message as another kind, where the caller knows better what the failure means.
    Error as(ErrorKind newKind) const { return Error{message, newKind}; }
};

// A value or an error. Recoverable failures return this instead of a bool so
// that the reason travels with the failure.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_data(std::move(value)) {}
    Result(Error error) : m_data(std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    T &value() & { return std::get<0>(m_data); }
    const T &value() const & { return std::get<0>(m_data); }
    T &&value() && { return std::get<0>(std::move(m_data)); }
    T &operator*() & { return value(); }
    const T &operator*() const & { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }

    // The message of the error.
    const QString &error() const { return failure().message; }
    ErrorKind errorKind() const { return failure().kind; }
    bool failedWith(ErrorKind kind) const { return !ok() && errorKind() == kind; }
    // The whole error, to hand on with its kind: `return other.failure();`.
    const Error &failure() const { return std::get<1>(m_data); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Error> m_data;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error->message; }
    ErrorKind errorKind() const { return m_error->kind; }
    bool failedWith(ErrorKind kind) const { return !ok() && errorKind() == kind; }
    const Error &failure() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

inline Error makeError(QString message) { return Error{std::move(message)}; }
inline Error makeError(ErrorKind kind, QString message) { return Error{std::move(message), kind}; }

} // namespace kv
