#pragma once
// Which address a composed message is sent from.
#include <QString>

namespace kv::mail {

// The value of `name` in a settings text of "name=value" items (one a line):
// the text after the first "=" of the last item that contains `name`, cut to
// `maxLength`; empty when none.
QString settingItem(const QString &data, const QString &name, int maxLength = 100);

// The return-address mode of the "Email" settings text, upper-cased:
// "USER", "DEPT" or "GLOBAL" (also for any other or no value).
QString returnAddressMode(const QString &emailSettings);

struct SenderChoice {
    QString mode;              // returnAddressMode()
    QString managedAddress;    // the "PostOffice" settings' ManagedEmailAddress
    bool multipleSmtp = false; // POSTOFFICE/MultipleSmtp
    QString sendAs;            // the "Send As:" box
    QString userEmail;         // USERS.OPEMAIL
    QString deptEmail;         // the user's department's DeptEmail
    QString emailIdentity;     // USERS.EMAILIDENTITY
};

// The From text: the identity followed directly by the bracketed address
// the mode chooses.
QString composedFrom(const SenderChoice &choice);

} // namespace kv::mail
