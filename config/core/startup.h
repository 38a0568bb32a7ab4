#pragma once

// How KvConfig starts: which page comes first for which command line, and
// the login that the command line stands for.
//
//   KvConfig <switch> <OPERID> --ticket <file>   started by the client: the
//        one-time ticket (accepted once) stands for the login;
//   KvConfig <switch> <OPERID>                   a login with an empty
//        password (only a supervisor without a password passes);
//   anything else                                the login page.
//
// A password is never taken from the command line (every user of the machine
// can read it there): three parameters try no login.

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::prompt {
class Prompter;
}
namespace kv::ticket {
class TicketOffice;
}

namespace kv::config {

class TKelvaroData;

struct StartCommand {
    QStringList parameters; // the positional parameters, the ticket option taken out
    QString ticketPath;     // empty: no ticket given
};

StartCommand parseCommandLine(const QStringList &arguments); // without the program name
// The page a start switch opens after a login (any case); empty for others.
QString pageForSwitch(const QString &startSwitch);

// Logs in as the command line says and answers the first page: the login page
// unless the login succeeded and the switch is known. Messages go through the
// prompter.
QString chooseFirstPage(TKelvaroData &data, const StartCommand &command, const ticket::TicketOffice *tickets,
                        prompt::Prompter &prompter);

namespace starttexts {
inline QString applicationTitle() { return QStringLiteral("Quenlix Kelvaro Configuration"); }
inline QString windowCaption() { return QStringLiteral("Quenlix Kelvaro 5.0 Configuration"); }
inline QString passwordRefused()
{
    return QStringLiteral("A password is not accepted on the command line.  Please log in.");
}
} // namespace starttexts

} // namespace kv::config
