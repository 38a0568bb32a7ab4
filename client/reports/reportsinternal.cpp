/*
 * Builds the layouts of the built-in reports in code and turns them into pages for printing,
 * preview or PDF. A Print method calls its prepare counterpart, which makes a design, supplies the
 * data and lets one common step run the engine; deliver then hands the pages to the output.
 * Inquiries and the RMA list name SQL that the engine runs, while the RMA, known issue and hot tip
 * reports are fed rows held in memory. Layouts and data meet through dataset and field names, so a
 * name changed on one side must change on the other.
 */
#include "reportsinternal.h"

#include <report/reportengine.h>

namespace kv::client::reports {

using report::Band;
using report::BandKind;
using report::ReportDesign;
using report::ReportObject;
using report::band;
using report::userDataset;

namespace {

// Positions and sizes are in millimetres, and the layouts fill a width of 190. The font size
// defaults to 9.
ReportObject text(double left, double top, double width, double height, const QString &content, bool bold = false,
                  double size = 9)
{
    return report::textObject(left, top, width, height, content, bold, size);
}

QString field(const QString &name) { return report::fieldPlaceholder(name); }

ReportObject label(double left, double top, double width, const char *caption)
{
    return text(left, top, width, 5, QString::fromLatin1(caption), true);
}

// A field's placeholder in a box 5 high, to stand beside a label on the same line. The format is
// for values that need one, such as dates; by default it is empty.
ReportObject value(double left, double top, double width, const char *name, const QString &format = {})
{
    ReportObject o = text(left, top, width, 5, field(QString::fromLatin1(name)));
    o.format = format;
    return o;
}

// A text over the full width that starts one line high, wraps and grows with its content. The
// layouts mostly put it 6 below its label and reserve 14 for the pair: 6 to the memo, 5 for its
// first line and 3 of space.
ReportObject memo(double top, const char *name)
{
    ReportObject o = text(0, top, 190, 5, field(QString::fromLatin1(name)));
    o.wordWrap = true;
    o.stretch = true;
    return o;
}

// In these patterns mm belongs to the month and nn to the minutes, so "hh:mm" would not give the
// time.
const QString DateFormat = QStringLiteral("mmm dd, yy");
const QString TimeFormat = QStringLiteral("hh:nn am/pm");
const QString DateTimeFormat = QStringLiteral("mmm dd, yy hh:nn am/pm");

// Every layout's page footer: the page number, the report's name and when it was printed.
Band pageFooter(const QString &reportName)
{
    Band b = band(BandKind::PageFooter, QStringLiteral("PageFooter"), QString(), 8);
    b.objects << report::horizontalRule(0, 0, 190);
    b.objects << text(0, 2, 60, 5, reportName);
    ReportObject page = text(60, 2, 70, 5, QStringLiteral("[Page#]"));
    page.align = Qt::AlignHCenter | Qt::AlignTop;
    ReportObject printed = text(120, 2, 70, 5, QStringLiteral("Printed on [Date] [Time]"));
    printed.align = Qt::AlignRight | Qt::AlignTop;
    printed.format = DateFormat;
    b.objects << page << printed;
    return b;
}

// With a master, the rows belong to the master's current row, whose fields the SQL can name as
// parameters, as :INQUIRY_ID does for the time logs. Without one the dataset stands alone.
report::Dataset sqlDataset(const QString &name, const QString &sql, const QString &master = {})
{
    report::Dataset ds;
    ds.name = name;
    ds.sql = sql;
    ds.master = master;
    return ds;
}

// The rows travel as a shared pointer, so whoever still holds it keeps them alive while the engine
// reads.
report::UserDataset rowsDataset(std::shared_ptr<QList<RecordValues>> rows)
{
    return report::memoryDataset(std::move(rows));
}

// Looks a field up without regard to case, so "RmaNo" finds "RMANO". A missing field gives an
// invalid value, which the callers' conversions turn into an empty text or 0 instead of an error.
QVariant valueOf(const RecordValues &record, const QString &name)
{
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

} // namespace

TdmReportsInternal::TdmReportsInternal(std::shared_ptr<db::Connection> connection, FormatSettings fs)
    : m_connection(std::move(connection)), m_fs(std::move(fs)), m_now(QDateTime::currentDateTime())
{
}

QString TdmReportsInternal::defaultInquirySql()
{
    // PRIDESC, CATNAME and PRODDESC are the names the inquiry layout prints. A caller's own SELECT
    // has to supply the same names, and INQUIRY_ID for the time logs and links.
    return QStringLiteral("SELECT R.*, (SELECT ESCDESC FROM PRIORITY P WHERE P.PRIORITY_ID = R.PRIORITY_ID) AS PRIDESC, "
                          "R.CATEGORY AS CATNAME, R.PRODUCT AS PRODDESC FROM INQUIRY R");
}

QString TdmReportsInternal::defaultRmaSql()
{
    // The subselect gives null for an RMA without an inquiry and keeps its row, where an inner
    // join would drop it.
    return QStringLiteral("SELECT R.*, (SELECT INQNO FROM INQUIRY I WHERE I.INQUIRY_ID = R.INQUIRY_ID) AS INQNO FROM RMA R");
}

QString TdmReportsInternal::defaultHotTipsSql() { return QStringLiteral("SELECT * FROM HOTTIPS"); }

ReportDesign TdmReportsInternal::singleInquiryDesign(const QString &sql)
{
    ReportDesign d;
    d.name = QStringLiteral("rptSingleInquiry");
    // The time logs, the links' caption and the links all name qryInquiry as master, so they are
    // gathered for one inquiry at a time.
    d.datasets << sqlDataset(QStringLiteral("qryInquiry"), sql.isEmpty() ? defaultInquirySql() : sql)
               << sqlDataset(QStringLiteral("qryTimeLogs"),
                             QStringLiteral("SELECT * FROM TIMELOG WHERE INQUIRY_ID = :INQUIRY_ID ORDER BY SDATE DESC"),
                             QStringLiteral("qryInquiry"))
               << userDataset(QStringLiteral("qryLinksTitle"), QStringLiteral("qryInquiry"))
               << sqlDataset(QStringLiteral("qryLinks"),
                             QStringLiteral("SELECT L.*, L.LINKTYPE AS DESCRIPTION FROM LINKS L WHERE L.INQUIRY_ID = :INQUIRY_ID "
                                            "ORDER BY L.LINKDATE DESC"),
                             QStringLiteral("qryInquiry"));
    // The height stays 0 until the objects are placed; it is set from the running y at the end.
    Band inquiry = band(BandKind::Master, QStringLiteral("Inquiry"), QStringLiteral("qryInquiry"), 0);
    // Each inquiry starts on a page of its own, and split lets a band with long notes run on to
    // the next.
    inquiry.newPage = true;
    inquiry.split = true;
    double y = 0;
    inquiry.objects << text(0, y, 30, 8, QStringLiteral("Inquiry"), true, 14)
                    << text(30, y, 100, 8, field(QStringLiteral("INQNO")), true, 14);
    ReportObject closed = text(150, y, 40, 8, QStringLiteral("Closed"), true, 12);
    closed.visibleIf = QStringLiteral("FINISHED");
    closed.align = Qt::AlignRight | Qt::AlignTop;
    // Copied from "Closed", so both stand in the same place. Their conditions are opposites, so
    // one of the two shows.
    ReportObject open = closed;
    open.text = QStringLiteral("Open");
    open.visibleIf = QStringLiteral("!FINISHED");
    inquiry.objects << closed << open;
    y = 11;
    const struct {
        const char *caption;
        const char *name;
    } left[] = {{"Owner", "NOPER"}, {"Category", "CATNAME"}, {"Product", "PRODDESC"}, {"Priority", "PRIDESC"}, {"Status", "STATUS"}},
      right[] = {{"Contact", "CONNAME"}, {"Company", "CONCOM"}, {"Phone", "CONPHONE"}, {"Fax", "CONFAX"},
                 {"E-Mail", "CONEMAIL"}, {"User 1", "CONUSRFLD1"}, {"User 2", "CONUSRFLD2"}};
    inquiry.objects << label(100, y, 90, "Contact Information");
    // The right column starts 6 lower to clear its heading. Five rows on the left end at 11 + 30 =
    // 41 and seven on the right at 17 + 42 = 59, so the notes begin at 61, below the longer
    // column. Adding a row to either list moves everything beneath it.
    double yl = y, yr = y + 6;
    for (const auto &r : left) {
        inquiry.objects << label(0, yl, 25, r.caption) << value(25, yl, 70, r.name);
        yl += 6;
    }
    for (const auto &r : right) {
        inquiry.objects << label(100, yr, 25, r.caption) << value(125, yr, 65, r.name);
        yr += 6;
    }
    y = qMax(yl, yr) + 2;
    inquiry.objects << label(0, y, 190, "Description") << memo(y + 6, "DESCR");
    y += 14;
    inquiry.objects << label(0, y, 190, "Original Problem Notes") << memo(y + 6, "ORIGPROB");
    y += 14;
    inquiry.objects << label(0, y, 190, "Resolution Notes") << memo(y + 6, "NOTES");
    y += 14;
    // The headings of the time log table are part of the inquiry band, so they print even when the
    // inquiry has no logs. Their left edges and widths are repeated in the TimeLog band below and
    // must be changed together.
    inquiry.objects << text(0, y, 190, 7, QStringLiteral("Time Logs"), true, 10) << label(0, y + 7, 22, "Date")
                    << label(22, y + 7, 20, "Time") << label(42, y + 7, 25, "Operator")
                    << label(67, y + 4, 36, "--- Minutes ---") << label(67, y + 7, 18, "Logged")
                    << label(85, y + 7, 18, "Billed") << label(103, y + 7, 67, "Time Log Action")
                    << label(170, y + 7, 20, "Billable");
    // The column headings end at y + 12, and one more is left as space. With y at 103 the band is
    // 116 high before its notes grow.
    inquiry.height = y + 13;
    d.bands << inquiry;

    Band log = band(BandKind::Detail, QStringLiteral("TimeLog"), QStringLiteral("qryTimeLogs"), 5);
    // SDATE is printed twice, once as a date and once as a time, from the same value.
    log.objects << value(0, 0, 22, "SDATE", DateFormat) << value(22, 0, 20, "SDATE", TimeFormat)
                << value(42, 0, 25, "OPERID") << value(67, 0, 18, "LOGMINS") << value(85, 0, 18, "BILLMINS")
                << value(103, 0, 67, "LOGACTION");
    // The flag is shown by two texts in one place with opposite conditions, instead of by printing
    // the value.
    ReportObject yes = text(170, 0, 20, 5, QStringLiteral("Yes"));
    yes.visibleIf = QStringLiteral("BILLABLE");
    ReportObject no = text(170, 0, 20, 5, QStringLiteral("---"));
    no.visibleIf = QStringLiteral("!BILLABLE");
    log.objects << yes << no;
    d.bands << log;

    // The links' caption stands between the time logs and the links: a
    // detail band over a dataset of one row for each inquiry.
    Band linksTitle = band(BandKind::Detail, QStringLiteral("LinksTitle"), QStringLiteral("qryLinksTitle"), 13);
    // The links' column headings match the left edges in the Link band that follows.
    linksTitle.objects << text(0, 2, 190, 6, QStringLiteral("Inquiry Links"), true, 10) << label(0, 8, 22, "Date")
                       << label(22, 8, 20, "Time") << label(42, 8, 25, "Operator")
                       << label(67, 8, 123, "Link Type / Description");
    d.bands << linksTitle;
    Band link = band(BandKind::Detail, QStringLiteral("Link"), QStringLiteral("qryLinks"), 5);
    // DESCRIPTION is the LINKTYPE column under the name given in qryLinks. It fills 67 to 107 and
    // the link's own text 107 to 190, both beneath the one heading at 67.
    link.objects << value(0, 0, 22, "LINKDATE", DateFormat) << value(22, 0, 20, "LINKDATE", TimeFormat)
                 << value(42, 0, 25, "LINKUSER") << value(67, 0, 40, "DESCRIPTION") << value(107, 0, 83, "LINKS_DESCRIPTION");
    d.bands << link;
    d.bands << pageFooter(QStringLiteral("Inquiry"));
    return d;
}

ReportDesign TdmReportsInternal::rmaListDesign(const QString &sql)
{
    ReportDesign d;
    d.name = QStringLiteral("rptRmaList");
    // An empty statement means the default one, which lists the whole RMA table. A caller's own
    // must return the field names used below.
    d.datasets << sqlDataset(QStringLiteral("qryRma"), sql.isEmpty() ? defaultRmaSql() : sql);
    Band title = band(BandKind::PageHeader, QStringLiteral("Header"), QString(), 16);
    title.objects << text(0, 0, 100, 8, QStringLiteral("RMA Listing"), true, 14);
    // The day of printing, spelled out with its weekday, unlike the short date in the footer.
    ReportObject today = text(100, 1, 90, 6, QStringLiteral("[Date]"));
    today.format = QStringLiteral("dddd mmmm d, yyyy");
    today.align = Qt::AlignRight | Qt::AlignTop;
    title.objects << today;
    d.bands << title;
    Band row = band(BandKind::Master, QStringLiteral("Rma"), QStringLiteral("qryRma"), 26);
    row.objects << label(0, 0, 18, "RMA #") << value(18, 0, 40, "RMANO") << label(60, 0, 15, "Owner")
                << value(75, 0, 30, "RMAUSER") << label(107, 0, 17, "Created") << value(124, 0, 30, "RMADATE", DateFormat);
    // Open RMAs get no text here; just the finished ones are marked.
    ReportObject complete = label(160, 0, 30, "Complete");
    complete.visibleIf = QStringLiteral("COMPLETE");
    row.objects << complete;
    row.objects << label(0, 6, 18, "Status") << value(18, 6, 40, "STATUS") << label(60, 6, 25, "Description")
                << value(85, 6, 105, "DESCR") << label(0, 12, 18, "Company") << value(18, 12, 70, "CUSTCOM")
                << label(90, 12, 20, "Customer") << value(110, 12, 80, "CUSTNAME") << label(0, 18, 18, "Category")
                << value(18, 18, 70, "CATEGORY") << label(90, 18, 20, "Product") << value(110, 18, 80, "PRODUCT");
    d.bands << row;
    Band summary = band(BandKind::Summary, QStringLiteral("Summary"), QString(), 8);
    // The bracketed count is worked out by the engine when the summary is printed, after the rows.
    summary.objects << text(0, 2, 190, 5, QStringLiteral("RMAs listed: [COUNT()]"), true);
    d.bands << summary;
    d.bands << pageFooter(QStringLiteral("RMA Listing"));
    return d;
}

ReportDesign TdmReportsInternal::singleRmaDesign()
{
    ReportDesign d;
    d.name = QStringLiteral("rptSingleRMA");
    // No SQL: the single record comes from prepareRma, which guarantees that each field named
    // below exists.
    d.datasets << userDataset(QStringLiteral("qryRma"));
    Band b = band(BandKind::Master, QStringLiteral("Rma"), QStringLiteral("qryRma"), 0);
    b.newPage = true;
    b.split = true;
    b.objects << text(0, 0, 25, 8, QStringLiteral("RMA"), true, 14) << text(25, 0, 100, 8, field(QStringLiteral("RMANO")), true, 14);
    ReportObject closed = text(150, 0, 40, 8, QStringLiteral("Closed"), true, 12);
    closed.visibleIf = QStringLiteral("COMPLETE");
    closed.align = Qt::AlignRight | Qt::AlignTop;
    ReportObject open = closed;
    open.text = QStringLiteral("Open");
    open.visibleIf = QStringLiteral("!COMPLETE");
    b.objects << closed << open;
    const struct {
        const char *caption;
        const char *name;
        bool date;
    } rows[] = {{"Type", "RMATYPE", false},     {"Status", "STATUS", false},      {"Inquiry #", "INQNO", false},
                {"Created", "RMADATE", false},  {"Owner", "RMAUSER", false},      {"Authorized", "AUTHORIZED", false},
                {"Description", "DESCR", false}, {"Name", "CUSTNAME", false},     {"Company", "CUSTCOM", false},
                {"Category", "CATEGORY", false}, {"Product", "PRODUCT", false},   {"Serial #", "SERIALNO", false}};
    double y = 11;
    // Twelve rows of 6 bring y from 11 to 83. The two notes take it to 99 and 113, the shipping
    // heading to 120, its four rows to 144 and the user fields to 168, which becomes the height.
    for (const auto &r : rows) {
        b.objects << label(0, y, 30, r.caption) << value(30, y, 160, r.name);
        y += 6;
    }
    b.objects << label(0, y + 2, 190, "RMA Notes") << memo(y + 8, "NOTEPAD");
    y += 16;
    b.objects << label(0, y, 190, "Shipping Notes") << memo(y + 6, "SHIPNOTE");
    y += 14;
    b.objects << text(0, y, 190, 7, QStringLiteral("Shipping"), true, 10);
    y += 7;
    const struct {
        const char *caption;
        const char *name;
    } ship[] = {{"Date Received", "RMADATE2"}, {"Received By", "RECBY"}, {"Date Shipped", "SHIPDATE"}, {"Authorized By", "SHIPBY"}};
    for (const auto &r : ship) {
        b.objects << label(0, y, 30, r.caption) << value(30, y, 160, r.name);
        y += 6;
    }
    // The captions of the user fields are data too: for i = 2 the label is the value of
    // UserPrompt2 beside USERFLD02. The fixed 0 in the name suits single digits.
    for (int i = 1; i <= 4; ++i) {
        ReportObject caption = text(0, y, 30, 5, field(QStringLiteral("UserPrompt%1").arg(i)), true);
        ReportObject v = text(30, y, 160, 5, field(QStringLiteral("USERFLD0%1").arg(i)));
        b.objects << caption << v;
        y += 6;
    }
    b.height = y;
    d.bands << b;
    d.bands << pageFooter(QStringLiteral("RMA"));
    return d;
}

ReportDesign TdmReportsInternal::singleBugDesign()
{
    ReportDesign d;
    d.name = QStringLiteral("rptSingleBug");
    // The inquiries hang on the issue as their master. Both sets are rows in memory handed over by
    // prepareKnownIssue.
    d.datasets << userDataset(QStringLiteral("dsSingleBug")) << userDataset(QStringLiteral("dsBugInquiries"), QStringLiteral("dsSingleBug"));
    Band b = band(BandKind::Master, QStringLiteral("Bug"), QStringLiteral("dsSingleBug"), 0);
    b.newPage = true;
    b.objects << text(0, 0, 30, 8, QStringLiteral("Issue #"), true, 14) << text(30, 0, 120, 8, field(QStringLiteral("BUGNAME")), true, 14);
    // A pattern for the coloured boxes, copied once per flag; all of them stand in the same
    // corner.
    ReportObject flag;
    flag.kind = report::ObjectKind::Box;
    flag.left = 180;
    flag.width = 10;
    flag.height = 7;
    // The order carries meaning: the colour at index i belongs to USERFLAG i + 1. Inserting a
    // colour would shift the ones after it, and the loop's 7 has to match the number of entries.
    const char *flagColours[] = {"#d00000", "#e0c000", "#00a000", "#0040d0", "#8000a0", "#808080", "#ffffff"};
    for (int i = 0; i < 7; ++i) {
        ReportObject f = flag;
        f.name = QStringLiteral("Flag%1").arg(i + 1);
        f.fill = QColor(QString::fromLatin1(flagColours[i]));
        f.frame = true;
        // One box at most is visible, since the conditions exclude each other. A USERFLAG of 0,
        // which a missing value also becomes, shows none.
        f.visibleIf = QStringLiteral("USERFLAG = %1").arg(i + 1);
        b.objects << f;
    }
    const struct {
        const char *caption;
        const char *name;
    } rows[] = {{"Category", "CATNAME"},  {"Product", "PRODNAME"},  {"Description", "DESCR"}, {"Status", "STATUS"},
                {"Priority", "PRIORITY"}, {"Owner", "OWNER"},      {"Estimated Completion Date:", "ESTCOMP"},
                {"Issue Type", "ISSUETYPE"}, {"Created By", "LOGBY"}, {"Created On", "LOGDATE"}};
    double y = 11;
    // Ten rows take y from 11 to 71. The two headings stand at 72, the paired lines at 78 and 84
    // and the effort at 90, so the band is 97 high.
    for (const auto &r : rows) {
        b.objects << label(0, y, 55, r.caption) << value(55, y, 135, r.name);
        y += 6;
    }
    b.objects << text(0, y + 1, 95, 6, QStringLiteral("Completion Details"), true, 10)
              << text(100, y + 1, 90, 6, QStringLiteral("Version Details"), true, 10);
    y += 7;
    b.objects << label(0, y, 55, "Actual Completion Date:") << value(55, y, 40, "FIXEDDATE") << label(100, y, 30, "Reported In:")
              << value(130, y, 60, "LOGVERSION");
    y += 6;
    b.objects << label(0, y, 55, "Completed By:") << value(55, y, 40, "FIXEDBY") << label(100, y, 30, "Fixed In:")
              << value(130, y, 60, "FIXEDVERSION");
    y += 6;
    b.objects << label(0, y, 55, "Estimated Effort (days):") << value(55, y, 40, "EFFORT");
    b.height = y + 7;
    d.bands << b;
    // The note bands: only for a text that is not empty, at least 150 units (15 mm) high.
    const struct {
        const char *band;
        const char *caption;
        const char *name;
    } notes[] = {{"IssueNotes", "Issue Notes", "ISSUENOTE"},
                 {"TechNotes", "Technical Notes", "TECHNOTES"},
                 {"ResolutionNotes", "Resolution Notes", "RESOLUTION"},
                 {"ReleaseNotes", "Release Notes", "RELEASENOTES"}};
    // Each note is a child band of "Bug", found by that name, and follows it in the order of this
    // list. For the first the condition reads ISSUENOTE <> ''; prepareKnownIssue trims the texts,
    // so a note of blanks counts as empty and its band is left out.
    for (const auto &n : notes) {
        Band nb = band(BandKind::Child, QString::fromLatin1(n.band), QString(), 15);
        nb.parent = QStringLiteral("Bug");
        nb.visibleIf = QStringLiteral("%1 <> ''").arg(QString::fromLatin1(n.name));
        nb.split = true;
        nb.objects << label(0, 1, 190, n.caption) << memo(7, n.name);
        d.bands << nb;
    }
    Band linked = band(BandKind::Child, QStringLiteral("Linked"), QString(), 14);
    linked.parent = QStringLiteral("Bug");
    // Keeps the headings from standing over an empty list. The count is put into the record by
    // prepareKnownIssue from the same list that feeds the rows.
    linked.visibleIf = QStringLiteral("INQUIRYCOUNT > 0");
    linked.objects << text(0, 2, 190, 6, QStringLiteral("Linked Inquiries"), true, 10) << label(0, 8, 25, "Inquiry #")
                   << label(25, 8, 45, "Company") << label(70, 8, 40, "Contact Name") << label(110, 8, 55, "Inquiry Description")
                   << label(165, 8, 25, "Status");
    d.bands << linked;
    Band inq = band(BandKind::Detail, QStringLiteral("BugInquiry"), QStringLiteral("dsBugInquiries"), 5);
    // COMCOM is the name prepareKnownIssue gives to the inquiry's CONCOM.
    inq.objects << value(0, 0, 25, "INQNO") << value(25, 0, 45, "COMCOM") << value(70, 0, 40, "CONNAME")
                << value(110, 0, 55, "DESCR") << value(165, 0, 25, "STATUS");
    d.bands << inq;
    d.bands << pageFooter(QStringLiteral("Known Issue"));
    return d;
}

ReportDesign TdmReportsInternal::hotTipsDesign(bool showMemo, bool showKeywords, bool showAttachments, bool newPage)
{
    ReportDesign d;
    d.name = QStringLiteral("rptHotTips");
    // The switches become Boolean variables so that conditions such as ShowMemo can name them. The
    // page break is also set directly on the group, and attachments are decided for each row
    // through fields that prepareHotTips adds.
    for (const auto &[name, v] : {std::pair{"ShowMemo", showMemo}, std::pair{"ShowKeywords", showKeywords},
                                  std::pair{"ShowAttachments", showAttachments}, std::pair{"NewPage", newPage}}) {
        report::Variable var;
        var.name = QString::fromLatin1(name);
        var.type = report::VariableType::Boolean;
        var.value = v;
        d.variables << var;
    }
    d.datasets << userDataset(QStringLiteral("qryHotTips"));
    Band group = band(BandKind::GroupHeader, QStringLiteral("Tip"), QString(), 9);
    // A new value of TIPID starts a new group, so the heading prints once per tip, on a new page
    // when asked.
    group.condition = QStringLiteral("TIPID");
    group.newPage = newPage;
    group.objects << text(0, 1, 25, 7, QStringLiteral("Hot Tip"), true, 12) << text(25, 1, 120, 7, field(QStringLiteral("TIPID")), true, 12)
                  << text(150, 1, 40, 7, field(QStringLiteral("TIPSTATUS")));
    // Aligns the status text, which has to remain the last object added to the group.
    group.objects.last().align = Qt::AlignRight | Qt::AlignTop;
    d.bands << group;
    Band tip = band(BandKind::Master, QStringLiteral("TipData"), QStringLiteral("qryHotTips"), 20);
    tip.objects << label(0, 0, 25, "Date") << value(25, 0, 60, "TIPLDATE", DateFormat) << label(90, 0, 25, "Manager")
                << value(115, 0, 75, "TIPMGR") << label(0, 6, 25, "Description") << value(25, 6, 165, "TIPDESC");
    // Label and text share one condition, so the keyword line disappears as a whole. The text may
    // grow when a tip has many keywords.
    ReportObject keyLabel = label(0, 12, 25, "Keywords");
    keyLabel.visibleIf = QStringLiteral("ShowKeywords");
    ReportObject keys = text(25, 12, 165, 5, field(QStringLiteral("KEYWORDLIST")));
    keys.visibleIf = QStringLiteral("ShowKeywords");
    keys.stretch = true;
    tip.objects << keyLabel << keys;
    d.bands << tip;
    Band memoBand = band(BandKind::Child, QStringLiteral("TipText"), QString(), 14);
    memoBand.parent = QStringLiteral("TipData");
    memoBand.visibleIf = QStringLiteral("ShowMemo");
    memoBand.split = true;
    // The rich text object takes the bare field name, where the plain texts take a placeholder.
    memoBand.objects << label(0, 1, 190, "Hot Tip Text") << report::richTextObject(0, 7, 190, 6, QStringLiteral("TIPMEMO"));
    d.bands << memoBand;
    Band attach = band(BandKind::Child, QStringLiteral("TipAttachments"), QString(), 14);
    attach.parent = QStringLiteral("TipText");
    attach.visibleIf = QStringLiteral("PRINTATTACH");
    attach.objects << label(0, 1, 190, "Attachments") << memo(7, "TIPATTACH");
    d.bands << attach;
    // The attachments follow the tip also when its text band is left out.
    Band attachAlone = attach;
    // A second copy hangs on the tip itself, since the first depends on TipText. With the text
    // shown, a tip with attachments has PRINTATTACH true and this flag false, so the first copy
    // prints. With the text hidden, TipText and its child drop out and this one prints.
    attachAlone.name = QStringLiteral("TipAttachmentsAlone");
    attachAlone.parent = QStringLiteral("TipData");
    attachAlone.visibleIf = QStringLiteral("PRINTATTACHALONE");
    d.bands << attachAlone;
    d.bands << pageFooter(QStringLiteral("Hot Tips"));
    return d;
}

// The bare text of a tip for use as a document of its own, without heading or page footer.
ReportDesign TdmReportsInternal::hotTipsAttachDesign()
{
    ReportDesign d;
    d.name = QStringLiteral("rptHotTipsAttach");
    d.datasets << userDataset(QStringLiteral("qryHotTips"));
    Band b = band(BandKind::Master, QStringLiteral("TipText"), QStringLiteral("qryHotTips"), 6);
    b.split = true;
    b.objects << report::richTextObject(0, 0, 190, 6, QStringLiteral("TIPMEMO"));
    d.bands << b;
    return d;
}

// Turns a stored code into its text, counting from 0: "2" or " 2 " gives "Enhancement". A value
// outside 0 to 5 or one that is no number is returned as it came, so an unknown code stays
// readable on the page. The bound 6 must match the length of the list.
QString TdmReportsInternal::issueTypeText(const QVariant &code)
{
    bool ok = false;
    const int n = code.toString().trimmed().toInt(&ok);
    static const char *texts[] = {"Bug / Defect", "Wish", "Enhancement", "Documentation", "Information", "Other / Unknown"};
    if (ok && n >= 0 && n < 6)
        return QString::fromLatin1(texts[n]);
    return code.toString();
}

// The common last step of the reports. Connection, formats, time and title are set the same way
// for each, and setup runs just before the pages are made, so that rows in memory are attached to
// the datasets the design names. A report that needs nothing but SQL passes no setup.
Result<report::PageModel> TdmReportsInternal::prepare(ReportDesign design, const QString &title,
                                                      const std::function<void(report::ReportEngine &)> &setup)
{
    report::ReportEngine engine;
    engine.setDesign(std::move(design));
    engine.setConnection(m_connection);
    engine.setFormatSettings(m_fs);
    engine.setNow(m_now);
    engine.setTitle(title);
    if (setup)
        setup(engine);
    return engine.prepare();
}

namespace {

// Runs a report's SELECT (parameters bound) into rows in memory; the caller
// holds the connection's read-only scope.
Result<std::shared_ptr<QList<RecordValues>>> readRows(db::Connection &connection, const QString &sql, const db::Params &params)
{
    // The result set is copied row by row, so the data outlives both it and the scope it was read
    // in. Field names keep the spelling the database reports, which is why valueOf ignores case.
    auto rs = connection.queryReadOnly(sql, params);
    if (!rs)
        return rs.failure();
    auto rows = std::make_shared<QList<RecordValues>>();
    auto &r = **rs;
    for (; !r.eof(); r.next()) {
        RecordValues row;
        for (int i = 0; i < r.fieldCount(); ++i)
            row.insert(r.fieldName(i), r.value(i));
        rows->append(std::move(row));
    }
    return rows;
}

} // namespace

Result<report::PageModel> TdmReportsInternal::prepareInquiries(const QString &sql, const db::Params &params)
{
    ReportDesign design = singleInquiryDesign(sql);
    // The engine runs the SQL later, so its parameters travel as variables of the design. The name
    // loses a leading colon: ":FROM" becomes "FROM". Date-times and whole numbers keep a type of
    // their own, and other values are declared as strings.
    for (const auto &[name, v] : params) {
        report::Variable var;
        var.name = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
        var.value = v;
        var.type = v.typeId() == QMetaType::QDateTime ? report::VariableType::DateTime
                   : v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ? report::VariableType::Number
                                                                                          : report::VariableType::String;
        design.variables << var;
    }
    // One row without fields is enough: it makes the links' caption print once for an inquiry. An
    // empty list would print no caption.
    auto title = std::make_shared<QList<RecordValues>>(QList<RecordValues>{RecordValues()});
    return prepare(std::move(design), QStringLiteral("Inquiry"), [title](report::ReportEngine &e) {
        e.setUserDataset(QStringLiteral("qryLinksTitle"), rowsDataset(title));
    });
}

Result<report::PageModel> TdmReportsInternal::prepareRmaList(const QString &sql, const db::Params &params)
{
    ReportDesign design = rmaListDesign(sql);
    // As for the inquiries, parameters become variables without their colon, but here just
    // date-times get a separate type.
    for (const auto &[name, v] : params) {
        report::Variable var;
        var.name = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
        var.value = v;
        var.type = v.typeId() == QMetaType::QDateTime ? report::VariableType::DateTime : report::VariableType::String;
        design.variables << var;
    }
    return prepare(std::move(design), QStringLiteral("RMA Listing"));
}

Result<report::PageModel> TdmReportsInternal::prepareRma(const QList<std::pair<QString, QString>> &values)
{
    RecordValues record;
    // Every field of the layout reads as empty unless the caller's list has it.
    static const char *fields[] = {"Inquiry_Id", "RmaNo",    "RmaId",       "RmaUser",     "RmaDate",     "Authorized", "CustName",
                                   "CustCom",    "Category", "Product",     "SerialNo",    "Descr",       "Notepad",    "ShipNote",
                                   "RmaType",    "RmaDate2", "RecBy",       "ShipDate",    "ShipBy",      "Status",     "UserFld01",
                                   "UserFld02",  "UserFld03", "UserFld04",  "Str_Custom1", "Str_Custom2", "InqNo",      "UserPrompt1",
                                   "UserPrompt2", "UserPrompt3", "UserPrompt4"};
    // The defaults go in first and under upper-case names, so a value from the caller replaces its
    // default instead of standing beside it: "RmaNo" and "RMANO" meet in one entry.
    for (const char *f : fields)
        record.insert(QString::fromLatin1(f).toUpper(), QString());
    for (const auto &[name, v] : values)
        record.insert(name.toUpper(), v);
    // Complete arrives as a flag text ("-1", "1", "True").
    const QString complete = valueOf(record, QStringLiteral("Complete")).toString();
    // Replaces the caller's text by a real Boolean, on which the layout's COMPLETE and !COMPLETE
    // depend. "True" gives true; "0", an empty text or no entry at all gives false and so prints
    // "Open".
    record.insert(QStringLiteral("COMPLETE"), complete == QLatin1String("-1") || complete == QLatin1String("1") ||
                                                  complete.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
    auto rows = std::make_shared<QList<RecordValues>>(QList<RecordValues>{record});
    return prepare(singleRmaDesign(), QStringLiteral("RMA ") + valueOf(record, QStringLiteral("RmaNo")).toString(),
                   [rows](report::ReportEngine &e) { e.setUserDataset(QStringLiteral("qryRma"), rowsDataset(rows)); });
}

// Rebuilds the issue and its inquiries under exactly the names the layout reads, so a field absent
// from the caller's record prints as empty.
Result<report::PageModel> TdmReportsInternal::prepareKnownIssue(const RecordValues &issue, const QList<RecordValues> &linkedInquiries)
{
    RecordValues bug;
    static const char *fields[] = {"BUGNAME", "BUGS_ID", "CATNAME", "DESCR", "ESTCOMP", "FIXEDBY", "FIXEDDATE", "FIXEDVERSION",
                                   "IMPORTANCE", "LOGBY", "LOGDATE", "LOGVERSION", "OWNER", "PRICODE", "PRIORITY", "PROD_ID",
                                   "PRODNAME", "STATUS", "TEMPID"};
    // Dates as the operator writes them (the time only when there is one).
    auto asText = [this](const QVariant &v) -> QString {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? m_fs.formatDateTime(QStringLiteral("ddddd"), v.toDate().startOfDay()) : QString();
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime t = v.toDateTime();
            if (!t.isValid())
                return {};
            return m_fs.formatDateTime(t.time() == QTime(0, 0) ? QStringLiteral("ddddd") : QStringLiteral("c"), t);
        }
        return v.toString();
    };
    for (const char *f : fields)
        bug.insert(QString::fromLatin1(f), asText(valueOf(issue, QString::fromLatin1(f))));
    // Trimmed because the note bands test for an empty text.
    for (const char *f : {"ISSUENOTE", "RELEASENOTES", "RESOLUTION", "TECHNOTES"})
        bug.insert(QString::fromLatin1(f), valueOf(issue, QString::fromLatin1(f)).toString().trimmed());
    // Effort and flag stay numbers. The flag is compared with 1 to 7 in the layout's conditions,
    // and a missing one becomes 0.
    bug.insert(QStringLiteral("EFFORT"), valueOf(issue, QStringLiteral("EFFORT")).toDouble());
    bug.insert(QStringLiteral("USERFLAG"), valueOf(issue, QStringLiteral("USERFLAG")).toInt());
    bug.insert(QStringLiteral("ISSUETYPE"), issueTypeText(valueOf(issue, QStringLiteral("ISSUETYPE"))));
    bug.insert(QStringLiteral("INQUIRYCOUNT"), int(linkedInquiries.size()));
    auto bugRows = std::make_shared<QList<RecordValues>>(QList<RecordValues>{bug});
    auto inquiries = std::make_shared<QList<RecordValues>>();
    for (const RecordValues &inq : linkedInquiries) {
        RecordValues row;
        row.insert(QStringLiteral("INQUIRY_ID"), valueOf(inq, QStringLiteral("INQUIRY_ID")).toInt());
        for (const char *f : {"INQNO", "CONNAME", "DESCR", "STATUS"})
            row.insert(QString::fromLatin1(f), valueOf(inq, QString::fromLatin1(f)).toString());
        // The company changes its name here from CONCOM to COMCOM, the name the layout's band
        // prints.
        row.insert(QStringLiteral("COMCOM"), valueOf(inq, QStringLiteral("CONCOM")).toString());
        inquiries->append(row);
    }
    // The lambda holds both lists by shared pointer while prepare runs the engine.
    return prepare(singleBugDesign(), QStringLiteral("Known Issue ") + bug.value(QStringLiteral("BUGNAME")).toString(),
                   [bugRows, inquiries](report::ReportEngine &e) {
                       e.setUserDataset(QStringLiteral("dsSingleBug"), rowsDataset(bugRows));
                       e.setUserDataset(QStringLiteral("dsBugInquiries"), rowsDataset(inquiries));
                   });
}

Result<report::PageModel> TdmReportsInternal::prepareHotTips(const QString &sql, const db::Params &params, bool showMemo,
                                                             bool showKeywords, bool showAttachments, bool newPage)
{
    // Checked first, because the scope below takes the connection by reference.
    if (!m_connection)
        return makeError(ErrorKind::NotConfigured, QStringLiteral("No database is open for the Hot Tips report."));
    // The caller's statement only reads: it runs in a scope that is rolled back.
    db::ReadOnlyScope readOnly(*m_connection);
    // Has to succeed before any of the queries, since the keyword reads share this scope with the
    // caller's statement.
    if (auto begun = readOnly.begin(120000); !begun)
        return begun.failure();
    auto rows = readRows(*m_connection, sql.isEmpty() ? defaultHotTipsSql() : sql, params);
    if (!rows)
        return rows.failure();
    // The keyword line of each tip: its keywords joined by ", ".
    for (RecordValues &row : **rows) {
        // One query for each tip, by its HOTTIPS_ID, so a caller's own SELECT must return that
        // column. The order of the keys is kept: "printer" and "driver" give "printer, driver",
        // and a tip without keywords gets an empty line.
        auto keys = m_connection->queryReadOnly(QStringLiteral("SELECT KEYWORD FROM HTKEYS WHERE HOTTIPS_ID = :id ORDER BY HTKEYS_ID"),
                                                {{QStringLiteral("id"), valueOf(row, QStringLiteral("HOTTIPS_ID"))}});
        if (!keys)
            return keys.failure();
        QStringList words;
        for (auto &k = **keys; !k.eof(); k.next())
            words << k.value(0).toString();
        row.insert(QStringLiteral("KEYWORDLIST"), words.join(QStringLiteral(", ")));
        // Blanks alone do not count as attachments. The two flags choose which of the layout's two
        // attachment bands prints: with the memo shown the second flag is false, and with
        // attachments switched off both are.
        const bool attachments = showAttachments && !valueOf(row, QStringLiteral("TIPATTACH")).toString().trimmed().isEmpty();
        row.insert(QStringLiteral("PRINTATTACH"), attachments);
        row.insert(QStringLiteral("PRINTATTACHALONE"), attachments && !showMemo);
    }
    (void)readOnly.end();
    // Copies the pointer and not the rows. All data is in memory by now, so the layout needs no
    // query of its own after the scope has ended.
    auto data = *rows;
    return prepare(hotTipsDesign(showMemo, showKeywords, showAttachments, newPage), QStringLiteral("Hot Tips"),
                   [data](report::ReportEngine &e) { e.setUserDataset(QStringLiteral("qryHotTips"), rowsDataset(data)); });
}

Result<report::PageModel> TdmReportsInternal::prepareHotTipText(int hotTipId)
{
    if (!m_connection)
        return makeError(ErrorKind::NotConfigured, QStringLiteral("No database is open for the Hot Tip."));
    db::ReadOnlyScope readOnly(*m_connection);
    if (auto begun = readOnly.begin(120000); !begun)
        return begun.failure();
    auto rows = readRows(*m_connection, QStringLiteral("SELECT * FROM HOTTIPS WHERE HOTTIPS_ID = :id"),
                         {{QStringLiteral("id"), hotTipId}});
    (void)readOnly.end();
    // Looked at after the scope is closed, so that a failed read ends it as well.
    if (!rows)
        return rows.failure();
    // An unknown id is reported as an error here, so callers do not get an empty document.
    if ((*rows)->isEmpty())
        return makeError(ErrorKind::NotFound, QStringLiteral("Item does not support IHOTTIPS"));
    auto data = *rows;
    // The tip's own TIPID serves as the document's title.
    return prepare(hotTipsAttachDesign(), valueOf(data->first(), QStringLiteral("TIPID")).toString(),
                   [data](report::ReportEngine &e) { e.setUserDataset(QStringLiteral("qryHotTips"), rowsDataset(data)); });
}

// Passes on a failure to prepare before it looks for an output, so the first cause is the one
// reported. The pages are then moved to the output, along with the title and whether to preview
// them.
Result<void> TdmReportsInternal::deliver(Result<report::PageModel> pages, const QString &title, bool preview)
{
    if (!pages)
        return pages.failure();
    if (!m_output)
        return makeError(ErrorKind::NotConfigured, QStringLiteral("No printer or preview is set up for \"%1\".").arg(title));
    report::PdfInfo info;
    info.title = title;
    return m_output(std::move(*pages), info, preview);
}

Result<void> TdmReportsInternal::PrintInquiries(const QString &sql, bool preview, const db::Params &params)
{
    return deliver(prepareInquiries(sql, params), QStringLiteral("Inquiry"), preview);
}

Result<void> TdmReportsInternal::PrintRmaList(const QString &sql, bool preview, const db::Params &params)
{
    return deliver(prepareRmaList(sql, params), QStringLiteral("RMA Listing"), preview);
}

Result<void> TdmReportsInternal::PrintRma(const QList<std::pair<QString, QString>> &values)
{
    // A single RMA goes out without a preview. The output gets the plain title, while the pages
    // carry the one with the RMA's number.
    return deliver(prepareRma(values), QStringLiteral("RMA"), false);
}

Result<void> TdmReportsInternal::PrintKnownIssue(const RecordValues &issue, const QList<RecordValues> &linkedInquiries)
{
    return deliver(prepareKnownIssue(issue, linkedInquiries), QStringLiteral("Known Issue"), false);
}

Result<void> TdmReportsInternal::PrintHotTips(const QString &sql, bool preview, bool showMemo, bool showKeywords,
                                              bool showAttachments, bool newPage, const db::Params &params)
{
    return deliver(prepareHotTips(sql, params, showMemo, showKeywords, showAttachments, newPage), QStringLiteral("Hot Tips"),
                   preview);
}

Result<void> TdmReportsInternal::ExportHotTipPdf(int hotTipId, const QString &fileName)
{
    // Comes first because it also checks that a database is open; the scope below uses the
    // connection without asking again. Its own scope has ended by the time it returns.
    auto pages = prepareHotTipText(hotTipId);
    if (!pages)
        return pages.failure();
    db::ReadOnlyScope readOnly(*m_connection);
    if (auto begun = readOnly.begin(120000); !begun)
        return begun.failure();
    auto tip = readRows(*m_connection, QStringLiteral("SELECT TIPID, TIPDESC FROM HOTTIPS WHERE HOTTIPS_ID = :id"),
                        {{QStringLiteral("id"), hotTipId}});
    (void)readOnly.end();
    report::PdfInfo info;
    // Title and subject are extras: if this read fails or finds no row, the PDF is still written
    // without them, as the pages are complete already.
    if (tip && !(*tip)->isEmpty()) {
        info.title = valueOf((*tip)->first(), QStringLiteral("TIPID")).toString();
        info.subject = valueOf((*tip)->first(), QStringLiteral("TIPDESC")).toString();
    }
    return report::exportPdf(*pages, fileName, info);
}

} // namespace kv::client::reports
