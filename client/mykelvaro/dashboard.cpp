/*
 * Reads the dashboard's figures, section rows, chart slices and notepad text from the database and
 * hands them back as plain text and numbers. load() has to run first: it fetches the department
 * code that the department statements bind, the page settings that decide which counts are made
 * and how long the sections are, and the section and chart view to open. After that the query
 * methods build their SQL afresh for each call and keep no results, while toggle() and
 * toggleView() change the open state and store it through setSetting. A failed statement leaves as
 * an Exception by way of must().
 */
#include "dashboard.h"

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>

#include <QLocale>
#include <QRegularExpression>

namespace kv::mykelvaro {

namespace {
using Params = QList<std::pair<QString, QVariant>>;

// Turns a failed Result into an Exception, so callers can use the value straight away and a
// database error ends the whole calling method.
template <typename T>
T must(Result<T> r)
{
    if (!r.ok())
        throw Exception(r.error());
    // Moved out, not copied: r is this function's own parameter, and moving also works for values
    // that cannot be copied.
    return std::move(*r);
}

// The order of these columns is tied to titlesOf(): rows() pairs field i with title i, so a column
// added, dropped or moved here needs the same change there.
const QString kInquiryColumns = QStringLiteral("INQNO, ESCDESC, STATUS, CONCOM, CONNAME, NOPER, DESCR");
// BUGS_ID stands second to meet the empty title at that position in titlesOf(RowKind::Issues).
const QString kIssueColumns = QStringLiteral("BUGNAME, BUGS_ID, LOGDATE, PRIORITY, STATUS, CATNAME, PRODNAME, DESCR");

// Gives the headings by position; their number also sets how many cells rows() puts in a row, so a
// field beyond the last title is dropped.
QStringList titlesOf(RowKind kind)
{
    switch (kind) {
    case RowKind::Inquiries:
        return {QStringLiteral("Inquiry #"), QStringLiteral("Priority"), QStringLiteral("Status"), QStringLiteral("Company"),
                QStringLiteral("Contact"), QStringLiteral("Assigned To"), QStringLiteral("Description")};
    case RowKind::Issues:
        return {QStringLiteral("Issue #"), QString(), QStringLiteral("Logged On"), QStringLiteral("Priority"),
                QStringLiteral("Status"), QStringLiteral("Category"), QStringLiteral("Product"), QStringLiteral("Description")};
    case RowKind::HotTips:
        return {QStringLiteral("HotTip Id"), QString(), QStringLiteral("Date Added"), QStringLiteral("Description")};
    }
    return {};
}

// Makes cell text from a database value: null becomes an empty string, and a date with time
// follows the user's locale instead of Qt's default text form.
QString textOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    return v.toString();
}

// Any statement that includes this subquery must also bind :dept. It yields the operator ids of
// one department, for use after "in".
const QString kDeptUsers = QStringLiteral("(select OPERID from USERS where DEPTS_ID = :dept)");
} // namespace

// --- page settings --------------------------------------------------------

QStringList PageSettings::switchNames()
{
    return {QStringLiteral("BBSList"), QStringLiteral("HotTips"), QStringLiteral("InqAllUserStats"), QStringLiteral("InqDeptCount"),
            QStringLiteral("InqLastFinished"), QStringLiteral("InqLastOpened"), QStringLiteral("InquiriesLastStarted"),
            QStringLiteral("IssuesLastAllCompleted"), QStringLiteral("IssuesLastAllStarted"), QStringLiteral("IssuesLastOpened"),
            QStringLiteral("IssuesLastStarted"), QStringLiteral("OnlineUsers"), QStringLiteral("ShowReminders"),
            QStringLiteral("ViewLaunchpad"), QStringLiteral("ViewLinks"), QStringLiteral("ViewNotepad")};
}

// The strings must equal the countName values in dashboardSections(), apart from case, or a count
// set under such a name would not reach its section.
QStringList PageSettings::countNames()
{
    return {QStringLiteral("HotTipsCount"), QStringLiteral("InqLastFinishedCount"), QStringLiteral("InqLastOpenedCount"),
            QStringLiteral("InqLastStartedCount"), QStringLiteral("IssuesLastAllCompletedCount"),
            QStringLiteral("IssuesLastAllStartedCount"), QStringLiteral("IssuesLastOpenedCount"), QStringLiteral("IssuesLastStartedCount")};
}

// Reads "name=value" lines with either kind of line ending. Names are stored in upper case, which
// makes the later lookups independent of case; when a name occurs twice, the last line wins.
PageSettings PageSettings::parse(const QString &data)
{
    PageSettings s;
    for (const QString &line : data.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" and lines that start with it, as they have no name. Only the
        // first "=" splits, so "A=b=c" gives A the value "b=c".
        if (eq <= 0)
            continue;
        s.m_values.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
    }
    bool ok = false;
    const int rg = s.m_values.value(QStringLiteral("RIGHTGRAPHS")).toInt(&ok);
    // Missing or non-numeric text gives 0, the value with which both chart views may draw.
    s.m_rightGraphs = ok ? rg : 0;
    return s;
}

// Switches fail open: a missing name, an empty value or unknown text such as "maybe" counts as on.
// Only "false" in any case or a number equal to zero turns one off.
bool PageSettings::on(const QString &name) const
{
    const auto it = m_values.constFind(name.toUpper());
    if (it == m_values.constEnd())
        return true;
    if (it->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (it->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = it->toInt(&ok);
    return ok ? n != 0 : true;
}

// Falls back to 10 only when the text is no whole number. "0" is kept as 0, and a negative number
// is returned as it stands, so callers that need a usable row count must clamp it.
int PageSettings::count(const QString &name) const
{
    bool ok = false;
    const int n = m_values.value(name.toUpper()).toInt(&ok);
    return ok ? n : 10;
}

// --- sections -------------------------------------------------------------

const std::vector<SectionDef> &dashboardSections()
{
    // The first number is what m_openedSection and the stored "OpenedSection" hold, the second is
    // the icon's tag, and they differ: the finished inquiries are opened by tag 4 but remembered
    // as 10. Changing a first number would make values already stored point at another section.
    // The frame name is what sectionRows() uses to choose its query.
    static const std::vector<SectionDef> sections = {
        {2, 2, QStringLiteral("dataInquiryLastStarted"), QStringLiteral("InquiriesLastStarted"), QStringLiteral("InqLastStartedCount"),
         QStringLiteral("      Inquiries - Last %1 I Started"), RowKind::Inquiries},
        {3, 3, QStringLiteral("dataInquiryLastOpened"), QStringLiteral("InqLastOpened"), QStringLiteral("InqLastOpenedCount"),
         QStringLiteral("      Inquiries - Last %1 I Opened"), RowKind::Inquiries},
        {10, 4, QStringLiteral("dataInquiryLastFinished"), QStringLiteral("InqLastFinished"), QStringLiteral("InqLastFinishedCount"),
         QStringLiteral("      Inquiries - Last %1 I Finished"), RowKind::Inquiries},
        {4, 5, QStringLiteral("dataBugsLastStarted"), QStringLiteral("IssuesLastStarted"), QStringLiteral("IssuesLastStartedCount"),
         QStringLiteral("      Known Issues - Last %1 I Started"), RowKind::Issues},
        {5, 6, QStringLiteral("dataBugsLastOpened"), QStringLiteral("IssuesLastOpened"), QStringLiteral("IssuesLastOpenedCount"),
         QStringLiteral("      Known Issues - Last %1 I Opened"), RowKind::Issues},
        {6, 7, QStringLiteral("dataBugsAnyStarted"), QStringLiteral("IssuesLastAllStarted"), QStringLiteral("IssuesLastAllStartedCount"),
         QStringLiteral("      Known Issues - Last %1 Anyone Started"), RowKind::Issues},
        {7, 8, QStringLiteral("dataBugsAnyCompleted"), QStringLiteral("IssuesLastAllCompleted"), QStringLiteral("IssuesLastAllCompletedCount"),
         QStringLiteral("      Known Issues - Last %1 Anyone Finished"), RowKind::Issues},
        {8, 9, QStringLiteral("dataHotTipsNewest"), QStringLiteral("HotTips"), QStringLiteral("HotTipsCount"),
         QStringLiteral("      Hot Tips - Newest %1 Added"), RowKind::HotTips},
    };
    return sections;
}

// Only the hour counts: 11:59 is still morning, 12:00 to 18:59 is afternoon, and evening runs from
// 19:00 until midnight.
QString greetingFor(const QTime &time, const QString &opName)
{
    const int h = time.hour();
    if (h < 12)
        return QStringLiteral("Good morning ") + opName;
    if (h <= 18)
        return QStringLiteral("Good afternoon ") + opName;
    return QStringLiteral("Good evening ") + opName;
}

// Mentions hidden reminders only when there are some: 5 and 0 give "Reminders ( 5 )", while 5 and
// 2 give "Reminders ( 5 Total, 2 Hidden )".
QString reminderCaption(int total, int hidden)
{
    if (hidden < 1)
        return QStringLiteral("      Reminders ( %1 )").arg(total);
    return QStringLiteral("      Reminders ( %1 )").arg(QStringLiteral("%1 Total, %2 Hidden").arg(total).arg(hidden));
}

// --- the page -------------------------------------------------------------

Dashboard::Dashboard(DashboardServices services)
    : m_services(std::move(services)), m_reminders(m_services.connection, [this] { return now(); })
{
}

// The one source of time for the page. The reminders share it through a lambda that holds this
// object's address, so a Dashboard must not be copied or moved to another place while its
// reminders are in use.
QDateTime Dashboard::now() const { return m_services.clock ? m_services.clock() : QDateTime::currentDateTime(); }

// Needs a connection and may be called again to reread everything. The two queries come first, so
// if one throws, the open section and the chart view keep their former values.
void Dashboard::load()
{
    auto &c = *m_services.connection;
    // Inquiries can be assigned to a department by its code instead of to a person, which is why
    // the department statements compare with this code as well as with the ids of its users.
    m_deptCode = must(c.scalar(QStringLiteral("select DEPTID from DEPTS where DEPTS_ID = :d"), {{QStringLiteral(":d"), m_services.user.deptsId}}))
                     .toString();
    const QVariant data = must(c.scalar(QStringLiteral("select Data from GLOBALSETTINGS where DataKey = :k"), {{QStringLiteral(":k"), QStringLiteral("MYKELVARO")}}));
    m_settings = PageSettings::parse(data.toString());
    bool ok = false;
    const QString section = m_services.getSetting ? m_services.getSetting(QStringLiteral("OpenedSection")) : QString();
    const int opened = section.toInt(&ok);
    // 3 opens the inquiries last opened when nothing usable is stored or no getSetting was given.
    m_openedSection = ok ? opened : 3;
    const QString graph = m_services.getSetting ? m_services.getSetting(QStringLiteral("OpenedGraph")) : QString();
    const int g = graph.toInt(&ok);
    // "2" stands for the department view, as toggleView() writes it; other numbers, and text that
    // is no number, give the view of all.
    m_departmentView = (ok ? g : 1) == 2;
    m_remindersOpen = true;
}

// The format is fixed to English day and month names, whereas dataStamp() follows the user's
// locale.
QString Dashboard::dateText() const { return QLocale(QLocale::English).toString(now().date(), QStringLiteral("dddd MMMM dd, yyyy")); }

QString Dashboard::dataStamp() const { return QStringLiteral("Data as of ") + QLocale().toString(now(), QLocale::ShortFormat); }

// Takes the first field of the first row as text. No row gives an empty string, which differs from
// a count of "0".
QString Dashboard::count(const QString &sql, const Params &params) const
{
    auto rs = must(m_services.connection->query(sql, params));
    if (rs->isEmpty())
        return {};
    return rs->value(0).toString();
}

// Builds the statements without running them. Each job keeps its own copy of the SQL and
// parameters but also holds this Dashboard, so the jobs must not outlive it.
std::vector<CountJob> Dashboard::countJobs() const
{
    // Midnight of the current day, fixed while the list is built: jobs that run after the date has
    // changed still count from the earlier day, so the figures of one list agree.
    const QDateTime today(now().date(), QTime(0, 0));
    const std::pair<QString, QVariant> me{QStringLiteral(":me"), m_services.user.operId};
    const std::pair<QString, QVariant> day{QStringLiteral(":today"), today};
    const std::pair<QString, QVariant> dept{QStringLiteral(":dept"), m_services.user.deptsId};
    const std::pair<QString, QVariant> dcode{QStringLiteral(":dcode"), m_deptCode};
    std::vector<CountJob> jobs;
    auto add = [&](const char *name, const QString &sql, const Params &params) {
        jobs.push_back({QString::fromLatin1(name), [this, sql, params] { return count(sql, params); }});
    };
    add("lblMyCurrent", QStringLiteral("select count(*) from INQUIRY where NOPER = :me and FINISHED = 0"), {me});
    add("lblMyStarted", QStringLiteral("select count(*) from INQUIRY where SOPER = :me and SDATE >= :today"), {me, day});
    add("lblMyFinished", QStringLiteral("select count(*) from INQUIRY where FINISHED <> 0 and LOPER = :me and LDATE >= :today"), {me, day});
    // A group that is switched off adds no jobs and so costs no queries; its labels are then
    // absent from the list.
    if (m_settings.on(QStringLiteral("InqDeptCount"))) {
        // Counts open inquiries held by a user of the department or by the department itself. The
        // next job counts just the latter, so its inquiries are included in this figure too.
        add("lblDeptCurrent", QStringLiteral("select count(*) from INQUIRY where FINISHED = 0 and (NOPER in ") + kDeptUsers + QStringLiteral(" or NOPER = :dcode)"),
            {dept, dcode});
        add("lblDeptUnassigned", QStringLiteral("select count(*) from INQUIRY where NOPER = :dcode and FINISHED = 0"), {dcode});
        add("lblDeptStarted",
            QStringLiteral("select count(*) from INQUIRY where SDATE >= :today and (SOPER in ") + kDeptUsers + QStringLiteral(" or SOPER = :dcode)"),
            {dept, dcode, day});
        add("lblDeptFinished",
            QStringLiteral("select count(*) from INQUIRY where FINISHED <> 0 and LDATE >= :today and (LOPER in ") + kDeptUsers
                + QStringLiteral(" or LOPER = :dcode)"),
            {dept, dcode, day});
    }
    if (m_settings.on(QStringLiteral("InqAllUserStats"))) {
        add("lblAllCurrent", QStringLiteral("select count(*) from INQUIRY where FINISHED = 0"), {});
        add("lblAllStarted", QStringLiteral("select count(*) from INQUIRY where SDATE >= :today"), {day});
        add("lblAllFinished", QStringLiteral("select count(*) from INQUIRY where FINISHED <> 0 and LDATE >= :today"), {day});
    }
    add("lblOnlineDept", QStringLiteral("select count(*) from USERS where OPON <> 0 and DEPTS_ID = :dept"), {dept});
    add("lblOnlineTotal", QStringLiteral("select count(*) from USERS where OPON <> 0"), {});
    return jobs;
}

// Runs the jobs one after the other in this call and stops at the first that throws. Fields whose
// job was not in the list stay empty, since value() returns an empty string for an unknown name.
LeftCounts Dashboard::leftCounts() const
{
    // These keys must be spelled exactly as in countJobs(); a mismatch raises no error and just
    // leaves the field empty.
    QMap<QString, QString> v;
    for (const CountJob &job : countJobs())
        v.insert(job.name, job.run());
    LeftCounts out;
    out.myCurrent = v.value(QStringLiteral("lblMyCurrent"));
    out.myStarted = v.value(QStringLiteral("lblMyStarted"));
    out.myFinished = v.value(QStringLiteral("lblMyFinished"));
    out.deptCurrent = v.value(QStringLiteral("lblDeptCurrent"));
    out.deptUnassigned = v.value(QStringLiteral("lblDeptUnassigned"));
    out.deptStarted = v.value(QStringLiteral("lblDeptStarted"));
    out.deptFinished = v.value(QStringLiteral("lblDeptFinished"));
    out.allCurrent = v.value(QStringLiteral("lblAllCurrent"));
    out.allStarted = v.value(QStringLiteral("lblAllStarted"));
    out.allFinished = v.value(QStringLiteral("lblAllFinished"));
    out.onlineDept = v.value(QStringLiteral("lblOnlineDept"));
    out.onlineTotal = v.value(QStringLiteral("lblOnlineTotal"));
    return out;
}

QString Dashboard::reminderCaption() const
{
    const auto c = m_reminders.counts(m_services.user.usersId);
    // The namespace is needed because the member of the same name hides the free function here.
    return mykelvaro::reminderCaption(c.total, c.hidden);
}

// The reminders open and close on their own and are not stored. Of the other sections at most one
// is open, so opening one closes the previous one; an unknown tag changes nothing.
void Dashboard::toggle(int tag)
{
    if (tag == 1) {
        m_remindersOpen = !m_remindersOpen;
        return;
    }
    for (const SectionDef &s : dashboardSections()) {
        if (s.tag != tag)
            continue;
        if (m_openedSection == s.opened) {
            // No section has -1, so nothing matches. The stored value stays: clicking tag 4 twice
            // leaves "10" stored, and the next load() opens that section again.
            m_openedSection = -1; // closing is not remembered
        } else {
            m_openedSection = s.opened;
            if (m_services.setSetting)
                m_services.setSetting(QStringLiteral("OpenedSection"), QString::number(s.opened));
        }
        return;
    }
}

// Flips between the view of all and the department view, and stores the choice in the form load()
// reads back.
void Dashboard::toggleView()
{
    m_departmentView = !m_departmentView;
    if (m_services.setSetting)
        m_services.setSetting(QStringLiteral("OpenedGraph"), m_departmentView ? QStringLiteral("2") : QStringLiteral("1"));
}

QString Dashboard::sectionCaption(const SectionDef &s) const { return s.caption.arg(m_settings.count(s.countName)); }

// Runs a query and turns it into text cells. The row width follows the titles, so a result with
// fewer fields is filled up with empty cells and column indexes stay valid.
SectionTable Dashboard::rows(RowKind kind, const QString &sql, const Params &params) const
{
    SectionTable t;
    t.kind = kind;
    t.titles = titlesOf(kind);
    auto rs = must(m_services.connection->query(sql, params));
    for (rs->first(); !rs->eof(); rs->next()) {
        QStringList row;
        for (int i = 0; i < t.titles.size(); ++i)
            row << (i < rs->fieldCount() ? textOf(rs->value(i)) : QString());
        t.rows << row;
    }
    return t;
}

// Picks the query by frame name, not by kind, because several sections share a kind. A name that
// none of the tests catch ends at the hot tips statement, so a new section needs its own branch
// above it.
SectionTable Dashboard::sectionRows(const SectionDef &s) const
{
    // A negative setting becomes 0, which gives " limit 0" and no rows. As n is an int, the text
    // joined to the SQL can hold nothing but digits.
    const int n = std::max(0, m_settings.count(s.countName));
    const QString limit = QStringLiteral(" limit %1").arg(n);
    const Params me = {{QStringLiteral(":me"), m_services.user.operId}};
    // The recently opened records come from the user's own id list instead of a sorted query, so
    // they are fetched one by one to keep the order of that list.
    if (s.frameName == QLatin1String("dataInquiryLastOpened") || s.frameName == QLatin1String("dataBugsLastOpened")) {
        const bool inquiries = s.kind == RowKind::Inquiries;
        const QString ids = inquiries ? (m_services.recentInquiries ? m_services.recentInquiries() : QString())
                                      : (m_services.recentIssues ? m_services.recentIssues() : QString());
        SectionTable t;
        t.kind = s.kind;
        t.titles = titlesOf(s.kind);
        const QString sql = inquiries ? QStringLiteral("select ") + kInquiryColumns + QStringLiteral(" from VIEWINQUIRY where INQUIRY_ID = :id")
                                      : QStringLiteral("select ") + kIssueColumns + QStringLiteral(" from BUGS where BUGS_ID = :id");
        for (const QString &line : ids.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int id = line.trimmed().toInt(&ok);
            // Lines that are no whole number are passed over without leaving a row: "12", "abc",
            // "15" give two rows.
            if (!ok)
                continue;
            const SectionTable one = rows(s.kind, sql, {{QStringLiteral(":id"), id}});
            // An id whose record no longer exists still takes a row, filled with as many empty
            // cells as there are titles. Its empty key lets the table model tell that it cannot be
            // opened.
            t.rows << (one.rows.isEmpty() ? QStringList(QList<QString>(t.titles.size())) : one.rows.front());
        }
        return t;
    }
    if (s.frameName == QLatin1String("dataInquiryLastStarted"))
        return rows(s.kind, QStringLiteral("select ") + kInquiryColumns + QStringLiteral(" from VIEWINQUIRY where SOPER = :me order by SDATE desc") + limit, me);
    if (s.frameName == QLatin1String("dataInquiryLastFinished"))
        return rows(s.kind,
                    QStringLiteral("select ") + kInquiryColumns + QStringLiteral(" from VIEWINQUIRY where FINISHED <> 0 and LOPER = :me order by LDATE desc") + limit,
                    me);
    if (s.frameName == QLatin1String("dataBugsLastStarted"))
        return rows(s.kind, QStringLiteral("select ") + kIssueColumns + QStringLiteral(" from BUGS where LOGBY = :me order by LOGDATE desc") + limit, me);
    if (s.frameName == QLatin1String("dataBugsAnyStarted"))
        return rows(s.kind, QStringLiteral("select ") + kIssueColumns + QStringLiteral(" from BUGS order by LOGDATE desc") + limit, {});
    if (s.frameName == QLatin1String("dataBugsAnyCompleted"))
        return rows(s.kind, QStringLiteral("select ") + kIssueColumns + QStringLiteral(" from BUGS where FIXEDDATE is not null order by FIXEDDATE desc") + limit, {});
    return rows(s.kind,
                QStringLiteral("select TIPID, HOTTIPS_ID, TIPDATE, TIPDESC from HOTTIPS where TIPSTATUS = 'ACTIVE' order by TIPDATE desc") + limit, {});
}

// The RIGHTGRAPHS value limits the views: 0 allows both, 1 only the department charts, 2 only the
// charts of all. With other values neither method returns true.
bool Dashboard::drawsAllCharts() const
{
    const int rg = m_settings.rightGraphs();
    return (rg == 0 || rg == 2) && !m_departmentView;
}

// Never true together with drawsAllCharts(), since the two need opposite states of
// m_departmentView.
bool Dashboard::drawsDepartmentCharts() const { return m_settings.rightGraphs() < 2 && m_settings.rightGraphs() >= 0 && m_departmentView; }

// Counts the open inquiries per owner, one slice for each NOPER, optionally narrowed to the
// department's users and the department itself.
std::vector<ChartRow> Dashboard::ownerChart(bool department) const
{
    // The third field counts the users with that id. It tells people from departments, as NOPER
    // can hold either.
    QString sql = QStringLiteral("select NOPER, count(NOPER), (select count(*) from USERS where OPERID = NOPER) from INQUIRY where FINISHED = 0");
    Params params;
    if (department) {
        sql += QStringLiteral(" and (NOPER in ") + kDeptUsers + QStringLiteral(" or NOPER = :dcode)");
        params = {{QStringLiteral(":dept"), m_services.user.deptsId}, {QStringLiteral(":dcode"), m_deptCode}};
    }
    sql += QStringLiteral(" group by NOPER order by NOPER");
    auto rs = must(m_services.connection->query(sql, params));
    std::vector<ChartRow> out;
    for (rs->first(); !rs->eof(); rs->next()) {
        const QString oper = rs->value(0).toString();
        // An owner found among the users keeps the plain id; with no such user, "SALES" becomes
        // "SALES Department".
        out.push_back({rs->value(2).toInt() != 0 ? oper : oper + QStringLiteral(" Department"), rs->value(1).toInt()});
    }
    return out;
}

// Works like ownerChart() but slices by priority text, with the same department filter.
std::vector<ChartRow> Dashboard::priorityChart(bool department) const
{
    QString sql = QStringLiteral("select ESCDESC, count(ESCDESC) from VIEWINQUIRY where FINISHED = 0");
    Params params;
    if (department) {
        sql += QStringLiteral(" and (NOPER in ") + kDeptUsers + QStringLiteral(" or NOPER = :dcode)");
        params = {{QStringLiteral(":dept"), m_services.user.deptsId}, {QStringLiteral(":dcode"), m_deptCode}};
    }
    // Sorting by IMPORTANCE puts the slices in order of rank, not alphabet. As it is also a group
    // key, one text used at two ranks gives two slices.
    sql += QStringLiteral(" group by IMPORTANCE, ESCDESC order by IMPORTANCE, ESCDESC");
    auto rs = must(m_services.connection->query(sql, params));
    std::vector<ChartRow> out;
    for (rs->first(); !rs->eof(); rs->next())
        out.push_back({rs->value(0).toString(), rs->value(1).toInt()});
    return out;
}

// A user without a stored notepad gets an empty string, the same as one whose notepad is empty.
QString Dashboard::notepad() const
{
    return must(m_services.connection->scalar(QStringLiteral("select DATA from USERSETTINGS where [KEY] = 'MYNOTEPAD' and USERS_ID = :u"),
                                              {{QStringLiteral(":u"), m_services.user.usersId}}))
        .toString();
}

// Looks for the user's row first, then inserts or updates it. The text is saved exactly as given,
// including outer spaces.
void Dashboard::setNotepad(const QString &text)
{
    auto &c = *m_services.connection;
    const Params key = {{QStringLiteral(":u"), m_services.user.usersId}};
    const int n = must(c.scalar(QStringLiteral("select count(*) from USERSETTINGS where [KEY] = 'MYNOTEPAD' and USERS_ID = :u"), key)).toInt();
    if (n == 0)
        must(c.insert(QStringLiteral("USERSETTINGS"), QStringLiteral("USERSETTINGS_ID"),
                      {{QStringLiteral("KEY"), QStringLiteral("MYNOTEPAD")},
                       {QStringLiteral("USERS_ID"), m_services.user.usersId},
                       {QStringLiteral("OPERID"), m_services.user.operId},
                       {QStringLiteral("DATA"), text}}));
    else
        must(c.execute(QStringLiteral("update USERSETTINGS set DATA = :d where [KEY] = 'MYNOTEPAD' and USERS_ID = :u"),
                       {{QStringLiteral(":d"), text}, {QStringLiteral(":u"), m_services.user.usersId}}));
    // Reached only once the write has succeeded, because must() throws otherwise; the "Updated"
    // line therefore never announces a save that failed.
    const QDateTime t = now();
    // Text of nothing but white space stores an empty line, which notepadLine() shows as "Notepad
    // is currently empty".
    const QString line = text.trimmed().isEmpty()
                             ? QString()
                             : QStringLiteral("Updated ") + QLocale().toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                                   + QLocale(QLocale::English).toString(t.time(), QStringLiteral("hh:mm ap"));
    if (m_services.setSetting)
        m_services.setSetting(QStringLiteral("MYNOTEPADEDIT"), line);
}

// Reads the line stored by setNotepad() and does not look at the notepad itself. Without
// getSetting it reports an empty notepad.
QString Dashboard::notepadLine() const
{
    const QString line = m_services.getSetting ? m_services.getSetting(QStringLiteral("MYNOTEPADEDIT")) : QString();
    return line.isEmpty() ? QStringLiteral("Notepad is currently empty") : line;
}

} // namespace kv::mykelvaro
