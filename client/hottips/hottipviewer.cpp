/*
 * Decides who may edit a tip from the viewer, loads one tip with its keywords and attachments, and
 * lays tips out as rich text for the screen or for printing. loadViewedTip is the common source:
 * its ViewedTip feeds showTipDocument for one tip, and buildPrintDocument calls it again for each
 * row that the statement from buildPrintQuery selects. Database failures go back to the caller as
 * Result values, while the layout code writes straight into the caller's QTextDocument.
 */
#include "hottipviewer.h"

#include <db/connection.h>
#include <db/recordset.h>
#include <richtext/rtfreader.h>

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace kv::hottips {

// The rights are tried from widest to narrowest. featureHotTips is enough for a tip of whatever
// status. Without it the tip must be pending, and then either allPending is held, or myPending
// together with a manager that equals operId regardless of case.
bool canEditFromViewer(const HotTipRights &rights, const QString &status, const QString &manager)
{
    if (rights.featureHotTips)
        return true;
    if (!statusIs(status, statusPending()))
        return false;
    if (rights.allPending)
        return true;
    return rights.myPending && manager.compare(rights.operId, Qt::CaseInsensitive) == 0;
}

Result<ViewedTip> loadViewedTip(db::Connection &connection, qint64 hotTipsId)
{
    auto rows = connection.query(QStringLiteral("SELECT TIPID, TIPDESC, TIPMEMO, TIPSTATUS, TIPMGR, TIPATTACH FROM HOTTIPS "
                                                "WHERE HOTTIPS_ID = :id"),
                                 {{QStringLiteral(":id"), hotTipsId}});
    if (!rows)
        return rows.failure();
    if ((*rows)->isEmpty())
        return makeError(ErrorKind::NotFound, QStringLiteral("Unable to load Hot Tip.\r\nHot Tip was not found."));
    // The numbers passed to value() follow the column order of the SELECT above, so a column added
    // or moved there must be moved here too.
    ViewedTip t;
    db::RecordSet &r = **rows;
    t.hotTipsId = hotTipsId;
    t.tipId = r.value(0).toString();
    t.description = r.value(1).toString();
    t.memo = r.value(2).toString();
    t.status = r.value(3).toString();
    t.manager = r.value(4).toString();
    for (const QString &line : attachmentLines(r.value(5).toString()))
        t.attachments << splitAttachmentLine(line);
    // The order comes from the database and is kept in the list, so both the viewer and the
    // printout show the keywords in this order.
    auto keys = connection.query(QStringLiteral("select KEYWORD from htkeys where HOTTIPS_ID = :id order by Keyword"),
                                 {{QStringLiteral(":id"), hotTipsId}});
    if (!keys)
        return keys.failure();
    for (; !(*keys)->eof(); (*keys)->next())
        t.keywords << (*keys)->value(0).toString();
    return t;
}

namespace {
void appendKeywords(QTextCursor &cursor, const QStringList &keywords)
{
    const richtext::StyleSheet styles = richtext::hotTipEditorStyles();
    QTextCharFormat jump1, jump2;
    // Entries 4 and 5 are read below, so the sheet needs at least six styles. With fewer, both
    // formats stay at their defaults and the keywords are still written, only unstyled.
    if (styles.textStyles.size() > 5) {
        richtext::applyTextStyle(jump1, styles.textStyles.at(4));
        jump1.setFontWeight(QFont::Bold);
        jump1.setFontUnderline(false);
        richtext::applyTextStyle(jump2, styles.textStyles.at(5));
        jump2.setFontUnderline(false);
    }
    QTextBlockFormat plain;
    // The first block ends the memo's last paragraph and stays empty as a spacer, the second takes
    // the heading. Their plain format keeps the memo's indents or alignment from running on into
    // the keywords.
    cursor.insertBlock(plain);
    cursor.insertBlock(plain);
    cursor.insertText(QStringLiteral("Keywords:"), jump1);
    QTextBlockFormat indented;
    indented.setLeftMargin(15);
    cursor.insertBlock(indented);
    cursor.insertText(keywords.join(QStringLiteral(", ")), jump2);
}
} // namespace

void showTipDocument(const ViewedTip &tip, QTextDocument &document)
{
    richtext::readRtfOrPlainText(richtext::rtfBytesFromStoredText(tip.memo), document);
    // The cursor is moved to the end so that the keywords follow whatever the reader has put into
    // the document.
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    appendKeywords(cursor, tip.keywords);
}

FindQuery buildPrintQuery(const PrintOptions &options)
{
    FindQuery q;
    if (options.range) {
        q.sql = QStringLiteral("SELECT * FROM HOTTIPS WHERE TIPID LIKE :tip");
        q.params << std::pair{QStringLiteral(":tip"), QVariant(options.tipText + QLatin1Char('%'))};
    } else {
        q.sql = QStringLiteral("SELECT * FROM HOTTIPS WHERE TIPID = :tip");
        q.params << std::pair{QStringLiteral(":tip"), QVariant(options.tipText)};
    }
    // Inactive tips stay in only when includeInactive and range are both set. With includeInactive
    // set but a single number asked for, the condition is still added, so an inactive tip gives an
    // empty result.
    if (!(options.includeInactive && options.range)) {
        q.sql += QStringLiteral(" and TipStatus <> :inactive");
        q.params << std::pair{QStringLiteral(":inactive"), QVariant(statusInactive())};
    }
    q.sql += QStringLiteral(" ORDER BY TIPID");
    return q;
}

// Returns the number of tips laid out, 0 when the selection is empty. The document is cleared only
// after the query has succeeded, but a failure while loading a later tip returns with the earlier
// ones already written.
Result<int> buildPrintDocument(db::Connection &connection, const PrintOptions &options, QTextDocument &document)
{
    const FindQuery q = buildPrintQuery(options);
    auto rows = connection.query(q.sql, q.params);
    if (!rows)
        return rows.failure();
    document.clear();
    QTextCursor cursor(&document);
    int count = 0;
    for (; !(*rows)->eof(); (*rows)->next()) {
        db::RecordSet &r = **rows;
        auto tip = loadViewedTip(connection, r.value(QStringLiteral("HOTTIPS_ID")).toLongLong());
        if (!tip)
            return tip.failure();
        QTextBlockFormat heading;
        // The first tip never gets a page break, which would leave a blank page in front. Without
        // memos the tips run on as a compact list, whatever ownPage says.
        if (count > 0 && options.memo && options.ownPage)
            heading.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // A cleared document already has one empty block. The first heading uses it, as inserting
        // another would put an empty line at the top.
        if (count > 0)
            cursor.insertBlock(heading);
        else
            cursor.setBlockFormat(heading);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(tip->tipId + QStringLiteral("  ") + tip->description, bold);
        if (options.memo) {
            QTextDocument body;
            richtext::readRtfOrPlainText(richtext::rtfBytesFromStoredText(tip->memo), body);
            // The explicit empty formats stop the bold heading from carrying over into the text
            // that follows.
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            cursor.insertFragment(QTextDocumentFragment(&body));
        }
        if (options.keywords) {
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            cursor.insertText(QStringLiteral("Keywords: ") + tip->keywords.join(QStringLiteral(", ")));
        }
        if (options.attachments) {
            for (const AttachmentPieces &a : tip->attachments) {
                cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
                cursor.insertText(QStringLiteral("Attachment: ") + a.title + QStringLiteral(" (") + a.location + QLatin1Char(')'));
            }
        }
        ++count;
    }
    return count;
}

} // namespace kv::hottips
