#pragma once

// The logged-in operator's small lists kept in USERSETTINGS (recently opened
// inquiries and known issues, the personal dashboard's settings, the SMTP
// accounts), the shared list of recently modified known issues, and the
// time-line entries written into an inquiry's time log when its state changes.

#include <framework/orvdmframework.h>

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kv {
class TKelvaroSettings;
}
namespace kv::db {
class Connection;
}

namespace kv::maindata {

class CurrentUser;

class UserLists {
public:
    using Clock = std::function<QDateTime()>;
    UserLists(db::Connection &connection, TKelvaroSettings &settings, const CurrentUser &user, Clock clock)
        : m_connection(connection), m_settings(settings), m_user(user), m_clock(std::move(clock))
    {
    }

    void AddRecentInquiry(int inquiryId);
    QString GetRecentInquiries();
    void AddRecentIssue(int issueId);
    QString GetRecentIssues();
    void AddModifiedIssue(int issueId);
    QString GetDashboardSetting(const QString &name);
    void SetDashboardSetting(const QString &name, const QString &value);
    QJsonObject GetSmtpAccounts();

private:
    // The DATA of the current user's USERSETTINGS row of `key`, whole or as
    // lines (nullopt when there is no row), and writing the lines back whole.
    std::optional<QString> readUserData(const QString &key);
    std::optional<QStringList> readUserRow(const QString &key);
    void writeUserRow(const QString &key, const QStringList &lines);
    QStringList &recentList(QStringList &list, const QString &key);
    void addRecent(QStringList &list, const QString &key, const QString &limitName, int id);
    int listLimit(const QString &limitName);

    db::Connection &m_connection;
    TKelvaroSettings &m_settings;
    const CurrentUser &m_user;
    Clock m_clock;
    QStringList m_recentInquiries; // loaded from the user's row while empty
    QStringList m_recentIssues;
    std::optional<QStringList> m_dashboard;
};

class TimelineEvents {
public:
    TimelineEvents(TKelvaroSettings &settings, const CurrentUser &user) : m_settings(settings), m_user(user) {}

    enum TimelineKind { tlNone = 0, tlReopened = 1, tlPriority = 2, tlFinished = 3, tlReferred = 4, tlEscalated = 5, tlTaken = 6 };
    // Writes one time-log row when the setting TIMEFILE/TimelineEvents is on.
    void AddTimelineEvent(const data::IInterfacePtr &inquiry, int kind, const QString &text, const QDateTime &when);

private:
    TKelvaroSettings &m_settings;
    const CurrentUser &m_user;
};

} // namespace kv::maindata
