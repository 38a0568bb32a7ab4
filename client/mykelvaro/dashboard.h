#pragma once

// Dashboard: what the "My Kelvaro" page shows and remembers, without widgets.
// It reads the page settings (GlobalSettings "MYKELVARO"), the counts of the
// left column, the captions and rows of the centre sections ("top n"
// queries), the reminders caption and the slices of the owner and priority
// charts, and keeps which section and which chart view are open.
//
// Every statement binds the user's values as parameters; the row counts of
// the sections are whole numbers the page formats into the text itself.

#include <client/mykelvaro/reminders.h>

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace kv::db {
class Connection;
}

namespace kv::mykelvaro {

struct DashboardUser {
    int usersId = 0;
    QString operId;
    QString opName;
    int deptsId = 0;
};

// The GlobalSettings "MYKELVARO" switches and counts, with their defaults.
class PageSettings {
public:
    static PageSettings parse(const QString &data);
    bool on(const QString &name) const;  // default true
    int count(const QString &name) const; // default 10
    int rightGraphs() const { return m_rightGraphs; }
    // The names with their defaults, in the order the settings page lists them.
    static QStringList switchNames();
    static QStringList countNames();

private:
    QMap<QString, QString> m_values; // upper-case name -> text
    int m_rightGraphs = 0;
};

enum class RowKind { Inquiries, Issues, HotTips };

struct SectionDef {
    int opened;          // the OpenedSection value that opens it
    int tag;             // its icon's tag
    QString frameName;   // "dataInquiryLastStarted", ...
    QString switchName;  // page setting that shows it
    QString countName;   // page setting of its row count
    QString caption;     // with %1 for the count
    RowKind kind;
};
const std::vector<SectionDef> &dashboardSections();

// The rows of a section: titles and text values (hidden key columns have an
// empty title).
struct SectionTable {
    RowKind kind = RowKind::Inquiries;
    QStringList titles;
    QList<QStringList> rows;
};

struct ChartRow {
    QString name;
    int value = 0;
};

struct LeftCounts {
    QString myCurrent, myStarted, myFinished;
    QString deptCurrent, deptUnassigned, deptStarted, deptFinished;
    QString allCurrent, allStarted, allFinished;
    QString onlineDept, onlineTotal;
};

// One count of the left column: the name of its label and the statement
// that gives it (run one at a time, so that a refresh can let other work in
// between).
struct CountJob {
    QString name;
    std::function<QString()> run;
};

struct DashboardServices {
    std::shared_ptr<db::Connection> connection;
    DashboardUser user;
    Clock clock; // empty: now
    // The user's dashboard values ("OpenedSection", "OpenedGraph", "MYNOTEPADEDIT").
    std::function<QString(const QString &)> getSetting;
    std::function<void(const QString &, const QString &)> setSetting;
    // Ids of the user's recent inquiries and known issues, one per line.
    std::function<QString()> recentInquiries;
    std::function<QString()> recentIssues;
};

QString greetingFor(const QTime &time, const QString &opName);
QString reminderCaption(int total, int hidden);

class Dashboard {
public:
    explicit Dashboard(DashboardServices services);

    // Department code, page settings and the user's open section and view.
    void load();
    const PageSettings &settings() const { return m_settings; }
    const DashboardUser &user() const { return m_services.user; }
    QString departmentCode() const { return m_deptCode; }
    QDateTime now() const;

    QString greeting() const { return greetingFor(now().time(), m_services.user.opName); }
    QString dateText() const;
    QString dataStamp() const;
    LeftCounts leftCounts() const;
    std::vector<CountJob> countJobs() const;

    QString reminderCaption() const;
    RemindersData &reminders() { return m_reminders; }

    int openedSection() const { return m_openedSection; }
    bool departmentView() const { return m_departmentView; }
    bool remindersOpen() const { return m_remindersOpen; }
    // A click on a centre icon (tag 1 the reminders, 2..9 the sections).
    void toggle(int tag);
    void toggleView();
    bool sectionShown(const SectionDef &s) const { return m_settings.on(s.switchName); }
    QString sectionCaption(const SectionDef &s) const;
    SectionTable sectionRows(const SectionDef &s) const;

    // The charts the view draws now (empty when the view draws none).
    bool drawsAllCharts() const;
    bool drawsDepartmentCharts() const;
    std::vector<ChartRow> ownerChart(bool department) const;
    std::vector<ChartRow> priorityChart(bool department) const;

    QString notepad() const;
    void setNotepad(const QString &text);
    QString notepadLine() const;

private:
    QString count(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {}) const;
    SectionTable rows(RowKind kind, const QString &sql, const QList<std::pair<QString, QVariant>> &params) const;

    DashboardServices m_services;
    RemindersData m_reminders;
    PageSettings m_settings;
    QString m_deptCode;
    int m_openedSection = 3;
    bool m_departmentView = false;
    bool m_remindersOpen = true;
};

} // namespace kv::mykelvaro
