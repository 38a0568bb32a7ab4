#pragma once
// What every known-issue window receives from the program: the connection,
// the logged-in user's rights, the server folder (edit locks), the clock and
// the prompter through which questions are asked. Pointers are not owned.
#include <core/formatsettings.h>
#include <core/result.h>

#include <QDateTime>
#include <QString>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::launch {
class Launcher;
}


namespace kv::bugs {

struct BugRights {
    qint64 usersId = 0;
    QString operId;
    QString deptKey; // the user's DEPTS_ID as text ("My Issues" also counts it)
    bool supervisor = false;
    bool add = false;     // SEC_ADD_KISS
    bool edit = false;    // SEC_EDIT_KISS
    bool remove = false;  // SEC_DEL_KISS
    bool linkInquiries = false; // SEC_KI_INQADD
    bool notify = false;        // SEC_KI_NOTIFY: e-mail the contacts of linked inquiries
    bool attachNew = false;     // SEC_KIA_NEW
    bool attachEdit = false;    // SEC_KIA_EDIT
    bool attachDelete = false;  // SEC_KIA_DELETE

    // Read fresh from USERS; NotFound when the user is gone.
    [[nodiscard]] static Result<BugRights> read(db::Connection &connection, qint64 usersId);
};

// The e-mail to the contacts of an issue's linked inquiries.
struct BugNotice {
    QString subject;
    QString issueText;     // what the composer's "Append KI Information" adds
    QStringList recipients; // the contacts' addresses of the links not marked "do not e-mail"
    QList<qint64> recipientInquiries; // those links' inquiries (one per address)
    qint64 inquiryId = 0;  // the inquiry the issue window was opened from, 0: none
};

struct BugContext {
    std::shared_ptr<db::Connection> connection;
    BugRights rights;
    QString serverFolder;
    std::function<QDateTime()> clock; // empty: now
    FormatSettings formats = FormatSettings::us(); // the program hands its current settings
    prompt::Prompter *prompter = nullptr;
    // Opens an inquiry by its number in the program's inquiry window; empty
    // where there is none (the page then offers no "Open Inquiry").
    std::function<void(const QString &inqNo)> openInquiry;
    // Shows the inquiry viewer (read-only, no way to open an inquiry from
    // it) over these inquiries in this order, on `current`. The linked
    // inquiries page of a window opened from an inquiry uses it instead of
    // openInquiry, since that inquiry's window is open already. Empty: the
    // page offers no "View Inquiry".
    std::function<void(const QList<qint64> &inquiryIds, qint64 current)> viewInquiries;
    // The values windows share until the program ends ("bugs.filtertext", ...);
    // empty: nothing is kept.
    std::function<QString(const QString &name)> sessionGet;
    std::function<void(const QString &name, const QString &value)> sessionSet;
    // Draws the next known-issue number (the counter is used up even when the
    // new issue is cancelled); empty: no new issues.
    std::function<Result<QString>()> nextBugNumber;
    // Told the key of every issue saved (the program's recent and modified
    // issues); empty: nothing.
    std::function<void(qint64 bugsId)> issueSaved;
    // Opens the message composer for a notice; empty: "Send EMail" is disabled.
    std::function<void(const BugNotice &)> sendNotice;
    // Where files dropped onto an issue's attachments are stored; empty: no drops.
    QString linksFolder;
    // Starts programs and opens files for attachments; null: they cannot be launched.
    launch::Launcher *launcher = nullptr;

    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
};

// The caption of the tracker's message boxes.
QString messageCaption();

} // namespace kv::bugs
