// The factories of the records that hang off an inquiry, and the small
// look-ups of the rule book. Factories never save: the caller shows the record
// and saves it; a failed factory leaves nothing behind but a drawn number.

#include "frameworkevents.h"
#include "rmamask.h"

#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <framework/adorootdm.h>
#include <framework/framework.h>

#include <QDomDocument>

namespace kv::inquiry {

using data::As;
using data::toTDateTime;

// The key is upper-cased, so names that differ only in letter case share one entry: bugs and
// Status give LISTDEFAULT:BUGS.STATUS. The query itself sits in readDefaultListValue and is handed
// over as a function for the look-up to call.
QString TdmFrameworkEvents::GetDefaultListValue(const QString &tableName, const QString &fieldName)
{
    return Lookups().get<QString>(QStringLiteral("listdefault:%1.%2").arg(tableName, fieldName).toUpper(),
                                  [&] { return readDefaultListValue(tableName, fieldName); });
}

// Two selects of at most one row each: first the list for the table and field, then that list's
// default item. Ordering by the key makes the choice repeatable when several rows fit.
QString TdmFrameworkEvents::readDefaultListValue(const QString &tableName, const QString &fieldName)
{
    auto lists = data::GetObjectType(QStringLiteral("LISTS"))
                     ->SelectWithParams(QStringLiteral("(Table_Name = :TableName) and (Field_Name = :FieldName)"),
                                        {{QStringLiteral(":TableName"), tableName}, {QStringLiteral(":FieldName"), fieldName}},
                                        QStringLiteral("LISTS_ID"), 1);
    // Without a list there is no LISTS_ID to search items with. The empty result is the same as
    // for a list without a default item, so a caller cannot tell the two apart.
    if (lists.empty())
        return QString();
    auto items = data::GetObjectType(QStringLiteral("LISTITEM"))
                     ->SelectWithParams(QStringLiteral("(ISDEFAULT <> 0) and (LISTS_ID = :ListsId)"),
                                        {{QStringLiteral(":ListsId"), As<data::ILISTS>(lists.front())->LISTS_ID().AsInteger()}},
                                        QStringLiteral("LISTITEM_ID"), 1);
    return items.empty() ? QString() : As<data::ILISTITEM>(items.front())->FIELD_VAL().AsString();
}

// The values come back by position, so the key holds the field names in the order given. The same
// fields in another order make another key, which keeps a stored answer from being read with the
// wrong positions.
QStringList TdmFrameworkEvents::GetDefaultListValues(const QString &tableName, const QStringList &fieldNames)
{
    return Lookups().get<QStringList>(QStringLiteral("listdefaults:%1.%2").arg(tableName, fieldNames.join(QLatin1Char(','))).toUpper(),
                                      [&] { return readDefaultListValues(tableName, fieldNames); });
}

QStringList TdmFrameworkEvents::readDefaultListValues(const QString &tableName, const QStringList &fieldNames)
{
    // GetDefaultListValue of each field in one statement: per field its first
    // list (lowest LISTS_ID) and that list's first default item.
    QStringList values(fieldNames.size());
    // With no fields the statement would contain an empty IN list, which is not valid SQL.
    if (fieldNames.isEmpty())
        return values;
    db::Params params{{QStringLiteral(":TableName"), tableName}};
    QStringList markers;
    // Two fields give the markers :f0 and :f1. Only these generated markers go into the SQL text;
    // the field names themselves travel as bound parameters.
    for (qsizetype i = 0; i < fieldNames.size(); ++i) {
        markers << QStringLiteral(":f%1").arg(i);
        params.append({markers.last(), fieldNames.at(i)});
    }
    // The subquery pins each field to its first list before the default item matters. If that list
    // has no default item, the field gets no row and stays empty, even when a later list has one.
    // With default items 3 and 7 in the list, the rows arrive as 7, then 3, and the value of 3
    // remains.
    const QString sql = QStringLiteral(
        "SELECT L.FIELD_NAME, I.FIELD_VAL FROM LISTS L JOIN LISTITEM I ON I.LISTS_ID = L.LISTS_ID "
        "WHERE L.TABLE_NAME = :TableName AND L.FIELD_NAME IN (%1) AND I.ISDEFAULT <> 0 "
        "AND L.LISTS_ID = (SELECT MIN(F.LISTS_ID) FROM LISTS F WHERE F.TABLE_NAME = L.TABLE_NAME AND F.FIELD_NAME = L.FIELD_NAME) "
        "ORDER BY I.LISTITEM_ID DESC").arg(markers.join(QStringLiteral(", ")));
    // The query goes over the connection of the LISTS object when that object is a TAdoRootDM, and
    // otherwise over the main data connection.
    auto dm = std::dynamic_pointer_cast<data::TAdoRootDM>(data::GetObjectType(QStringLiteral("LISTS")));
    auto rows = (dm ? *dm->Connection() : *m_services.mainData->Connection()).query(sql, params);
    if (!rows)
        throw Exception(rows.error());
    // Rows come last item first, so the first default item of a list is the last one kept.
    for (auto &r = *rows.value(); !r.eof(); r.next()) {
        const QString field = r.value(0).toString();
        // The column value is matched back to its position without regard to case, as the stored
        // name may be written differently from the one asked for. The loop runs on after a hit, so
        // a name passed twice is filled in both places.
        for (qsizetype i = 0; i < fieldNames.size(); ++i)
            if (fieldNames.at(i).compare(field, Qt::CaseInsensitive) == 0)
                values[i] = r.value(1).toString();
    }
    return values;
}

// Goes from the product to its category in two loads. A product or category that comes back null,
// or as another type, is null after the cast and ends as an empty text.
QString TdmFrameworkEvents::GetProductCategoryName(int prodId)
{
    auto prod = std::dynamic_pointer_cast<data::IPROD>(data::LoadObject(QStringLiteral("PROD"), prodId));
    if (!prod)
        return QString();
    auto category = std::dynamic_pointer_cast<data::ICATEGORY>(
        data::LoadObject(QStringLiteral("CATEGORY"), prod->CATEGORY_ID().AsInteger()));
    return category ? category->CATNAME().AsString() : QString();
}

QString TdmFrameworkEvents::GetProductDescription(int prodId)
{
    auto prod = std::dynamic_pointer_cast<data::IPROD>(data::LoadObject(QStringLiteral("PROD"), prodId));
    return prod ? prod->PRODDESC().AsString() : QString();
}

QString TdmFrameworkEvents::GetPriorityDescription(int priorityId)
{
    auto priority = std::dynamic_pointer_cast<data::IPRIORITY>(data::LoadObject(QStringLiteral("PRIORITY"), priorityId));
    return priority ? priority->ESCDESC().AsString() : QString();
}

// Reads the direct children of the root element and runs to the end, so the last matching code
// wins, and likewise the last default. With A at 10 and B at 20 marked as default, code a gives 10
// and code X gives 20.
QString TdmFrameworkEvents::LookupRate(const QString &code, const QString &rateTable)
{
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    // A table that cannot be parsed raises an error with its position; it is not treated as a
    // table without a match.
    if (!document.setContent(rateTable, &message, &line, &column))
        throw Exception(QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column));
    QString defaultRate;
    QString result;
    bool matched = false;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.hasAttribute(QStringLiteral("default")) && e.attribute(QStringLiteral("default")) == QLatin1String("-1"))
            defaultRate = e.attribute(QStringLiteral("rate"));
        // Asking for the attribute first keeps an entry without a code from matching an empty
        // code, since a missing attribute reads as an empty text.
        if (e.hasAttribute(QStringLiteral("code"))
            && e.attribute(QStringLiteral("code")).compare(code, Qt::CaseInsensitive) == 0) {
            result = e.attribute(QStringLiteral("rate"));
            // Kept apart from the result so that a matching entry with an empty rate returns that
            // empty rate and not the default.
            matched = true;
        }
    }
    return matched ? result : defaultRate;
}

// If several rows carry the token, the ordering by LINKLAUNCH_ID decides which one is used. Unlike
// the list defaults, a missing row is an error here, so the caller never gets an id that stands
// for nothing.
int TdmFrameworkEvents::GetLinkLaunchId(int linkToken)
{
    auto rows = data::GetObjectType(QStringLiteral("LINKLAUNCH"))
                    ->SelectWithParams(QStringLiteral("LINKTOKEN = :Token"), {{QStringLiteral(":Token"), linkToken}},
                                       QStringLiteral("LINKLAUNCH_ID"), 1);
    if (rows.empty())
        throw Exception(QStringLiteral("Lst.Count is zero"));
    return As<data::ILINKLAUNCH>(rows.front())->LINKLAUNCH_ID().AsInteger();
}

std::shared_ptr<data::ILINKS> TdmFrameworkEvents::NewLink(int inquiryId, const QString &contactId)
{
    auto link = As<data::ILINKS>(data::NewObject(QStringLiteral("Links")));
    link->LINKDATE().SetAsDateTime(toTDateTime(now()));
    link->LINKUSER().SetAsString(operId());
    // A link may lack an inquiry or a contact: an id of 0 or below, or an empty contact, leaves
    // its field untouched.
    if (inquiryId > 0)
        link->INQUIRY_ID().SetAsInteger(inquiryId);
    if (!contactId.isEmpty())
        link->ConID().SetAsString(contactId);
    return link;
}

std::shared_ptr<data::IBUGS> TdmFrameworkEvents::NewBug()
{
    auto bug = As<data::IBUGS>(data::NewObject(QStringLiteral("Bugs")));
    bug->LOGDATE().SetAsDateTime(toTDateTime(now()));
    bug->PROD_ID().SetAsInteger(-1);
    bug->ISSUETYPE().SetAsInteger(0);
    bug->LOGBY().SetAsString(operId());
    bug->OWNER().SetAsString(operId());
    const QString number = m_services.mainData->GetAtomicNumber(QStringLiteral("BUGS"), QStringLiteral("BUGID"), false);
    bool ok = false;
    // The number is drawn as text but BUGNAME takes an integer. Surrounding blanks are allowed, so
    // " 42 " gives 42, while A42 or a value beyond the int range raises the error below and no bug
    // is returned.
    const int value = number.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(number));
    bug->BUGNAME().SetAsInteger(value);
    bug->STATUS().SetAsString(GetDefaultListValue(QStringLiteral("BUGS"), QStringLiteral("STATUS")));
    return bug;
}

std::shared_ptr<data::IRMA> TdmFrameworkEvents::NewRma(const QString &custName, const QString &custCom, const QString &inqNo,
                                                       const QString &productCode, const QString &mask)
{
    auto rma = As<data::IRMA>(data::NewObject(QStringLiteral("RMA")));
    rma->RMADATE().SetAsDateTime(toTDateTime(now()));
    const QString number = m_services.mainData->GetAtomicNumber(QStringLiteral("RMA"), QStringLiteral("RMA_ID"), false);
    // Checked before the mask is filled, because an empty number would otherwise go unnoticed into
    // RMANO.
    if (number.isEmpty())
        throw Exception(QStringLiteral("ID is an empty string"));
    // The drawn number becomes the value of the RID tag. A mask without that tag gives an RMANO
    // that does not contain the drawn number.
    rma->RMANO().SetAsString(BuildRmaNumber(custName, custCom, inqNo, productCode, number, mask, now().date()));
    // The category name is found through the product code. A failed query raises an error, while a
    // code that matches no product just leaves CATEGORY unset.
    auto category = m_services.mainData->Connection()->query(
        QStringLiteral("SELECT Category.CATNAME FROM (Prod INNER JOIN Category ON Prod.Category_ID = Category.Category_ID) "
                       "WHERE ProdCode = :ProdCode"),
        {{QStringLiteral(":ProdCode"), productCode}});
    if (!category)
        throw Exception(category.error());
    if (!(*category)->isEmpty())
        rma->CATEGORY().SetAsString((*category)->value(0).toString());
    rma->CUSTCOM().SetAsString(custCom);
    rma->CUSTNAME().SetAsString(custName);
    rma->PRODUCT().SetAsString(productCode);
    const QString owner = GetDefaultListValue(QStringLiteral("RMA"), QStringLiteral("OWNER"));
    // The owner from the list default takes precedence; the current operator is used only when
    // there is none. The defaults that follow have no such fallback and are assigned even when
    // empty.
    rma->RMAUSER().SetAsString(owner.isEmpty() ? operId() : owner);
    rma->RMATYPE().SetAsString(GetDefaultListValue(QStringLiteral("RMA"), QStringLiteral("RMA_TYPE")));
    rma->STATUS().SetAsString(GetDefaultListValue(QStringLiteral("RMA"), QStringLiteral("STATUS")));
    rma->AUTHORIZED().SetAsString(GetDefaultListValue(QStringLiteral("RMA"), QStringLiteral("AUTHORIZED")));
    rma->DESCR().SetAsString(GetDefaultListValue(QStringLiteral("RMA"), QStringLiteral("DESCRIPTION")));
    return rma;
}

std::shared_ptr<data::ITIMELOG> TdmFrameworkEvents::NewTimeLog()
{
    auto log = As<data::ITIMELOG>(data::NewObject(QStringLiteral("TimeLog")));
    log->OPERID().SetAsString(operId());
    bool ok = false;
    // The flag separates a setting that is missing or no number from a real 0: a 0 is written to
    // BILLMINS, while without a number the field stays unset.
    const int billMins = setting(QStringLiteral("TIMEFILE"), QStringLiteral("MinimumTimeBilled"), QString()).trimmed().toInt(&ok);
    const QString action = setting(QStringLiteral("TIMEFILE"), QStringLiteral("DefaultActionPrompt"), QString());
    if (!action.isEmpty())
        log->LOGACTION().SetAsString(action);
    // This runs after the setting has been applied, so a list default replaces
    // DefaultActionPrompt. The order of the two blocks is what gives the list precedence.
    const QString listAction = GetDefaultListValue(QStringLiteral("TIMELOG"), QStringLiteral("ACTION"));
    if (!listAction.isEmpty())
        log->LOGACTION().SetAsString(listAction);
    // The clock is read once for both ends, so their distance is exactly the billed minutes. With
    // a minimum of 15 and a start at 9:00, EDATE is 9:15; without a minimum it equals SDATE.
    const QDateTime start = now();
    log->SDATE().SetAsDateTime(toTDateTime(start));
    const int minutes = ok ? billMins : 0;
    if (minutes > 65535)
        throw Exception(QStringLiteral("Result.Billmins.AsInteger is greater than allowed"));
    if (ok)
        log->BILLMINS().SetAsInteger(minutes);
    log->EDATE().SetAsDateTime(toTDateTime(start.addSecs(qint64(minutes) * 60)));
    return log;
}

std::shared_ptr<data::ITIMELOGAUDIT> TdmFrameworkEvents::NewTimeLogAudit(const std::shared_ptr<data::ITIMELOG> &timeLog, int kind,
                                                                         const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    if (!timeLog || !inquiry)
        throw EFrameworkAssertion(QStringLiteral("NewTimeLogAudit: the time log and the inquiry must be assigned"));
    auto audit = As<data::ITIMELOGAUDIT>(data::NewObject(QStringLiteral("TimeLogAudit")));
    audit->AUDITDATE().SetAsDateTime(toTDateTime(now()));
    audit->AUDITOPER().SetAsString(operId());
    // Kind 0 is stored as D and kind 1 as E; another kind leaves AUDITCODE unset without an error.
    if (kind == 0)
        audit->AUDITCODE().SetAsString(QStringLiteral("D"));
    else if (kind == 1)
        audit->AUDITCODE().SetAsString(QStringLiteral("E"));
    // The old values are read from the time log as it stands now, so the audit has to be made
    // before the caller changes the log.
    audit->AUDITOLDSTART().SetValue(timeLog->SDATE().Value());
    audit->AUDITOLDEND().SetValue(timeLog->EDATE().Value());
    audit->AUDITOLDLOG().SetValue(timeLog->LOGMINS().Value());
    audit->AUDITOLDBILLFLAG().SetValue(timeLog->BILLABLE().Value());
    audit->AUDITOLDBILLMINS().SetValue(timeLog->BILLMINS().Value());
    audit->AUDITINQNO().SetAsString(inquiry->INQNO().AsString());
    audit->AuditConID().SetAsString(inquiry->ConID().AsString());
    audit->AUDITCONCOM().SetAsString(inquiry->CONCOM().AsString());
    return audit;
}

} // namespace kv::inquiry
