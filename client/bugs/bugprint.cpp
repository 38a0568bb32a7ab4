/*
 * Prints the known-issue list as a landscape report. bugListReport takes the rows in the order
 * given, reads each issue's record again through loadBug and turns it into a table of named
 * values, while listDesign lays out bands whose placeholders and conditions refer to those names.
 * The engine joins the two through the user dataset "BugsList", and printBugListPdf exports the
 * pages it prepares. A name changed in the design must be changed in the values as well, because
 * an unknown name is answered with empty text and not with an error.
 */
#include "bugprint.h"

#include "buglinks.h"

#include <report/reportengine.h>
#include <report/reportpainter.h>

#include <db/connection.h>

#include <QHash>

namespace kv::bugs {

using report::Band;
using report::BandKind;
using report::ReportObject;

namespace {

ReportObject text(double left, double top, double width, double height, const QString &content, bool bold = false, double size = 8)
{
    return report::textObject(left, top, width, height, content, bold, size);
}

using report::literalText;

QString field(const char *name) { return report::fieldPlaceholder(QLatin1String(name)); }

// Builds one child band below an issue row, with the caption from 20 to 55 and the note from 55 to
// 277, the right edge of the title. `shown` names the true or false value that bugListReport
// stores beside the note, and `column` the note itself; both must match names put there.
Band noteBand(const QString &name, const QString &parent, const QString &caption, const char *column, const char *shown)
{
    Band b = report::band(BandKind::Child, name, QString(), 6);
    b.parent = parent;
    b.split = true;
    b.visibleIf = QLatin1String(shown);
    b.objects << text(20, 0, 35, 5, caption, true);
    ReportObject memo = text(55, 0, 222, 5, field(column));
    memo.wordWrap = true;
    memo.stretch = true;
    b.objects << memo;
    return b;
}

report::ReportDesign listDesign(const BugReportSetup &setup)
{
    report::ReportDesign design;
    design.name = QStringLiteral("Known Issues List");
    design.landscape = true;
    const report::Dataset ds = report::userDataset(QStringLiteral("BugsList"));
    design.datasets << ds;

    Band title = report::band(BandKind::Title, QStringLiteral("Title"), QString(), 11);
    // The title and filter lines are passed through literalText because they are outside text,
    // unlike the footer's bracketed names, which are meant as placeholders.
    title.objects << text(0, 0, 277, 9, literalText(setup.title), true, 14);
    if (!setup.quickFilterLine.isEmpty()) {
        title.objects << text(0, 10, 277, 5, literalText(setup.quickFilterLine));
        // The second line starts at 10 and is 5 high, so it would not fit in the original height
        // of 11.
        title.height = 16;
    }
    design.bands << title;

    // One table drives both the header captions and the row's fields, so a column added or moved
    // here changes in both places. The case of `column` does not matter, since the values are
    // looked up in lower case.
    const struct {
        const char *caption;
        const char *column;
        double width;
        const char *format;
    } columns[] = {{"Issue", "BugName", 20, ""},          {"Priority", "EscDesc", 18, ""},     {"Issue Description", "Descr", 60, ""},
                   {"Logged By", "LogBy", 16, ""},        {"Logged On", "Logdate", 20, "dd mmm yyyy"}, {"Fixed By", "FixedBy", 16, ""},
                   {"Owner", "Owner", 16, ""},            {"Status", "Status", 18, ""},        {"Logged Ver.", "LogVersion", 18, ""},
                   {"Est. Comp.", "EstComp", 20, "dd mmm yyyy"}, {"Fixed On", "FixedDate", 20, "dd mmm yyyy"},
                   {"Fixed Ver.", "FixedVersion", 15, ""}, {"Type/Flag", "TypeFlag", 20, ""},  {"Effort", "Effort", 0, "%2.2f"}};
    Band header = report::band(BandKind::PageHeader, QStringLiteral("Header"), QString(), 7);
    double left = 0;
    for (const auto &c : columns) {
        const double width = c.width > 0 ? c.width : 277 - left;
        header.objects << text(left, 0, width, 5, QLatin1String(c.caption), true);
        left += width;
    }
    design.bands << header;

    // Without grouping there is no such band at all. With it, GroupKey is the condition of the
    // band and GroupTitle the text it prints, so the two may differ.
    if (setup.grouping != BugReportGrouping::None) {
        Band group = report::band(BandKind::GroupHeader, QStringLiteral("GrpProdCategory"), QString(), 7);
        group.condition = QStringLiteral("GroupKey");
        group.objects << text(0, 1, 277, 5, field("GroupTitle"), true, 10);
        design.bands << group;
    }

    Band row = report::band(BandKind::Master, QStringLiteral("MastBugItem"), ds.name, 5);
    left = 0;
    for (const auto &c : columns) {
        const double width = c.width > 0 ? c.width : 277 - left;
        ReportObject o = text(left, 0, width - 1, 5, field(c.column));
        o.format = QLatin1String(c.format);
        if (QLatin1String(c.column) == QLatin1String("Descr")) {
            o.wordWrap = true;
            o.stretch = true;
        }
        row.objects << o;
        left += width;
    }
    design.bands << row;
    // The children refer to the row band by its name, and their order here is the order of the
    // notes below an issue.
    design.bands << noteBand(QStringLiteral("Child1"), row.name, QStringLiteral("Issue Notes:"), "IssueNote", "ShowIssueNote")
                 << noteBand(QStringLiteral("Child2"), row.name, QStringLiteral("Resolution Notes:"), "Resolution", "ShowResolution")
                 << noteBand(QStringLiteral("Child3"), row.name, QStringLiteral("Technical Notes:"), "TechNotes", "ShowTechNotes")
                 << noteBand(QStringLiteral("Child4"), row.name, QStringLiteral("Release Notes:"), "ReleaseNotes", "ShowReleaseNotes")
                 << noteBand(QStringLiteral("Child5"), row.name, QStringLiteral("Linked Inquiries:"), "LinkedInquiries", "ShowLinks");

    Band footer = report::band(BandKind::PageFooter, QStringLiteral("Footer"), QString(), 12);
    footer.objects << text(0, 6, 120, 5, QStringLiteral("Report generated [Date] [Time]"));
    ReportObject page = text(177, 6, 100, 5, QStringLiteral("Page [Page#]"));
    page.align = Qt::AlignRight | Qt::AlignTop;
    footer.objects << page;
    if (!setup.userFilterLine.isEmpty())
        footer.objects << text(0, 0, 277, 5, literalText(setup.userFilterLine));
    design.bands << footer;
    return design;
}

QString trimmed(const BugRow &row, const char *column) { return row.value(QLatin1String(column)).toString().trimmed(); }

} // namespace

// Describes the quick filter in words, for instance: Including Open issues where Description
// contains "crash". It is empty when the quick filter is off or has no search text, and listDesign
// then leaves the line out.
QString quickFilterLine(const BugListFilter &filter)
{
    if (!filter.quickFilter || filter.text.isEmpty())
        return {};
    return QStringLiteral("Including ") + filter.status + QStringLiteral(" issues where ") + filter.field + QStringLiteral(" contains \"") +
           filter.text + QLatin1Char('"');
}

QString userFilterLine(const QString &operId) { return QStringLiteral("Report includes records assigned to ") + operId + QStringLiteral(" only"); }

Result<report::PageModel> bugListReport(const std::shared_ptr<db::Connection> &connection, const QList<BugRow> &rows,
                                        const BugReportSetup &setup, const FormatSettings &fs)
{
    // Each row's values, the notes and links read from the issue's own record.
    QList<QHash<QString, QVariant>> values;
    // Each issue costs one read of its record and, when linked inquiries are wanted, another for
    // its links. The first failure ends the whole report, so no partial list is printed.
    for (const BugRow &shown : rows) {
        const qint64 id = shown.value(QStringLiteral("BUGS_ID")).toLongLong();
        // A missing BUGS_ID converts to 0, so such rows have no record to load and are left out;
        // the report can then hold fewer issues than `rows`.
        if (id <= 0)
            continue;
        auto bug = loadBug(*connection, id);
        if (!bug)
            return makeError(bug.failure().kind,
                             QStringLiteral("Unable to load known issue or record does not support the IBUGS interface: ") + bug.failure().message);
        // Two sources are mixed from here on: `r` is the record as it is now, `shown` the row as
        // the list read it. Product description, estimated completion and fixed date come from
        // `shown`, the notes, owner and status from `r`.
        const BugRow &r = *bug;
        QHash<QString, QVariant> v;
        // Names are stored in lower case, and the dataset's value function lowers the name it is
        // asked for, so the design may spell them in any case.
        auto put = [&v](const char *name, const QVariant &value) { v.insert(QString::fromLatin1(name).toLower(), value); };
        put("NodeType", shown.value(QStringLiteral("NODETYPE")));
        put("Bugs_Id", id + 10000);
        // The list's category is the product's (the issue's own text when it has no product).
        const QString catName = shown.value(QStringLiteral("CATNAME"), r.value(QStringLiteral("CATNAME"))).toString();
        put("CatName", catName);
        put("ProdDesc", shown.value(QStringLiteral("PRODDESC")));
        put("BugName", r.value(QStringLiteral("BUGNAME")));
        put("Status", r.value(QStringLiteral("STATUS")));
        put("LogBy", r.value(QStringLiteral("LOGBY")));
        put("Logdate", r.value(QStringLiteral("LOGDATE")).toDate());
        put("Owner", r.value(QStringLiteral("OWNER")));
        put("EstComp", shown.value(QStringLiteral("ESTCOMP")).toDate());
        // The notes are trimmed, so one made only of blanks becomes empty and its Show value below
        // turns out false.
        put("IssueNote", trimmed(r, "ISSUENOTE"));
        put("Resolution", trimmed(r, "RESOLUTION"));
        put("FixedBy", r.value(QStringLiteral("FIXEDBY")));
        put("FixedDate", shown.value(QStringLiteral("FIXEDDATE")).toDate());
        put("Descr", r.value(QStringLiteral("DESCR")));
        put("ProdName", r.value(QStringLiteral("PRODNAME")));
        put("LogVersion", shown.value(QStringLiteral("LOGVERSION")));
        put("FixedVersion", r.value(QStringLiteral("FIXEDVERSION")));
        const int type = r.value(QStringLiteral("ISSUETYPE")).toInt();
        put("IssueType", type);
        put("IssueTypeSt", issueTypeName(shown.value(QStringLiteral("ISSUETYPE")).toInt()));
        for (const char *name : {"NormalText", "HighText", "NormalBack", "HighBack", "Importance", "EscDesc"})
            put(name, shown.value(QString::fromLatin1(name).toUpper()));
        put("TechNotes", trimmed(r, "TECHNOTES"));
        put("ReleaseNotes", trimmed(r, "RELEASENOTES"));
        const double effort = r.value(QStringLiteral("EFFORT")).toDouble();
        // An effort of 0 is stored as empty text instead of a number, which also covers an issue
        // without any effort entered.
        put("Effort", effort == 0 ? QVariant(QString()) : QVariant(effort));
        const int flag = r.value(QStringLiteral("USERFLAG")).toInt();
        put("UserFlag", flag);
        const QString flagText = flagName(flag);
        // Type 0 with flag 1 reads "Bug / Red"; with no flag it is just "Bug".
        put("TypeFlag", flagText.isEmpty() ? issueTypeName(type) : issueTypeName(type) + QStringLiteral(" / ") + flagText);
        // A note needs both its print option and some text; either one missing makes the value
        // false, and the band's visibleIf refers to it.
        put("ShowIssueNote", setup.options.problemNotes && !trimmed(r, "ISSUENOTE").isEmpty());
        put("ShowResolution", setup.options.resolutionNotes && !trimmed(r, "RESOLUTION").isEmpty());
        put("ShowTechNotes", setup.options.technicalNotes && !trimmed(r, "TECHNOTES").isEmpty());
        put("ShowReleaseNotes", setup.options.releaseNotes && !trimmed(r, "RELEASENOTES").isEmpty());
        QStringList numbers;
        if (setup.options.linkedInquiries) {
            auto links = linkedInquiries(*connection, id);
            if (!links)
                return links.failure();
            for (const LinkedInquiry &l : *links)
                numbers << l.inqNo;
        }
        put("LinkedInquiries", numbers.join(QStringLiteral(", ")));
        // No option test is needed here, because the list of numbers stays empty when linked
        // inquiries are switched off.
        put("ShowLinks", !numbers.isEmpty());
        QString key;
        QString groupTitle;
        // The key joins the two names with a line break, not with the title's " / ". Category "A /
        // B" with product "C" and category "A" with product "B / C" have the same title but
        // different keys.
        if (setup.grouping == BugReportGrouping::CategoryProduct) {
            groupTitle = catName + QStringLiteral(" / ") + shown.value(QStringLiteral("PRODDESC")).toString();
            key = catName + QLatin1Char('\n') + shown.value(QStringLiteral("PRODDESC")).toString();
        } else if (setup.grouping == BugReportGrouping::Column) {
            // The column name is raised to upper case to match the keys of the row.
            const QString column = setup.groupColumn.toUpper();
            groupTitle = column == QLatin1String("ISSUETYPE") ? issueTypeName(shown.value(column).toInt()) : shown.value(column).toString();
            // Upper case puts "Open" and "OPEN" in one group, and the heading takes the same form,
            // so it does not depend on which row comes first. The rows are not sorted here; issues
            // of one group have to arrive next to each other.
            key = groupTitle.toUpper();
            groupTitle = key;
        }
        put("GroupKey", key);
        put("GroupTitle", groupTitle);
        values << v;
    }

    report::ReportEngine engine;
    engine.setDesign(listDesign(setup));
    engine.setFormatSettings(fs);
    engine.setTitle(setup.title);
    // The position is shared by the four functions below through the pointer; a plain int captured
    // by value would give each its own copy, and next would not move what eof and value see.
    auto at = std::make_shared<int>(0);
    report::UserDataset data;
    // Going back to 0 lets the values be walked more than once.
    data.first = [at] { *at = 0; };
    data.eof = [at, n = int(values.size())] { return *at >= n; };
    data.next = [at] { ++*at; };
    data.value = [at, values](const QString &name, bool *found) -> QVariant {
        *found = true;
        // Covers a request made after the last row or with no rows at all, where indexing the list
        // would be out of range.
        if (*at < 0 || *at >= values.size())
            return QString();
        return values[*at].value(name.toLower(), QString());
    };
    // The name must equal that of the dataset in listDesign, which the row band is bound to.
    engine.setUserDataset(QStringLiteral("BugsList"), data);
    return engine.prepare();
}

Result<void> printBugListPdf(const std::shared_ptr<db::Connection> &connection, const QList<BugRow> &rows, const BugReportSetup &setup,
                             const FormatSettings &fs, const QString &path)
{
    // The whole report is built before the export starts, so when an issue cannot be loaded
    // exportPdf is not called for `path`.
    auto model = bugListReport(connection, rows, setup, fs);
    if (!model)
        return model.failure();
    report::PdfInfo info;
    info.title = setup.title;
    return report::exportPdf(*model, path, info);
}

} // namespace kv::bugs
