#pragma once
// What every known-issue window receives from the program: the connection,
// the logged-in user's rights, the server folder (edit locks), the clock and
// the prompter through which questions are asked. Pointers are not owned.
#include <core/formatsettings.h>
#include <core/result.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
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

    // Read fresh from USERS; NotFound when the user is gone.
    [[nodiscard]] static Result<BugRights> read(db::Connection &connection, qint64 usersId);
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
    // The values windows share until the program ends ("bugs.filtertext", ...);
    // empty: nothing is kept.
    std::function<QString(const QString &name)> sessionGet;
    std::function<void(const QString &name, const QString &value)> sessionSet;

    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
};

// The caption of the tracker's message boxes.
QString messageCaption();

} // namespace kv::bugs
