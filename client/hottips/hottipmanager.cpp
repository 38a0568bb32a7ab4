/*
 * Decides from the user's rights which views and buttons the manager offers, and builds the SQL
 * for the chosen view and search. The view key links the parts: it comes from views() and goes
 * into buttons() and query(), which compare it as exact text. query() just builds a statement for
 * the caller to run, while preview() and deleteTip() go to the database themselves.
 */
#include "hottipmanager.h"

#include <db/connection.h>
#include <db/recordset.h>

namespace kv::hottips {

// The views are worked out once, from the context's copy of the rights, so changed rights need a
// new model. A user with none of these rights gets an empty list.
HotTipManagerModel::HotTipManagerModel(HotTipContext context) : m_context(std::move(context))
{
    const HotTipRights &r = m_context.rights;
    if (r.featureHotTips)
        m_views << ManagerView{QStringLiteral("ALL"), QStringLiteral(". All HotTips .")};
    if (r.allPending)
        m_views << ManagerView{QStringLiteral("ALLPENDING"), QStringLiteral(". All Pending .")};
    if (r.myPending)
        m_views << ManagerView{QStringLiteral("MYPENDING"), QStringLiteral(". My Pending .")};
    if (r.inactive)
        m_views << ManagerView{QStringLiteral("INACTIVE"), QStringLiteral(". Inactive .")};
    if (r.templates)
        m_views << ManagerView{QStringLiteral("TEMPLATES"), QStringLiteral(". Templates .")};
}

QString HotTipManagerModel::defaultLayout()
{
    // The name before each equals sign is a HOTTIPS column that query() selects, so renaming one
    // there has to be matched here.
    return QStringLiteral("TIPID=HotTip ID;75;String;1\r\n"
                          "TIPDESC=Description;150;String;1\r\n"
                          "TIPMGR=Manager;75;String;0\r\n"
                          "TIPDATE=Created On;100;String;0\r\n"
                          "TIPLOPER=Last Modified By;75;String;0\r\n"
                          "TIPLDATE=Last Modified On;75;String;0\r\n"
                          "TIP_PRINT=Allow Printing;75;String;0\r\n"
                          "TIP_EMAIL=Allow E-Mailing;75;String;0\r\n"
                          "TIP_PUBLISH=Allow Publishing;75;String;0\r\n"
                          "TIPSTATUS=Status;75;String;1");
}

// Enabled depends on the view, visible on the rights alone. A user with just myPending sees New in
// the MYPENDING view with all three buttons enabled, but Delete stays hidden. An unknown or empty
// key disables all three.
ManagerButtons HotTipManagerModel::buttons(const QString &viewKey) const
{
    const HotTipRights &r = m_context.rights;
    ManagerButtons b;
    const bool open = viewKey == QLatin1String("ALL") || viewKey == QLatin1String("ALLPENDING") || viewKey == QLatin1String("MYPENDING");
    const bool admin = (viewKey == QLatin1String("INACTIVE") || viewKey == QLatin1String("TEMPLATES")) && r.featureHotTips;
    b.newEnabled = b.editEnabled = b.deleteEnabled = open || admin;
    b.deleteVisible = r.featureHotTips;
    b.newVisible = r.myPending || r.featureHotTips;
    return b;
}

FindQuery HotTipManagerModel::query(const QString &viewKey, ManagerSearch mode, const QString &searchText) const
{
    FindQuery q;
    QString filter;
    // Binds the status and returns a condition whose bracket is still open. Each caller must close
    // it, which lets MYPENDING add the manager inside: " (TIPSTATUS = :status and TIPMGR = :mgr)".
    const auto status = [&](const QString &value) {
        q.params << std::pair{QStringLiteral(":status"), QVariant(value)};
        return QStringLiteral(" (TIPSTATUS = :status");
    };
    if (viewKey == QLatin1String("ALLPENDING")) {
        filter = status(statusPending()) + QLatin1Char(')');
    } else if (viewKey == QLatin1String("MYPENDING")) {
        filter = status(statusPending()) + QStringLiteral(" and TIPMGR = :mgr)");
        q.params << std::pair{QStringLiteral(":mgr"), QVariant(m_context.rights.operId)};
    } else if (viewKey == QLatin1String("INACTIVE")) {
        filter = status(statusInactive()) + QLatin1Char(')');
    } else if (viewKey == QLatin1String("TEMPLATES")) {
        filter = status(statusTemplate()) + QLatin1Char(')');
    }
    // The filter follows an existing condition in the two searches and needs "and", but opens the
    // condition in the plain list and needs "where". The second joiner has no trailing space
    // because the filter starts with one. For ALL, or an unknown key, both are empty and no status
    // limit applies.
    const QString joiner1 = filter.isEmpty() ? QString() : QStringLiteral(" and ");
    const QString joiner2 = filter.isEmpty() ? QString() : QStringLiteral(" where");
    // Keyword mode without a text falls through to the plain list of the view. Text mode has no
    // such test: an empty text becomes "%%", which matches every body except NULL.
    if (mode == ManagerSearch::Keywords && !searchText.isEmpty()) {
        q.sql = QStringLiteral(
                    "SELECT  h2.KEYWORD, H1.[HOTTIPS_ID] as HOTTIPS_ID, H1.[TIPID] AS TIPID, H1.[PROD_ID] AS PROD_ID, "
                    "H1.[TIPSTATUS] AS TIPSTATUS, H1.[TIPMGR] AS TIPMGR, H1.[TIPDATE] AS TIPDATE, H1.[TIPLOPER] AS TIPLOPER, "
                    "H1.[TIPLDATE] AS TIPLDATE, H1.[TIPDESC] AS TIPDESC, H1.[TIPMEMO] AS TIPMEMO, H1.[TIPATTACH] AS TIPATTACH, "
                    "H1.[CATEGORY] AS CATEGORY, H1.[TIP_PRINT] AS TIP_PRINT, H1.[TIP_EMAIL] AS TIP_EMAIL, "
                    "H1.[TIP_PUBLISH] AS TIP_PUBLISH FROM htkeys h2 LEFT OUTER JOIN hottips h1 ON h2.hottips_id=h1.hottips_id "
                    "where KEYWORD LIKE :search")
                + joiner1 + filter + QStringLiteral(" order by TIPID");
        // The wildcard is added to the bound value, not to the SQL. Typing "pri" binds "pri%", so
        // the keyword must start with the text, while text mode below finds it anywhere in the
        // body.
        q.params << std::pair{QStringLiteral(":search"), QVariant(searchText + QLatin1Char('%'))};
    } else if (mode == ManagerSearch::Text) {
        q.sql = QStringLiteral("SELECT * FROM HOTTIPS WHERE TIPMEMO LIKE :search") + joiner1 + filter + QStringLiteral(" order by TIPID");
        q.params << std::pair{QStringLiteral(":search"), QVariant(QLatin1Char('%') + searchText + QLatin1Char('%'))};
    } else {
        q.sql = QStringLiteral("SELECT * FROM HOTTIPS") + joiner2 + filter + QStringLiteral(" order by TIPID");
    }
    return q;
}

Result<ManagerPreview> HotTipManagerModel::preview(qint64 hotTipsId) const
{
    auto rows = m_context.connection->query(
        QStringLiteral("SELECT TIPMEMO, TIPATTACH, TIPMGR, TIPSTATUS FROM HOTTIPS WHERE HOTTIPS_ID = :id"),
        {{QStringLiteral(":id"), hotTipsId}});
    if (!rows)
        return rows.failure();
    ManagerPreview p;
    // A tip that no longer exists is not an error: the caller gets found and canEdit as false and
    // empty texts.
    if ((*rows)->isEmpty())
        return p;
    p.found = true;
    p.memo = (*rows)->value(0).toString();
    p.attachText = (*rows)->value(1).toString();
    // Values are read by position, so the order of the SELECT list matters: 3 is the status and 2
    // the manager, and canEdit() takes them in that order.
    p.canEdit = m_context.rights.canEdit((*rows)->value(3).toString(), (*rows)->value(2).toString());
    return p;
}

Result<bool> HotTipManagerModel::deleteTip(qint64 hotTipsId)
{
    auto n = m_context.connection->execute(QStringLiteral("DELETE FROM HOTTIPS WHERE HOTTIPS_ID = :id"), {{QStringLiteral(":id"), hotTipsId}});
    if (!n)
        return n.failure();
    // False means that no row had this id, for instance because the tip was already deleted; a
    // database error is returned as a failure instead.
    return *n > 0;
}

} // namespace kv::hottips
