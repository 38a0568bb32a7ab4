/*
 * Lets the user pick the database of the BCM link, tries the connection and saves it only if it
 * opens. loaded() works out the choice from the two stored values, applyRules() decides when the
 * user may go on, and actionTriggered() edits the custom connection string. store() turns the
 * choice into a connection string, opens it as a test, writes it with the fixed field mappings and
 * moves on to the verify page. The custom string has no field of its own and is held in
 * m_connection between these steps.
 */
#include "bcmconfig.h"

#include "cmpagenames.h"

#include <config/core/kelvarodata.h>
#include <db/connection.h>
#include <db/datalink.h>
#include <prompter/prompter.h>

#include <QHostInfo>

namespace kv::config {

namespace {
const QString kBcm = QStringLiteral("CMLINK.BCM");
const QString kWhere = QStringLiteral("rgDatabase");
const QString kName = QStringLiteral("edDatabase");
const QString kEdit = QStringLiteral("btnEditConnection");
} // namespace

TCMBCMConfig::TCMBCMConfig(const PageContext &context) : SettingsFormPage(pages::cmBCMConfig(), context)
{
    setTitle(QStringLiteral("  Microsoft Small Business Contact Manager 2007 Link"));
    addField({QStringLiteral("lblNote"),
              QStringLiteral("The use of the Microsoft Small Business Contact Manager 2007 link with Kelvaro requires that Outlook and "
                             "BCM is installed on the current machine.\n\nIt is important to note, at this time, that Kelvaro does not "
                             "support the concept of a disconnected database when also used with contract tracking.  If you are going "
                             "to use contract tracking, you must insure that the database is never taken offline from any workstation."),
              FieldType::Note});
    // The order of the choices has to match the Where values, since the index is cast to Where and
    // back.
    addField({kWhere, QStringLiteral("Specify the BCM Database Connection:"), FieldType::Radio, {}, {}, {},
              {QStringLiteral("Database is on the current machine"), QStringLiteral("Database is shared on another machine named:"),
               QStringLiteral("Use a custom connection string (advanced)")}});
    addField({kName, QString(), FieldType::Text});
    addAction(kEdit, QStringLiteral("Edit Connection"));
}

QString TCMBCMConfig::localInstance()
{
    // Windows sets COMPUTERNAME; the host name stands in where the variable is missing or empty. A
    // machine called DESK1 gives DESK1\MSSMLBIZ.
    QString name = qEnvironmentVariable("COMPUTERNAME");
    if (name.isEmpty())
        name = QHostInfo::localHostName();
    return name + QStringLiteral("\\MSSMLBIZ");
}

QString TCMBCMConfig::connectionFor(Where where, const QString &typedName, const QString &custom)
{
    switch (where) {
    case Current: return baseConnection() + localInstance();
    // A bare machine name gets the default instance, so SERVER2 becomes SERVER2\MSSMLBIZ; a name
    // with a backslash, such as SERVER2\SALES, is used as typed.
    case Shared: return baseConnection() + typedName + (typedName.contains(QLatin1Char('\\')) ? QString() : QStringLiteral("\\MSSMLBIZ"));
    // Used whole, without baseConnection(), so it must be a complete connection string.
    case Custom: return custom;
    case None: break;
    }
    // No choice gives an empty string, which store() takes as nothing to do.
    return {};
}

QString TCMBCMConfig::attachError(const QString &driverMessage)
{
    // Drops the bracketed prefixes of a driver message: "[Driver][Server]Login failed" becomes
    // "Login failed". Without a bracket lastIndexOf() gives -1, the start becomes 0 and the whole
    // message stays.
    const QString message = driverMessage.mid(driverMessage.lastIndexOf(QLatin1Char(']')) + 1);
    return QStringLiteral("There was an error attaching to the specified database:\r\n\r\n") + message + QStringLiteral("\r\n\r\n")
           + QStringLiteral("Please verify that you can connect to this database using") + QStringLiteral("\r\n")
           + QStringLiteral("BCM and retry.  If you renamed the local database on this") + QStringLiteral("\r\n")
           + QStringLiteral("computer, try using the shared option, entring the system") + QStringLiteral("\r\n")
           + QStringLiteral("name followed by a \\ and the new database name.");
}

const QList<QPair<QString, QString>> &TCMBCMConfig::fixedMappings()
{
    // store() writes all these pairs after each successful test, replacing whatever the group held
    // under the same keys.
    static const QList<QPair<QString, QString>> mappings = {
        {QStringLiteral("MAP_ContactId"), QStringLiteral("Contact.ContactId")},
        {QStringLiteral("MAP_ConName"), QStringLiteral("Contact.FullName")},
        {QStringLiteral("MAP_ConCompany"), QStringLiteral("Contact.CompanyName")},
        {QStringLiteral("MAP_conAddr1"), QStringLiteral("Contact.BusinessAddressStreet")},
        {QStringLiteral("MAP_conAddr2"), QStringLiteral("Contact.BusinessAddress")},
        {QStringLiteral("MAP_conCity"), QStringLiteral("Contact.BusinessAddressCity")},
        {QStringLiteral("MAP_conState"), QStringLiteral("Contact.BusinessAddressState")},
        {QStringLiteral("MAP_conZip"), QStringLiteral("Contact.BusinessAddressPostalCode")},
        {QStringLiteral("MAP_conCountry"), QStringLiteral("Contact.BusinessAddressCountry")},
        {QStringLiteral("MAP_conPhone"), QStringLiteral("Contact.BusinessTelephoneNumber")},
        {QStringLiteral("MAP_conFax"), QStringLiteral("Contact.BusinessFaxNumber")},
        {QStringLiteral("MAP_conEmail"), QStringLiteral("Contact.Email1Address")},
    };
    return mappings;
}

void TCMBCMConfig::loaded()
{
    const QString database = setting(kBcm, QStringLiteral("BCM_Database"));
    m_connection = setting(kBcm, QStringLiteral("BCM_Connection"));
    put(kName, database);
    Where where = None;
    // The choice itself is not stored but derived in this order. The name is compared with the
    // present machine, so DESK1\MSSMLBIZ saved on DESK1 shows as Current there and as Shared on
    // DESK2. Custom is recognised by an empty database name beside a connection string, which is
    // how store() writes it.
    if (database.compare(localInstance(), Qt::CaseInsensitive) == 0)
        where = Current;
    else if (!database.isEmpty())
        where = Shared;
    else if (!m_connection.isEmpty())
        where = Custom;
    put(kWhere, int(where));
}

void TCMBCMConfig::applyRules()
{
    const int where = index(kWhere);
    setEnabled(kName, where == Shared);
    setEnabled(kEdit, where == Custom);
    // Going on needs a complete choice: a name that is not blank for Shared, a connection string
    // for Custom. With nothing chosen the button stays off.
    enableNext(where == Current || (where == Shared && !text(kName).trimmed().isEmpty())
               || (where == Custom && !m_connection.isEmpty()));
}

void TCMBCMConfig::actionTriggered(const QString &name)
{
    if (name != kEdit)
        return;
    // Gives the prompt the local connection as a starting point when there is no string yet.
    if (m_connection.isEmpty())
        m_connection = baseConnection() + localInstance();
    const auto edited = prompter().askText(QStringLiteral("Edit Connection"), QStringLiteral("Connection string:"), m_connection);
    // Cancelling leaves m_connection as it was; confirming blank text empties it.
    if (edited)
        m_connection = edited->trimmed();
    // m_connection is not a form field, so the next button has to be worked out again by hand
    // after an edit.
    applyRules();
    refresh();
}

void TCMBCMConfig::store()
{
    const auto where = Where(index(kWhere));
    const QString typed = text(kName).trimmed();
    const QString connection = connectionFor(where, typed, m_connection);
    // Stays on the page with nothing saved or reported.
    if (connection.isEmpty())
        return;
    // Opened once and closed again: only whether the database answers counts.
    auto link = db::parseInitString(connection, QString());
    // A string that cannot be parsed is turned into a failed open, so both kinds of failure reach
    // the same message below. On failure the stored settings are left alone and the user stays on
    // the page.
    Result<std::shared_ptr<db::Connection>> opened = link ? db::Connection::open(*link, db::OpenMode::MustExist)
                                                          : Result<std::shared_ptr<db::Connection>>(link.failure());
    if (!opened) {
        prompter().error(QStringLiteral("KvConfig"), attachError(opened.error()));
        return;
    }
    opened->reset();
    // Shared keeps the name as typed, without the added instance, so SERVER2 comes back as
    // SERVER2. Custom stores an empty name, which loaded() relies on to tell it from Shared.
    setSetting(kBcm, QStringLiteral("BCM_Database"), where == Current ? localInstance() : where == Shared ? typed : QString());
    // The link module opens its database with this string as it stands.
    setSetting(kBcm, QStringLiteral("BCM_Connection"), connection);
    for (const auto &[key, value] : fixedMappings())
        setSetting(kBcm, key, value);
    saveGroups({kBcm});
    manager().ShowPage(pages::cmLinkVerify(), true);
}

} // namespace kv::config
