/*
 * Shows one contact's inquiries in a grid and passes Open and New on to callbacks from the
 * services. SetContactId stores the id and runs the query. Open and New call out first and then
 * run the same query again, so the grid picks up whatever the callback changed. An id must be set
 * before New, which refuses an empty one.
 */
#include "contactinquiries.h"

#include <db/connection.h>

#include <QStringList>

namespace kv::client {

ContactInquiries::ContactInquiries(ContactInquiriesServices services) : m_services(std::move(services))
{
    QString columns = columnDefinition();
    // The grid gets one column per line, so the tabs between entries become line breaks. An entry
    // must not contain a tab itself.
    columns.replace(QLatin1Char('\t'), QStringLiteral("\r\n"));
    m_grid = std::make_unique<grid::tGridSupport>(columns, QString());
}

ContactInquiries::~ContactInquiries() = default;

QString ContactInquiries::columnDefinition()
{
    QStringList entries = {
        QStringLiteral("CATNAME=Category;100;String;1;9"),
        QStringLiteral("CONNAME=Contact;150;String;1;5"),
        QStringLiteral("CREATION_DATE=Created On;75;String;0;"),
        QStringLiteral("DEPTNAME=Department;75;String;0;"),
        QStringLiteral("DESCR=Description;175;String;1;3"),
        QStringLiteral("DDATE=Due Date;75;imagedate[20,21,22];0;"),
        QStringLiteral("CONEMAIL=E-mail;100;String;1;6"),
        QStringLiteral("ESCDATE=Escalates On;75;String;0;"),
        QStringLiteral("ESCOPER=Escalates To;75;String;0;"),
        QStringLiteral("FINISHED=Closed;75;String;1;12;"),
        QStringLiteral("CONFAX=Fax Number;75;String;0;"),
        QStringLiteral("INQNO=Inquiry #;60;String;1;1"),
        QStringLiteral("LDATE=Modified On;75;String;0;0"),
        QStringLiteral("LOPER=Modified By;75;String;0;"),
        QStringLiteral("OPENID=Opened By;75;String;0;"),
        QStringLiteral("NOPER=Owner;60;String;1;4"),
        QStringLiteral("CONPHONE=Phone;80;String;1;8"),
        QStringLiteral("PRODDESC=Product;100;String;1;10"),
        QStringLiteral("SDATE=Start Date;75;String;1;2"),
        QStringLiteral("SOPER=Started By;75;String;0;"),
        QStringLiteral("STATUS=Status;75;String;1;11"),
    };
    // arg() replaces both %1 markers, so i = 3 gives "CONUSRFLD3=User 3;75;String;0;0".
    for (int i = 1; i <= 7; ++i)
        entries << QStringLiteral("CONUSRFLD%1=User %1;75;String;0;0").arg(i);
    entries << QStringLiteral("STATE=Who/What/When;110;whowhatwhen[14,USERLOCKEDOPERID,WhenSched];1;7");
    return entries.join(QLatin1Char('\t'));
}

Result<void> ContactInquiries::SetContactId(const QString &id)
{
    m_contactId = id;
    return reload();
}

// The left joins keep an inquiry in the list when its product, owner or lock holder has no match.
// The owner is found through MIN(USERS_ID), so several USERS rows with the same OPERID still give
// one row per inquiry; a plain join on OPERID would repeat it.
Result<void> ContactInquiries::reload()
{
    // The inquiry's own columns with the names the inquiry view joins (the
    // product's category, the owner's department) and the operator holding
    // its lock.
    const QString sql = QStringLiteral(
        "SELECT I.*, C.CATNAME, D.DEPTNAME, P.PRODDESC, L.OPERID AS USERLOCKEDOPERID "
        "FROM INQUIRY I LEFT JOIN PROD P ON P.PROD_ID = I.PROD_ID "
        "LEFT JOIN CATEGORY C ON C.CATEGORY_ID = P.CATEGORY_ID "
        "LEFT JOIN USERS O ON O.USERS_ID = (SELECT MIN(U.USERS_ID) FROM USERS U WHERE U.OPERID = I.NOPER) "
        "LEFT JOIN DEPTS D ON D.DEPTS_ID = O.DEPTS_ID "
        "LEFT JOIN USERS L ON L.USERS_ID = I.USERLOCKED "
        "WHERE I.CONID = :id ORDER BY I.LDATE DESC");
    return m_grid->LoadQuery(m_services.connection, sql, {{QStringLiteral(":id"), m_contactId}}, QStringLiteral("INQUIRY_ID"));
}

bool ContactInquiries::openEnabled() const { return m_services.editInquiry && m_grid->SelectedId() > 0; }

Result<void> ContactInquiries::Open()
{
    // A missing right, selection or callback is not an error: the call succeeds without doing
    // anything, and the grid is not reloaded.
    if (!openEnabled() || !m_services.openInquiry)
        return {};
    const int id = m_grid->SelectedId();
    if (id <= 0)
        return {};
    m_services.openInquiry(id);
    // The callback returns nothing, so the result tells only whether the reload worked.
    return reload();
}

Result<void> ContactInquiries::New(const std::function<QString(const QString &name)> &fieldValue)
{
    // An empty id or a missing fieldValue is reported as an error, while a missing right or
    // callback ends quietly.
    if (m_contactId.isEmpty())
        return makeError(QStringLiteral("FContactId is empty"));
    if (!newEnabled())
        return {};
    if (!fieldValue)
        return makeError(QStringLiteral("Owner does nt support exptected IFieldStringValue interface"));
    // Each pair is the INQUIRY column to fill and the name to ask the dialog for; CONPHONE, for
    // example, takes the dialog's PHONE.
    const std::pair<const char *, const char *> copies[] = {
        {"CONNAME", "CONNAME"}, {"CONCOM", "CONCOM"}, {"CONPHONE", "PHONE"}, {"CONFAX", "FAX"},
        {"CONEMAIL", "EMAIL"},  {"CONCITY", "CITY"},  {"CONSTATE", "STATE"}, {"CONZIP", "ZIP"},
        {"CONADDR1", "ADDR1"},  {"CONADDR2", "ADDR2"}, {"EXTENSION", "EXT"},
    };
    QHash<QString, QString> values;
    for (const auto &[column, name] : copies)
        values.insert(QString::fromLatin1(column), fieldValue(QString::fromLatin1(name)));
    m_services.newInquiry(m_contactId, values);
    return reload();
}

} // namespace kv::client
