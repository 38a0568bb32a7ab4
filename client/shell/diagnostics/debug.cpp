/*
 * Writes an indented trace to a sink or to stderr. The flag, the depth and the sink live in one
 * shared state, and the first character of each message moves the depth, so a '+' needs a matching
 * '-' later to return to its level.
 */
#include "debug.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cstdio>

namespace kv::diagnostics {

namespace {

struct TraceState {
    bool enabled = false;
    int depth = 0;
    TraceSink sink;
};

// The static is made on first use, so tracing also works from the initialisers of other static
// objects.
TraceState &state()
{
    static TraceState s;
    return s;
}

void write(const QString &line)
{
    if (state().sink) {
        state().sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

QString stamp() { return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat); }

} // namespace

void Trace::initialise(const QString &markerFile)
{
    state().enabled = QFileInfo::exists(markerFile);
    state().depth = 0;
    // Goes through the normal test, so nothing is written when the marker file is missing.
    DebugTrace(QStringLiteral("=Debug Initialized ") + stamp());
}

void Trace::setEnabled(bool enabled)
{
    state().enabled = enabled;
    state().depth = 0;
}

bool Trace::enabled() { return state().enabled; }

void Trace::setSink(TraceSink sink) { state().sink = std::move(sink); }

void Trace::finalise() { DebugTrace(QStringLiteral("=Debug Finalized ") + stamp()); }

// Only the last extension is replaced: "/opt/my.app.exe" gives "/opt/my.app.debug".
QString debugMarkerFile(const QString &programPath)
{
    const QFileInfo info(programPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".debug");
}

// A '+' takes effect before its own line and a '-' after it. From depth 0, "+a", "b", "-a", "c"
// are written with 2, 2, 2 and 0 blanks.
void DebugTrace(const QString &msg)
{
    TraceState &s = state();
    if (!s.enabled)
        return;
    const QChar first = msg.isEmpty() ? QChar() : msg.at(0);
    QString extra;
    if (first == QLatin1Char('+'))
        s.depth += 2;
    else if (first == QLatin1Char('='))
        s.depth = 0;
    else if (first == QLatin1Char('|'))
        extra = QStringLiteral(" ");
    if (s.depth < 0)
        s.depth = 0;
    write(extra + QString(s.depth, QLatin1Char(' ')) + redactSecrets(msg) + QStringLiteral("\r\n"));
    if (first == QLatin1Char('-'))
        s.depth = qMax(0, s.depth - 2);
}

QString redactSecrets(const QString &text)
{
    // The first group keeps the name and separator; the second takes a quoted value whole, or else
    // runs to a semicolon, comma, ampersand or blank. So "user=ann;Pwd=abc;x=1" becomes
    // "user=ann;Pwd=*****;x=1".
    static const QRegularExpression pattern(
        QStringLiteral(R"(((?:password|passwd|pwd|pass|secret)\s*[=:]\s*)("[^"]*"|'[^']*'|[^;\s&,]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(pattern, QStringLiteral("\\1*****"));
    return result;
}

} // namespace kv::diagnostics
