/*
 * Searches a text through database columns in small steps, lists the hits as a Qt list model, and
 * builds a title and text for a chosen hit. start empties the list and queues table and column
 * pairs; step alternates between running the next queued query and turning a batch of its rows
 * into hits through addResult. Hits are stored in the order found, while m_order holds their
 * positions in list order, and the model methods read through it. Running out of sources, stop and
 * an exception all end in finish, which emits searchFinished; a new start drops a running search
 * without that signal.
 */
#include "searchmodel.h"

#include <maindata/globaldata.h>

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>

#include <algorithm>

namespace kv::inquiry {

namespace {

// A CR LF pair gives one break, because the CR writes the tag and the LF writes nothing. Quotes
// pass unchanged, so the result belongs between tags and not inside an attribute value.
void appendEscaped(QString &out, QStringView text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\r': out += QLatin1String("<br>"); break;
        case '\n': break;
        case '&': out += QLatin1String("&AMP;"); break;
        case '<': out += QLatin1String("&LT;"); break;
        case '>': out += QLatin1String("&GT;"); break;
        default: out += c;
        }
    }
}

QString text(const db::RecordSet &r, const char *column) { return r.value(QLatin1String(column)).toString(); }

// Both strings leave their tags open. Code that starts a page with them has to close the table,
// body and html itself, as the ends of the branches in preview do.
const QString kBody = QStringLiteral("<html><body style=\"font-family: &quot;MS Sans Serif&quot;; font-size: 8pt\">");
const QString kTable = QStringLiteral("<table border=0 colspacing=0 cellpadding=0 style=\"font-size:8pt;\">");

} // namespace

QString HtmlEscapeHighlight(const QString &text, const QString &searchText)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype from = 0;
    // An empty search text would match at every position without moving from forward, and the loop
    // would not end. It therefore skips the loop, and the whole text is escaped unmarked.
    if (!searchText.isEmpty()) {
        for (qsizetype at = text.indexOf(searchText, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(searchText, from, Qt::CaseInsensitive)) {
            appendEscaped(out, QStringView(text).mid(from, at - from));
            out += QLatin1String("<font color=\"red\">");
            // Upper-casing is applied to the matched copy before escaping, and from advances by
            // the length in the source. A letter that grows in upper case, such as ß to SS, thus
            // does not shift the scan. Matches do not overlap: "aa" in "aaa" is marked once, at 0,
            // and the last "a" goes out plain.
            appendEscaped(out, text.mid(at, searchText.size()).toUpper());
            out += QLatin1String("</font>");
            from = at + searchText.size();
        }
    }
    appendEscaped(out, QStringView(text).mid(from));
    return out;
}

// The escape sign itself is escaped too, or a typed "!" would be taken as the start of an escape:
// "5%_!" becomes "5!%!_!!". The result fits only a LIKE that names "!" as its ESCAPE character.
QString EscapeLikeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_')
            out += u'!';
        out += c;
    }
    return out;
}

QString FoundKeyOfCaption(const QString &caption)
{
    const qsizetype open = caption.indexOf(u'(');
    if (open < 0)
        return QString();
    // The last ")" is taken, so a key may hold brackets of its own: "Hot Tip (A(1))" has its
    // brackets at 8 and 13 and gives the four characters "A(1)". Without a ")" after the "(", the
    // rest of the caption is the key.
    const qsizetype close = caption.lastIndexOf(u')');
    return close > open ? caption.mid(open + 1, close - open - 1) : caption.mid(open + 1);
}

// Open and finished inquiries both answer 0, since both captions hold the word. 2 and 3 equal the
// SearchKind values of a hot tip and a known issue. The tests run in order and the first that
// succeeds decides.
int FoundKindOfCaption(const QString &caption)
{
    const QString upper = caption.toUpper();
    if (upper.contains(QLatin1String("INQUIRY")))
        return 0;
    if (upper.contains(QLatin1String("KNOWN ISSUE")))
        return 3;
    if (upper.contains(QLatin1String("HOT TIP")))
        return 2;
    return -1;
}

SearchModel::SearchModel(DialogServices services, QObject *parent)
    : SearchModel(services.mainData->Connection(), services.formatSettings, parent)
{
}

SearchModel::SearchModel(std::shared_ptr<db::Connection> connection, FormatSettings formats, QObject *parent)
    : QAbstractListModel(parent), m_connection(std::move(connection)), m_formats(std::move(formats))
{
}

SearchModel::~SearchModel() = default;

int SearchModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_order.size()); }

QVariant SearchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_order.size())
        return QVariant();
    const ResultEntry &e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole: return e.caption;
    case SearchRoles::Kind: return int(e.kind);
    case SearchRoles::Key: return e.key;
    case SearchRoles::Date: return e.date;
    default: return QVariant();
    }
}

QHash<int, QByteArray> SearchModel::roleNames() const
{
    // The base names stay in the map, so a view can still ask for the display role by its usual
    // name.
    auto names = QAbstractListModel::roleNames();
    names.insert(SearchRoles::Kind, "kind");
    names.insert(SearchRoles::Key, "key");
    names.insert(SearchRoles::Date, "date");
    return names;
}

bool SearchModel::postgres() const { return m_connection->provider() == db::Provider::PostgreSQL; }

bool SearchModel::start(const QString &searchText) { return start(searchText, What()); }

bool SearchModel::start(const QString &searchText, What what)
{
    // Views are told of the reset before the lists are emptied, so none of them asks for a row
    // that has gone. The cursor and the queue of an unfinished search are dropped below.
    beginResetModel();
    m_store.clear();
    m_order.clear();
    m_captions.clear();
    endResetModel();
    m_sources.clear();
    m_rows.reset();
    m_next = 0;
    m_text = searchText;
    m_searching = false;
    // The old hits are already gone here, so an empty text leaves an empty list and no running
    // search.
    if (searchText.isEmpty())
        return false;
    // The queue order sets which column claims a hit first and puts the dated inquiries ahead of
    // the undated kinds. With all three kinds on, ten queries are queued.
    if (what.inquiries)
        for (const char *c : {"ORIGPROB", "NOTES", "DESCR"})
            m_sources.append({QStringLiteral("INQUIRY"), QLatin1String(c)});
    if (what.knownIssues)
        for (const char *c : {"ISSUENOTE", "TECHNOTES", "RESOLUTION", "DESCR"})
            m_sources.append({QStringLiteral("BUGS"), QLatin1String(c)});
    if (what.hotTips)
        for (const char *c : {"TIPID", "TIPDESC", "TIPMEMO"})
            m_sources.append({QStringLiteral("HOTTIPS"), QLatin1String(c)});
    // This holds even when no kind was chosen: the first step then finds the queue empty, finishes
    // and emits the signal.
    m_searching = true;
    return true;
}

bool SearchModel::step()
{
    if (!m_searching)
        return false;
    try {
        // No open cursor means that the next query is due. A query takes a step of its own, even
        // one without rows, whose cursor is dropped in the following step. With 450 rows and the
        // default batch of 200, a source takes one query step and three row steps.
        if (!m_rows) {
            if (m_next >= m_sources.size()) {
                finish();
                return false;
            }
            const Source &s = m_sources.at(m_next++);
            // The column names come from the list above only; the text is bound.
            // PostgreSQL's LIKE tells case apart, SQLite's does not: ILIKE there.
            const QString like = postgres() ? QStringLiteral(" ILIKE :text ESCAPE '!'") : QStringLiteral(" LIKE :text ESCAPE '!'");
            // The values are read by position further down, so the SELECT lists and those indexes
            // have to change together. In the hot tip query a null TIPSTATUS is left out as well,
            // because comparing null with <> is not true in SQL.
            QString sql;
            if (s.table == QLatin1String("INQUIRY"))
                sql = QStringLiteral("SELECT INQUIRY_ID, INQNO, FINISHED, LDATE FROM INQUIRY WHERE ") + s.column + like
                      + QStringLiteral(" ORDER BY LDATE DESC, INQUIRY_ID DESC");
            else if (s.table == QLatin1String("BUGS"))
                sql = QStringLiteral("SELECT BUGS_ID, BUGNAME FROM BUGS WHERE ") + s.column + like + QStringLiteral(" ORDER BY BUGS_ID");
            else
                sql = QStringLiteral("SELECT HOTTIPS_ID, TIPID FROM HOTTIPS WHERE ") + s.column + like
                      + QStringLiteral(" AND TIPSTATUS <> 'Pending' ORDER BY HOTTIPS_ID");
            auto rows = m_connection->query(
                sql, {{QStringLiteral(":text"), QLatin1Char('%') + EscapeLikeText(m_text) + QLatin1Char('%')}});
            if (!rows)
                throw Exception(rows.error());
            m_rows = std::move(rows.value());
            m_rowsTable = s.table;
            return true;
        }
        db::RecordSet &r = *m_rows;
        // rowsPerStep has to be positive. With 0 no row would be consumed, step would keep
        // returning true, and runToEnd would not come to an end once a query had rows.
        for (int n = 0; n < rowsPerStep && !r.eof(); ++n, r.next()) {
            if (m_rowsTable == QLatin1String("INQUIRY")) {
                const QVariant finished = r.value(2);
                // A null or zero FINISHED counts as an open inquiry.
                const bool done = finished.isValid() && !finished.isNull() && finished.toInt() != 0;
                addResult(done ? SearchKind::FinishedInquiry : SearchKind::OpenInquiry, r.value(1).toString(), r.value(3).toDateTime(),
                          r.value(0).toInt());
            } else if (m_rowsTable == QLatin1String("BUGS")) {
                addResult(SearchKind::KnownIssue, r.value(1).toString(), QDateTime(), r.value(0).toInt());
            } else {
                addResult(SearchKind::HotTip, r.value(1).toString(), QDateTime(), r.value(0).toInt());
            }
        }
        // Dropping the cursor sends the next step to the next source. r refers to the object
        // destroyed here and must not be used afterwards.
        if (r.eof())
            m_rows.reset();
        return true;
    } catch (...) {
        // The search is closed before the exception goes on, so searchFinished is emitted first
        // and the caller finds searching() false. Hits listed so far stay.
        finish();
        throw;
    }
}

void SearchModel::runToEnd()
{
    while (step()) {
    }
}

void SearchModel::stop()
{
    // Without this check, a stop after the end would emit searchFinished a second time.
    if (!m_searching)
        return;
    finish();
}

void SearchModel::finish()
{
    m_rows.reset();
    // The flag falls before the signal, so a slot that asks searching() is told that the search is
    // over.
    m_searching = false;
    Q_EMIT searchFinished();
}

// Counts listed hits and not matching rows: an inquiry found in both NOTES and DESCR counts once.
QString SearchModel::countText() const { return QStringLiteral("%1 Instances found.").arg(m_order.size()); }


int SearchModel::FindInsertPosition(const QDateTime &date) const
{
    return findInsertPosition(orderOf(date));
}

// The number is milliseconds: Julian day 10 at 00:00:01 gives 10 * 86400000 + 1000 = 864001000. A
// later reading gives a larger number, so the list is kept in descending order of it.
qint64 SearchModel::orderOf(const QDateTime &date)
{
    // Hits without a date sort as the oldest. The wall-clock reading orders
    // the stored moments without a time-zone conversion per hit.
    return date.isValid() ? date.date().toJulianDay() * 86400000LL + date.time().msecsSinceStartOfDay()
                          : std::numeric_limits<qint64>::min();
}

// With blocks starting at rows 0 and 256, row 300 lies in the second block at offset 44. The row
// must be within the list; neither an empty list nor a range is checked for here.
int SearchModel::OrderList::at(int row) const
{
    // The last block whose first row is at or before `row`.
    const auto block = std::upper_bound(m_starts.begin(), m_starts.end(), row) - m_starts.begin() - 1;
    return m_blocks[size_t(block)][size_t(row - m_starts[size_t(block)])];
}

void SearchModel::OrderList::insert(int row, int value)
{
    constexpr size_t kSplitAt = 512;
    // The first block starts at row 0, which guarantees that the search below finds a block for
    // any row from 0 to the size.
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        m_starts.push_back(0);
    }
    size_t block = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), row) - m_starts.begin() - 1);
    // A row just past a block's end goes to the end of that block.
    if (block > 0 && row == m_starts[block] && row > 0 && m_blocks[block - 1].size() < kSplitAt)
        --block;
    std::vector<int> &b = m_blocks[block];
    // With starts 0 and 256, an insert at row 256 goes to offset 256 of the first block, which is
    // its end, and the second block then starts at 257.
    b.insert(b.begin() + (row - m_starts[block]), value);
    for (size_t i = block + 1; i < m_starts.size(); ++i)
        ++m_starts[i];
    ++m_size;
    // A block that reaches 512 entries is halved, so one starting at row 1000 becomes two of 256,
    // starting at 1000 and 1256. The tail is copied and b shortened before the new block goes in,
    // because that insert can move the blocks and leave b dangling.
    if (b.size() >= kSplitAt) {
        std::vector<int> tail(b.begin() + kSplitAt / 2, b.end());
        b.resize(kSplitAt / 2);
        m_blocks.insert(m_blocks.begin() + long(block) + 1, std::move(tail));
        m_starts.insert(m_starts.begin() + long(block) + 1, m_starts[block] + int(kSplitAt / 2));
    }
}

void SearchModel::OrderList::clear()
{
    m_blocks.clear();
    m_starts.clear();
    m_size = 0;
}

// Binary search over descending numbers. For 25 among 30, 20, 10 it tries 20, then 30, and returns
// 1, the row of the first older hit. An equal number returns the row of whichever equal hit was
// met. An empty list, or one with only newer hits, gives -1.
int SearchModel::findInsertPosition(qint64 wanted) const
{
    int low = 0;
    int high = int(m_order.size()) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const qint64 listed = entry(middle).order;
        if (listed == wanted)
            return middle;
        if (listed > wanted)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return low < m_order.size() ? low : -1;
}

// Two records of the same kind with the same text share one row, which keeps the key and date of
// the first.
void SearchModel::addResult(SearchKind kind, const QString &captionText, const QDateTime &date, int key)
{
    // The first column that matched wins: a caption is its kind's words
    // around the text, so the kind and the text name it.
    if (!m_captions.insert({int(kind), captionText}).second)
        return;
    QLatin1String words;
    switch (kind) {
    case SearchKind::OpenInquiry: words = QLatin1String("Current Inquiry ("); break;
    case SearchKind::FinishedInquiry: words = QLatin1String("History Inquiry ("); break;
    case SearchKind::HotTip: words = QLatin1String("Hot Tip ("); break;
    case SearchKind::KnownIssue: words = QLatin1String("Known Issue ("); break;
    }
    const qint64 order = orderOf(date);
    // An undated hit skips the search, which could return the row of another undated hit and put
    // the new one before it. Appending keeps tips and known issues in the order found.
    int at = date.isValid() ? findInsertPosition(order) : -1;
    if (at < 0)
        at = m_order.size();
    beginInsertRows(QModelIndex(), at, at);
    // The store only grows during a search, so the positions held in m_order stay right while rows
    // are inserted between others. Appending may move the entries, so a reference from entry()
    // should not be kept across it.
    m_store.append(ResultEntry{kind, key, date, words + captionText + u')', order});
    m_order.insert(at, int(m_store.size()) - 1);
    endInsertRows();
}

// The record is read again by its key, so the preview shows its present content, and a record
// deleted since the search raises an exception. The row must be a listed one.
SearchPreview SearchModel::preview(int row, const QString &markText) const
{
    const ResultEntry &e = entry(row);
    db::Connection *c = m_connection.get();
    const QString &s = markText;
    SearchPreview p;
    // html stays false for a hot tip and markText is not applied: the memo is handed over exactly
    // as stored.
    if (e.kind == SearchKind::HotTip) {
        auto rows = c->query(QStringLiteral("SELECT TIPDESC, TIPMEMO FROM HOTTIPS WHERE HOTTIPS_ID = :id"), {{QStringLiteral(":id"), e.key}});
        if (!rows)
            throw Exception(rows.error());
        if ((*rows)->eof())
            throw Exception(QStringLiteral("Unable to load HotTip %1").arg(e.key));
        p.title = QStringLiteral("[HOT TIP] ") + text(**rows, "TIPDESC");
        p.text = text(**rows, "TIPMEMO");
        return p;
    }
    p.html = true;
    QString page = kBody;
    if (e.kind == SearchKind::KnownIssue) {
        auto rows = c->query(QStringLiteral("SELECT BUGNAME, DESCR, ISSUENOTE, TECHNOTES, RESOLUTION, RELEASENOTES FROM BUGS WHERE BUGS_ID = :id"),
                             {{QStringLiteral(":id"), e.key}});
        if (!rows)
            throw Exception(rows.error());
        if ((*rows)->eof())
            throw Exception(QStringLiteral("Unable to load Known Issue %1").arg(e.key));
        const db::RecordSet &r = **rows;
        p.title = QStringLiteral("[KNOWN ISSUE] ") + text(r, "BUGNAME") + QStringLiteral(" : ") + text(r, "DESCR");
        page += QStringLiteral("<br>") + kTable + QStringLiteral("<tr><td>");
        // The headings appear in this order, empty notes included. RELEASENOTES is shown and
        // marked although the search does not look in it.
        const std::pair<const char *, const char *> parts[] = {{"ISSUENOTE", "Issue Notes"},
                                                               {"TECHNOTES", "Technical Notes"},
                                                               {"RESOLUTION", "Resolution Notes"},
                                                               {"RELEASENOTES", "Release Notes"}};
        for (const auto &[column, heading] : parts)
            page += QStringLiteral("<b>%1</b><br>").arg(QLatin1String(heading)) + HtmlEscapeHighlight(text(r, column).trimmed(), s)
                    + QStringLiteral("<br><br>");
        page += QStringLiteral("</td></tr></table></body></html>");
        p.text = page;
        return p;
    }
    auto rows = c->query(QStringLiteral("SELECT INQNO, CONCOM, CONNAME, FINISHED, LDATE, LOPER, STATUS, NOPER, DESCR, ORIGPROB, NOTES "
                                        "FROM INQUIRY WHERE INQUIRY_ID = :id"),
                         {{QStringLiteral(":id"), e.key}});
    if (!rows)
        throw Exception(rows.error());
    if ((*rows)->eof())
        throw Exception(QStringLiteral("Unable to load Inquiry %1").arg(e.key));
    const db::RecordSet &r = **rows;
    p.title = QStringLiteral("[INQUIRY] ") + text(r, "INQNO") + QStringLiteral(" : ") + text(r, "CONCOM").trimmed() + QStringLiteral(" (")
              + text(r, "CONNAME") + QStringLiteral(")");
    const QVariant finished = r.value(QStringLiteral("FINISHED"));
    // The value just read decides, not the kind stored with the hit. An inquiry finished since the
    // search gets the banner while its list caption still says "Current Inquiry".
    if (!finished.isNull() && finished.toInt() != 0) {
        const QDateTime last = r.value(QStringLiteral("LDATE")).toDateTime();
        // The empty search text escapes the values without marking them. Without a valid LDATE the
        // place of the date stays blank.
        page += QStringLiteral("<div align=\"center\" style=\"background:navy;color:white;padding:3px;\"><b>Inquiry was finished on ")
                + HtmlEscapeHighlight(last.isValid() ? m_formats.formatDateTime(m_formats.shortDateFormat, last)
                                                     : QString(),
                                      QString())
                + QStringLiteral(" by ") + HtmlEscapeHighlight(text(r, "LOPER"), QString()) + QStringLiteral("</b></div><br>") + kTable;
    } else {
        // Both branches leave a table open, because the description row below belongs to it in
        // either case.
        page += kTable;
        page += QStringLiteral("<tr><td><b>Inquiry Status:</b></td><td>") + HtmlEscapeHighlight(text(r, "STATUS"), s) + QStringLiteral("</td></tr>");
        page += QStringLiteral("<tr><td><b>Assigned To:</b></td><td>") + HtmlEscapeHighlight(text(r, "NOPER"), s) + QStringLiteral("</td></tr>");
    }
    page += QStringLiteral("<tr><td><b>Description:</b></td><td>") + HtmlEscapeHighlight(text(r, "DESCR"), s) + QStringLiteral("</td></tr>");
    page += QStringLiteral("</table><br>") + kTable + QStringLiteral("<tr><td>");
    // Trimming comes before escaping, since line breaks at the ends would otherwise turn into
    // blank lines on the page.
    page += QStringLiteral("<b>Original Problem Notes</b><br>") + HtmlEscapeHighlight(text(r, "ORIGPROB").trimmed(), s) + QStringLiteral("<br><br>");
    page += QStringLiteral("<b>Resolution Notes</b><br>") + HtmlEscapeHighlight(text(r, "NOTES").trimmed(), s) + QStringLiteral("<br><br>");
    page += QStringLiteral("</td></tr></table></body></html>");
    p.text = page;
    return p;
}

} // namespace kv::inquiry
