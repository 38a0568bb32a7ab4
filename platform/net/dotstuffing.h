#pragma once

#include <QByteArray>

namespace kv::net {

// The body of an SMTP DATA command: every line end made CRLF (bare CR and bare
// LF included), a '.' doubled at the start of a line, a CRLF ensured at the
// end. The terminating ".\r\n" is not included.
QByteArray dotStuff(const QByteArray &message);

// One line of a POP3 multi-line reply without its line end: a leading '.' of a
// stuffed line removed.
QByteArray dotUnstuffLine(const QByteArray &line);

} // namespace kv::net
