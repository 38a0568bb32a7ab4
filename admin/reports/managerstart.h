#pragma once

// How KvReports begins from its command line. Started by hand it shows its
// login page; started from the client it receives the operator's id and a
// one-time ticket ("<OPERID> --ticket <path>"), never a password. A ticket
// that is redeemed (once, by this user, for this program and this operator)
// counts as a proven login; the report rights are still checked afterwards.

#include <QString>
#include <QStringList>

namespace kv::ticket {
class TicketOffice;
}

namespace kv::reports {

struct ManagerStart {
    QString userId;      // shown on the login page
    bool verified = false; // a redeemed ticket: log in without a password
    bool loginNow = false; // a user id alone: log in at once with an empty password
    QString message;     // a warning to show first (a refused ticket, a password argument)
};

// The program name a ticket for the report manager names.
inline QString reportManagerProgramName() { return QStringLiteral("KvReports"); }

// Reads the arguments after the program name. A ticket is redeemed here, so
// it is used up whatever the outcome.
ManagerStart readManagerCommandLine(const QStringList &arguments, const ticket::TicketOffice &tickets);

namespace managerstarttexts {
inline QString passwordRefused() { return QStringLiteral("A password is not accepted on the command line. Please log in."); }
inline QString ticketRefused() { return QStringLiteral("The sign-in handed over by Kelvaro was refused (%1). Please log in."); }
inline QString ticketOtherOperator() { return QStringLiteral("the ticket was issued for another operator"); }
} // namespace managerstarttexts

} // namespace kv::reports
