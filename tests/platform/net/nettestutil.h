/*
 * Makes Qt strings readable in failed test output and records a session's trace, with a prefix for
 * sent, received and other lines.
 */
#pragma once

#include <net/linechannel.h>

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

// Collects a session's trace lines.
struct TraceLog {
    QStringList lines;
    // The returned function holds a pointer to this log, which must outlive the session and stay
    // in place.
    kv::net::TraceFunction function()
    {
        return [this](kv::net::TraceDirection d, const QString &line) {
            const char *tag = d == kv::net::TraceDirection::Sent ? "C: " : d == kv::net::TraceDirection::Received ? "S: " : "-- ";
            lines.append(QLatin1String(tag) + line);
        };
    }
    QString text() const { return lines.join(QLatin1Char('\n')); }
};
