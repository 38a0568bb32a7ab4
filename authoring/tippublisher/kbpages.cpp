/*
 * Builds the HTML and script text of a published tip collection as strings, without touching
 * files. A tip's stored memo goes through exportTipText, whose parts tipPageBody wraps with the
 * id, description and attachment links. indexPages cuts a tip list into pages from indexRow and
 * indexNavigation, keeping the order it is given, so a description index needs byDescription
 * first. For searching, exclusionText feeds a WordIndex, addText fills it one text at a time, and
 * scriptData then writes it out beside the hidden rows of resultTable. Page links in index and
 * result rows use tipFileName, so a page must be saved under that same name.
 */
#include "kbpages.h"

#include "pageproducer.h"

#include <data/hottips/tiplinks.h>
#include <richtext/rtfplaintext.h>
#include <richtext/rtfreader.h>

#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>

namespace kv::tippublisher {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

// Splits the page so that the caller can place the parts: head holds the style sheet, while start
// opens a div that end closes, so whatever is written between them takes the RVTS0 style. The
// title is the raw id and still needs escaping where it goes into markup.
ExportedTip exportTipText(const QString &tipId, const QString &memo)
{
    ExportedTip e;
    e.title = tipId;
    e.head = QStringLiteral("<style>") + kCrLf
              + QStringLiteral(".RVTS0 {font-family: Arial, sans-serif;}") + kCrLf
              + QStringLiteral(".RVTS1 {font-family: Arial, sans-serif; font-weight: bold; color: #000000;}") + kCrLf
              + QStringLiteral(".RVTS2 {font-family: Arial, sans-serif; font-weight: bold; color: #000080;}") + kCrLf
              + QStringLiteral(".RVTS3 {font-family: Arial, sans-serif; font-style: italic; color: #800000;}") + kCrLf
              + QStringLiteral(".RVTS4, .RVTS5 {font-family: Arial, sans-serif; text-decoration: underline; color: #008000;}")
              + kCrLf + QStringLiteral("</style>") + kCrLf;
    e.start = QStringLiteral("<div class=\"RVTS0 tiptext\">") + kCrLf;
    QTextDocument document;
    richtext::readRtfOrPlainText(richtext::rtfBytesFromStoredText(memo), document);
    const QString html = document.toHtml();
    // toHtml gives a whole document, but the text lands inside another page's body, so only what
    // lies between the body tags is kept. The opening tag may carry attributes, hence the second
    // search for its ">". From <body style="x"><p>A</p></body> this leaves <p>A</p>. Without a
    // body tag the escaped plain text stands in, and without a closing tag the rest of the string
    // is taken.
    const qsizetype bodyStart = html.indexOf(QLatin1String("<body"));
    const qsizetype open = bodyStart < 0 ? -1 : html.indexOf(QLatin1Char('>'), bodyStart);
    const qsizetype close = html.lastIndexOf(QLatin1String("</body>"));
    e.text = open < 0 ? htmlEscape(document.toPlainText())
                      : hottips::withSafeTipLinks(html.mid(open + 1, (close < 0 ? html.size() : close) - open - 1));
    e.end = QStringLiteral("</div>") + kCrLf;
    return e;
}

QString tipPlainText(const QString &memo)
{
    QString text = richtext::rtfToPlainText(richtext::rtfBytesFromStoredText(memo));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// Gives "files/a.pdf" for the path "C:\docs\a.pdf" and the prefix "files/": the folders are
// dropped and the name is cleaned, so the file must be stored under the name attachmentFileName
// returns.
QString attachmentLink(const QString &path, const QString &prefix)
{
    // Judged as a browser reads it (tiplinks.h): "ht<TAB>tp:" is a web
    // address, "java<TAB>script:" a file name like any other.
    if (hottips::isAllowedWebLink(path))
        return path;
    return prefix + attachmentFileName(path);
}

QString tipPageBody(const QString &tipId, const QString &description, const ExportedTip &exported,
                    const QList<AttachmentLink> &attachments)
{
    QString body = exported.start;
    // Id, description and attachment fields are plain text and are escaped here; exported.text is
    // HTML already and would show its tags if it were escaped again.
    body += QStringLiteral("<span class=\"RVTS1\">") + htmlEscape(tipId) + QStringLiteral("</span><br><span class=\"RVTS1\">")
            + htmlEscape(description) + QStringLiteral("</span><br><br>");
    body += exported.text;
    for (const AttachmentLink &a : attachments)
        body += QStringLiteral("<p><a href=\"") + htmlEscape(a.link) + QStringLiteral("\">") + htmlEscape(a.fileName)
                + QStringLiteral("</a></p>");
    body += exported.end;
    return body;
}

QString indexHeader()
{
    return QStringLiteral("<table><tr><td><u><b>Tip ID</b></u></td><td colspan=2><u><b>Description</b></u></td></tr>") + kCrLf;
}

// The format is filled in order: its first "%s" gets nothing, the second the link, the third the
// description.
QString indexRow(const QString &format, const QString &tipId, const QString &description)
{
    // Both values go into one arg call, so a "%2" inside an id is not taken for a placeholder.
    const QString link = QStringLiteral("<a href=\"%1.htm\">%2</a>").arg(tipFileName(tipId), htmlEscape(tipId));
    // Upper case comes before escaping; the other way round "&amp;" would turn into "&AMP;".
    return formatString(format, {QString(), link, htmlEscape(description.toUpper())});
}

// Also closes the table that indexHeader opened, so it has to follow the rows. Prev and Next
// appear only where such a page exists.
QString indexNavigation(const QString &prefix, int page, int pageCount, int tipCount, int tipsPerPage)
{
    const bool descriptionIndex = prefix.endsWith(QLatin1Char('B'));
    const auto href = [&](int k) { return QStringLiteral("<a href=\"%1%2.htm\">").arg(prefix).arg(k); };
    QString nav = QStringLiteral("</table><br><br><b>Result Pages:</b> &nbsp;") + kCrLf;
    if (page > 1)
        nav += href(page - 1) + QStringLiteral("[&lt;&lt; Prev]</a> &nbsp;");
    for (int k = 1; k <= pageCount; ++k) {
        // On pages 1 to 7 the numbers up to tipsPerPage take the short form, which links no number
        // above 10. Otherwise a window of five pages before and four after is shown. With 25 tips
        // a page and 20 pages, page 3 lists 1 to 10, and page 9 lists 4 to 13.
        const bool shortForm = tipCount <= tipsPerPage || (page < 8 && k <= tipsPerPage);
        if (shortForm) {
            if (k == page)
                nav += QStringLiteral("<b>%1</b> &nbsp;").arg(k) + (descriptionIndex ? QString() : kCrLf);
            else if (k <= 10)
                nav += href(k) + QString::number(k) + QStringLiteral("</a> &nbsp;") + kCrLf;
        } else if ((k >= page - 5 && k < page) || (k > page && k <= page + 4)) {
            nav += href(k) + QString::number(k) + QStringLiteral("</a> &nbsp;");
        } else if (k == page) {
            nav += QStringLiteral("<b>%1</b> &nbsp;").arg(page);
        }
    }
    if (page < pageCount)
        nav += href(page + 1) + QStringLiteral("[&gt;&gt; Next]</a>");
    nav += QStringLiteral("<br><br><br><b><a href=\"#top\" class=s>Back to top of page</a></b>");
    return nav;
}

QList<IndexPage> indexPages(const QString &prefix, const QList<ListedTip> &tips, int tipsPerPage, const QString &format)
{
    QList<IndexPage> pages;
    const int n = int(tips.size());
    // Rounds up, so 51 tips at 25 a page give (51 + 24) / 25 = 3 pages. tipsPerPage must be at
    // least 1, since it divides here even for an empty list.
    const int pageCount = std::max(1, (n + tipsPerPage - 1) / tipsPerPage);
    if (n == 0) {
        pages << IndexPage{prefix + QStringLiteral("1.htm"), indexHeader() + indexNavigation(prefix, 1, 1, 0, tipsPerPage)};
        return pages;
    }
    QString rows;
    for (int i = 0; i < n; ++i) {
        rows += indexRow(format, tips[i].tipId, tips[i].description) + kCrLf;
        // A page ends when it is full or the tips run out; with 51 tips that is at i = 24, 49 and
        // 50, giving pages 1, 2 and 3.
        if ((i + 1) % tipsPerPage == 0 || i == n - 1) {
            const int page = i / tipsPerPage + 1;
            pages << IndexPage{prefix + QString::number(page) + QStringLiteral(".htm"),
                               indexHeader() + rows + indexNavigation(prefix, page, pageCount, n, tipsPerPage)};
            rows.clear();
        }
    }
    return pages;
}

QList<ListedTip> byDescription(const QList<ListedTip> &tips)
{
    QList<ListedTip> sorted = tips;
    // Cutting comes before sorting, so descriptions that differ only after character 45 count as
    // equal and keep their incoming order.
    for (ListedTip &t : sorted) {
        t.tipId = t.tipId.left(10);
        t.description = t.description.left(45);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const ListedTip &a, const ListedTip &b) {
        return a.description.compare(b.description, Qt::CaseInsensitive) < 0;
    });
    return sorted;
}

QString exclusionText(const QStringList &excludedLines)
{
    QString text = QStringLiteral(".,;,:,!,?,',\",(,),[,],{,},<,>,/,\\,-,_,+,=,*,&,^,%,$,#,@,~,`,|");
    for (const QString &line : excludedLines)
        text += QLatin1Char(',') + line.toUpper();
    return text;
}

// Words are runs of ASCII letters and digits, turned to upper case; any other character ends a
// word. Texts may come in any order of position, and several may share one.
void WordIndex::addText(const QString &text, int position)
{
    QString word;
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        auto cached = m_excluded.constFind(word);
        bool excluded = false;
        if (cached == m_excluded.constEnd()) {
            // The test looks for the word anywhere in the exclusion text, so parts of an excluded
            // word drop out too: with "ABOUT" excluded, "OUT" and "A" are as well. It is
            // case-sensitive, which works because both sides are in upper case. The answer can be
            // kept per word, as the exclusion text does not change after construction.
            excluded = m_exclusion.contains(word);
            m_excluded.insert(word, excluded);
        } else {
            excluded = *cached;
        }
        if (!excluded) {
            QList<int> &positions = m_entries[word];
            // Keeps the list ascending and free of duplicates. Growing positions are simply
            // appended; for {2, 5} a second 5 changes nothing, and a late 3 is inserted to give
            // {2, 3, 5}.
            if (positions.isEmpty() || positions.last() < position) {
                positions << position;
            } else {
                auto at = std::lower_bound(positions.begin(), positions.end(), position);
                if (at == positions.end() || *at != position)
                    positions.insert(at, position);
            }
        }
        word.clear();
    };
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            word += c;
        else if (u >= 'a' && u <= 'z')
            word += QChar(u - 32);
        else
            flush();
    }
    // The last word has no separator after it and would be lost without this call.
    flush();
}

QString scriptData(const QStringList &taggedTipIds, const WordIndex &index)
{
    QString out = QStringLiteral("var a0=[");
    for (int i = 0; i < taggedTipIds.size(); ++i)
        out += (i ? QStringLiteral(",") : QString()) + scriptString(taggedTipIds[i]);
    out += QStringLiteral("];") + kCrLf;
    const auto &entries = index.entries();
    int arrays = 0;
    if (entries.isEmpty()) {
        // An empty index still declares a1, so that aList below names an array that exists.
        out += QStringLiteral("var a1=[];");
        arrays = 1;
    } else {
        int inArray = 0;
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            QStringList positions;
            for (int p : it.value())
                positions << QString::number(p);
            // The key needs no escaping, since addText builds words from A to Z and 0 to 9 alone.
            const QString entry = QStringLiteral("[\"") + it.key() + QStringLiteral("\",[") + positions.join(QLatin1Char(','))
                                  + QStringLiteral("]]");
            // An array is closed when the next one opens, and the last one after the loop. With
            // 102 words, a1 holds 101 and a2 one, and words ascend across the arrays because the
            // map is sorted.
            if (inArray == 0) {
                if (arrays > 0)
                    out += QStringLiteral("];") + kCrLf;
                ++arrays;
                out += QStringLiteral("var a%1=[").arg(arrays) + entry;
            } else {
                out += QLatin1Char(',') + entry;
            }
            inArray = (inArray + 1) % 101;
        }
        out += QStringLiteral("];");
    }
    out += kCrLf + QStringLiteral("var aList=[");
    for (int i = 1; i <= arrays; ++i)
        out += (i > 1 ? QStringLiteral(",a") : QStringLiteral("a")) + QString::number(i);
    out += QStringLiteral("];") + kCrLf;
    return out;
}

QString resultTable(const QList<ListedTip> &tips)
{
    QString out = QStringLiteral("<table><tr ID=\"RESULTSHEADING\" style=\"display: none;\"><td><u><b>Tip ID</b></u></td>"
                                 "<td colspan=2><u><b>Description</b></u></td></tr>")
                  + kCrLf;
    for (const ListedTip &t : tips) {
        // The row's ID is the escaped tip id, while the link uses the cleaned file name; the two
        // can differ.
        out += QStringLiteral("<tr ID=\"") + htmlEscape(t.tipId) + QStringLiteral("\" style=\"display: none;\">")
               + QStringLiteral("<td><a href=\"") + tipFileName(t.tipId) + QStringLiteral(".htm\">") + htmlEscape(t.tipId)
               + QStringLiteral("</a>&nbsp;&nbsp;&nbsp;</td>") + QStringLiteral("<td colspan=\"2\">")
               + htmlEscape(t.description) + QStringLiteral("</td></tr>") + kCrLf;
    }
    out += QStringLiteral("</table>");
    return out;
}

} // namespace kv::tippublisher
