/*
 * Serves a running script with data about one contact and one inquiry, and carries out its
 * question to the user and its e-mail. The typed contact readers all go through CMFieldAsString,
 * so a field that reads empty becomes false, zero or the current time. InqFieldAsString is the
 * matching path for the inquiry, and address lookup and subject expansion build on it. Context has
 * to be set before a script reads fields. A failed database query is thrown, while a failed
 * contact read just gives empty text.
 */
#include "kvscriptengine.h"

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <contract/linkerrors.h>
#include <contract/linkinterfaces.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <foundation/booltext.h>
#include <foundation/fixdateutils.h>
#include <foundation/parsertools.h>
#include <prompter/prompter.h>

#include <algorithm>

namespace kv::inquiry {

TKVScriptEngine::TKVScriptEngine(ScriptServices services) : m_services(std::move(services))
{
    // Checks the member, because the parameter has already been moved from. Later methods use both
    // pointers without testing them again.
    if (!m_services.mainData || !m_services.prompter)
        throw Exception(QStringLiteral("The script engine needs the main data module and a prompter."));
}

QDateTime TKVScriptEngine::now() const
{
    return m_services.clock ? m_services.clock() : QDateTime::currentDateTime();
}

// Picks the contact to read by field: a name the link reports as an alternate mapping is read from
// m_altContactId, all others from m_contactId. A link without the alternate interface keeps the
// main contact, but one without the contact manager interface throws.
QString TKVScriptEngine::CMFieldAsString(const QString &fieldName)
{
    if (fieldName.isEmpty() || !m_services.links)
        return QString();
    const cmlinks::LinkRef link = m_services.links->CMLink();
    QString id = m_contactId;
    if (auto *alt = cmlinks::queryInterface<cmlinks::IOrvAlternateContacts>(link)) {
        if (cmlinks::valueOrRaise(alt->IsAlternateMapping(fieldName)))
            id = m_altContactId;
    }
    auto *cm = cmlinks::queryInterface<cmlinks::IOrvContactManager>(link);
    if (!cm)
        throw Exception(QStringLiteral("CM does not support IORVContactManager"));
    const Result<QString> value = cm->LoadContact(id, fieldName);
    return value.ok() ? value.value() : QString();
}

bool TKVScriptEngine::CMFieldAsBoolean(const QString &fieldName)
{
    return StrToBoolDef(CMFieldAsString(fieldName), false);
}

QDateTime TKVScriptEngine::CMFieldAsDateTime(const QString &fieldName)
{
    // Read once, so that each way of failing below returns the same moment.
    const QDateTime fallback = now();
    const QString text = CMFieldAsString(fieldName).trimmed();
    if (text.isEmpty())
        return fallback;
    // The storage form of dates first, then the locale's.
    QDateTime value = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
    if (!value.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    if (value.isValid())
        return value;
    // Text without a digit names no date (the tolerant reader would take a
    // lone word for a month name).
    if (!std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
        return fallback;
    // Last attempt, for text in the system's own date format; the fallback is also what unreadable
    // text yields.
    value = FixStrToDateTimeDef(text, fallback, FormatSettings::system(), fallback);
    return value.isValid() ? value : fallback;
}

namespace {

// A whole number; 0 for anything else ("1.5" included).
double CMFieldWhole(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

double TKVScriptEngine::CMFieldAsFloat(const QString &fieldName)
{
    return CMFieldWhole(CMFieldAsString(fieldName));
}

// Passing through double loses nothing, since a double holds every 32-bit int exactly. Text beyond
// the int range, such as "3000000000", fails the conversion and reads as 0.
int TKVScriptEngine::CMFieldAsInteger(const QString &fieldName)
{
    return int(CMFieldWhole(CMFieldAsString(fieldName)));
}

QString TKVScriptEngine::InqFieldAsString(const QString &fieldName)
{
    if (!m_inquiry)
        return QString();
    auto meta = std::dynamic_pointer_cast<data::IMetaData>(m_inquiry);
    if (!meta)
        throw Exception(QStringLiteral("invalid inquiry"));
    // Tested before FieldByName so that a script naming an unknown column gets empty text.
    if (meta->IndexOfField(fieldName) < 0)
        return QString();
    return meta->FieldByName(fieldName).AsString();
}

QString TKVScriptEngine::LookupKVUser(const QString &userId)
{
    QString id = userId;
    if (id.compare(QLatin1String("!LOPER"), Qt::CaseInsensitive) == 0)
        id = InqFieldAsString(QStringLiteral("LOPER"));
    else if (id.compare(QLatin1String("!SOPER"), Qt::CaseInsensitive) == 0)
        id = InqFieldAsString(QStringLiteral("SOPER"));
    db::Connection &connection = *m_services.mainData->Connection();
    const db::Params params{{QStringLiteral(":Id"), id}};
    auto users = connection.query(QStringLiteral("SELECT OPEMAIL FROM USERS WHERE OPERID = :Id"), params);
    if (!users)
        throw Exception(users.error());
    // A matching user row ends the search even when its OPEMAIL is empty; departments are asked
    // only when no user has this id.
    if (!(*users)->isEmpty())
        return (*users)->value(0).toString();
    auto depts = connection.query(QStringLiteral("SELECT DEPTEMAIL FROM DEPTS WHERE DEPTID = :Id"), params);
    if (!depts)
        throw Exception(depts.error());
    return (*depts)->isEmpty() ? QString() : (*depts)->value(0).toString();
}

bool TKVScriptEngine::ConfirmEmail(const QString &message)
{
    return m_services.prompter->confirm(QStringLiteral("Confirm"), message);
}

// Splits at each percent sign and tries every piece after the first as a field name. With LOPER
// holding ANN, "For %LOPER% today" splits into "For ", "LOPER" and " today" and becomes "For ANN
// today". A piece that reads empty stays as its own text, without the percent signs.
QString TKVScriptEngine::ExpandSubject(const QString &subject)
{
    const QStringList pieces = subject.split(QLatin1Char('%'));
    QString result = pieces.value(0);
    for (int i = 1; i < pieces.size(); ++i) {
        const QString value = InqFieldAsString(pieces.at(i));
        result += value.isEmpty() ? pieces.at(i) : value;
    }
    return result;
}

void TKVScriptEngine::EmailTemplateId(int templateId, const QString &subject, const QString &address)
{
    // Comes before the sender check, so an empty address is no error even where sending is
    // unavailable.
    if (address.isEmpty())
        return;
    if (!m_services.sender)
        throw Exception(QStringLiteral("E-mail templates cannot be sent from here."));
    m_services.sender->SendTemplate(m_inquiry, templateId, address, ExpandSubject(subject));
}

QString TKVScriptEngine::LookupSalesperson(const QString &salesCode)
{
    // The sales code is the setting's name within SALESEMAIL, and its value is a line of fields
    // parted by bars. An unknown code gives an empty line.
    const QString line = m_services.mainData->Settings().GetSettingDef(QStringLiteral("SALESEMAIL"), salesCode, QString());
    return GetToken(line, QStringLiteral("|"), 2);
}

} // namespace kv::inquiry
