/*
 * Turns message text into the CRLF-ended, dot-escaped line form of SMTP and back line by line, so
 * that a line holding a single dot can mark the end.
 */
#include "dotstuffing.h"

namespace kv::net {

QByteArray dotStuff(const QByteArray &message)
{
    QByteArray out;
    out.reserve(message.size() + message.size() / 50 + 4);
    bool lineStart = true;
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' || c == '\n') {
            out.append("\r\n");
            // Takes CR LF as one line end: "a\r\nb" yields one, "a\r\rb" two.
            if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
                ++i;
            lineStart = true;
            continue;
        }
        if (lineStart && c == '.')
            out.append('.');
        out.append(c);
        lineStart = false;
    }
    // Empty input becomes a single CRLF; text already ending in a line end gets no second one.
    if (!lineStart || out.isEmpty())
        out.append("\r\n");
    return out;
}

QByteArray dotUnstuffLine(const QByteArray &line)
{
    if (line.startsWith('.'))
        return line.mid(1);
    return line;
}

} // namespace kv::net
