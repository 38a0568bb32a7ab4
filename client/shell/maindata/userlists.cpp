// The per-user lists of the main data module, the shared list of modified
// known issues, SMTP accounts and time-line events.

#include "userlists.h"

#include "currentuser.h"
#include "namevaluelist.h"

#include <settings/globalsettingstable.h>
#include <settings/usersettingstable.h>
#include <settings/kelvarosettings.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <db/connection.h>

#include <QJsonDocument>

namespace kv::maindata {

namespace {

const QString kRecentInquiries = QStringLiteral("RECENTINQ");
const QString kRecentIssues = QStringLiteral("RECENTBUG");
// Used in two places: as the settings section that holds the list limits and as the key of the
// user's dashboard row.
const QString kDashboard = QStringLiteral("MYKELVARO");
const QString kSmtpAccounts = QStringLiteral("SmtpAccounts");

// A number setting; a value that is no number fails like the conversion it is.
int toLimit(const QString &text, const QString &name)
{
    bool ok = false;
    // Surrounding blanks are allowed, so " 25 " gives 25, while "ten" or an empty text throws.
    // Zero and negative numbers pass, and cutting to such a limit empties the list.
    const int limit = text.trimmed().toInt(&ok);
    if (!ok)
        throw kv::Exception(QStringLiteral("'%1' is not a valid integer value (%2)").arg(text, name));
    return limit;
}

// Only the word True in any case or a non-zero number; "Y", which the
// client's own flags accept, does not switch these settings on.
bool settingIsTrue(const QString &value)
{
    const QString v = value.trimmed();
    bool isNumber = false;
    const int n = v.toInt(&isNumber);
    // The number test comes first: "2" and "-1" are on and "0" is off. Other text is on only when
    // it spells True, so " true " is on and an empty value is off.
    if (isNumber)
        return n != 0;
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

} // namespace

int UserLists::listLimit(const QString &limitName)
{
    // The default is passed as text because it goes through the same conversion as a stored value.
    return toLimit(m_settings.GetSettingDef(kDashboard, limitName, QStringLiteral("10")), limitName);
}

std::optional<QString> UserLists::readUserData(const QString &key)
{
    // The result has two levels: an error is thrown, while a missing row comes back as an empty
    // optional and is no failure.
    auto data = UserSettingsTable(m_connection).data(m_user.usersId(), key);
    if (!data)
        throw kv::Exception(data.error());
    return *data;
}

std::optional<QStringList> UserLists::readUserRow(const QString &key)
{
    const std::optional<QString> data = readUserData(key);
    return data ? std::optional<QStringList>(splitLines(*data)) : std::nullopt;
}

void UserLists::writeUserRow(const QString &key, const QStringList &lines)
{
    // Replaces the stored text as a whole, so callers pass the complete list and not just the
    // changed line.
    auto written = UserSettingsTable(m_connection).write(m_user.usersId(), m_user.operId(), key, joinLines(lines));
    if (!written)
        throw kv::Exception(written.error());
}

// Returns the caller's own list by reference, so addRecent() changes the member and not a copy.
QStringList &UserLists::recentList(QStringList &list, const QString &key)
{
    // An empty list in memory is (re)loaded from the user's row.
    if (list.isEmpty())
        list = readUserRow(key).value_or(QStringList());
    return list;
}

void UserLists::addRecent(QStringList &list, const QString &key, const QString &limitName, int id)
{
    // With 7, 5, 9 in the list, id 5 gives 5, 7, 9; a limit of 2 then leaves 5, 7.
    moveToTop(recentList(list, key), QString::number(id));
    // The limit is read after the list in memory took the id: a limit that is
    // no number fails here with the id already on top.
    cutToLimit(list, listLimit(limitName));
    // The row is written last, so a failure in reading the limit leaves the stored list as it was.
    writeUserRow(key, list);
}

void UserLists::AddRecentInquiry(int inquiryId)
{
    addRecent(m_recentInquiries, kRecentInquiries, QStringLiteral("InqLastOpenedCount"), inquiryId);
}

QString UserLists::GetRecentInquiries() { return joinLines(recentList(m_recentInquiries, kRecentInquiries)); }

void UserLists::AddRecentIssue(int issueId)
{
    addRecent(m_recentIssues, kRecentIssues, QStringLiteral("IssuesLastOpenedCount"), issueId);
}

QString UserLists::GetRecentIssues() { return joinLines(recentList(m_recentIssues, kRecentIssues)); }

void UserLists::AddModifiedIssue(int issueId)
{
    // Read before the table is touched: a limit that is no number throws here with nothing
    // changed. The setting is the one that also limits the recently opened issues.
    const int limit = listLimit(QStringLiteral("IssuesLastOpenedCount"));
    const QString key = QStringLiteral("MODIFIEDBUGS");
    // This list is shared by all users, so it is read afresh on each call and not kept in a member
    // like the per-user lists.
    GlobalSettingsTable table(m_connection);
    auto stored = table.groupData(key);
    if (!stored)
        throw kv::Exception(stored.error());
    // The first dereference opens the call's result, the second the optional text inside it; no
    // stored group means starting from an empty list.
    QStringList lines = *stored ? splitLines(**stored) : QStringList();
    moveToTop(lines, QString::number(issueId), limit);
    // Whether the group was found above decides between replacing and adding. Both ways stamp it
    // with the operator and the time.
    if (*stored) {
        auto changed = table.replaceGroupDataStamped(key, joinLines(lines), m_user.operId(), m_clock());
        if (!changed)
            throw kv::Exception(changed.error());
        return;
    }
    auto inserted = table.addGroupStamped(key, joinLines(lines), m_user.operId(), m_clock());
    if (!inserted)
        throw kv::Exception(inserted.error());
}

QString UserLists::GetDashboardSetting(const QString &name)
{
    // Being optional, the member tells "not loaded" from "loaded but empty", so a user without
    // dashboard settings causes one read and not one per call.
    if (!m_dashboard)
        m_dashboard = readUserRow(kDashboard).value_or(QStringList());
    return nameValue(*m_dashboard, name);
}

void UserLists::SetDashboardSetting(const QString &name, const QString &value)
{
    if (!m_dashboard)
        m_dashboard = readUserRow(kDashboard).value_or(QStringList());
    // The list must be loaded by now: the whole of it is written back, so starting from an
    // unloaded list would drop the user's other settings.
    setNameValue(*m_dashboard, name, value);
    writeUserRow(kDashboard, *m_dashboard);
}

QJsonObject UserLists::GetSmtpAccounts()
{
    // Checked first, so the accounts are not read at all while the setting is off.
    if (!settingIsTrue(m_settings.GetSetting(QStringLiteral("POSTOFFICE"), QStringLiteral("MultipleSmtp"))))
        return QJsonObject();
    const std::optional<QString> data = readUserData(kSmtpAccounts);
    // Text that is not valid JSON, or whose top level is not an object, also gives an empty
    // object; the caller cannot tell these cases from a missing row.
    return data ? QJsonDocument::fromJson(data->toUtf8()).object() : QJsonObject();
}

void TimelineEvents::AddTimelineEvent(const data::IInterfacePtr &inquiry, int kind, const QString &text, const QDateTime &when)
{
    // With the setting off the method ends before a TimeLog object is created, and `inquiry` is
    // not used.
    if (!settingIsTrue(m_settings.GetSetting(QStringLiteral("TIMEFILE"), QStringLiteral("TimelineEvents"))))
        return;
    auto obj = data::NewObject(QStringLiteral("TimeLog"));
    auto log = data::Supports<data::ITIMELOG>(obj);
    if (!log)
        throw kv::Exception(QStringLiteral("Timelog object does not support the ITimeLog interface."));
    auto inq = data::As<data::IINQUIRY>(inquiry);
    log->INQUIRY_ID().SetAsInteger(inq->INQUIRY_ID().AsInteger());
    log->ConID().SetAsString(inq->ConID().AsString());
    log->OPERID().SetAsString(m_user.operId());
    log->LOGTYPE().SetAsInteger(kind);
    // An event marks a moment and not work done: it is not billable, all minutes are 0, and start
    // and end are both `when`.
    log->BILLABLE().SetAsBoolean(false);
    log->LOGMINS().SetAsInteger(0);
    log->BILLMINS().SetAsInteger(0);
    log->RAWMINS().SetAsInteger(0);
    log->SDATE().SetValue(when);
    log->EDATE().SetValue(when);
    QString action;
    // `text` counts only for priority, escalated and taken: tlPriority with "High" gives
    // "[Priority = High]". Reopened and finished name the logged-in operator. Referred takes the
    // name from the inquiry's NOPER, so the caller has to set that field before the call.
    switch (kind) {
    case tlReopened: action = QStringLiteral("[Reopened by %1]").arg(m_user.operId()); break;
    case tlPriority: action = QStringLiteral("[Priority = %1]").arg(text); break;
    case tlFinished: action = QStringLiteral("[Finished by %1]").arg(m_user.operId()); break;
    case tlReferred: action = QStringLiteral("[Referred to %1]").arg(inq->NOPER().AsString()); break;
    case tlEscalated: action = QStringLiteral("[Escalated to %1]").arg(text); break;
    case tlTaken: action = QStringLiteral("[Taken by %1]").arg(text); break;
    default: break;
    }
    // The text is null only for tlNone or an unknown kind. Such an event is still saved, just
    // without an action text.
    if (!action.isNull())
        log->LOGACTION().SetAsString(action);
    data::SaveObject(QStringLiteral("TimeLog"), obj);
}

} // namespace kv::maindata
