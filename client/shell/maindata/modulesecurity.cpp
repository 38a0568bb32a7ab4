/*
 * Builds the operator's module rights once, in the constructor, and keeps them as flags that start
 * out false. The keyword list from the settings row switches flags on through allow(), and the
 * e-mail template right comes separately from the USERS table. Later changes in the database are
 * not seen by an existing object.
 */
#include "modulesecurity.h"

#include <framework/orvdmframework.h>
#include <framework/adorootdm.h>

#include <core/exception.h>
#include <db/connection.h>
#include <settings/usersettingstable.h>

#include <QtGlobal>

namespace kv::maindata {

TModuleSecurityData::TModuleSecurityData(db::Connection &connection, int usersId)
{
    auto settings = UserSettingsTable(connection).data(usersId, QStringLiteral("TABSECURITY"));
    if (!settings)
        throw kv::Exception(settings.error());
    // Two levels are checked: the result above tells whether the read worked, this one whether the
    // row exists.
    if (!*settings) {
        qWarning("Operator %d has no TABSECURITY row: no module is allowed until an administrator sets the rights", usersId);
    } else {
        m_hasRow = true;
        // Pieces are compared as they stand: a blank after ";" is part of the next keyword.
        const QStringList pieces = (*settings)->split(QLatin1Char(';'));
        for (const QString &piece : pieces)
            allow(piece);
    }
    auto user = connection.query(QStringLiteral("SELECT SEC_EMAIL_TEMPLATE FROM USERS WHERE USERS_ID = :user"),
                                 {{QStringLiteral(":user"), usersId}});
    if (!user)
        throw kv::Exception(user.error());
    // Independent of the keyword row, so this right can be granted even when HasAccessRow() is
    // false; without a USERS row it stays false.
    if (!user.value()->eof())
        m_templates = data::valueForColumnType(user.value()->value(0), data::TFieldType::ftBoolean).toBool();
}

void TModuleSecurityData::allow(const QString &keyword)
{
    const struct {
        const char *name;
        bool TModuleSecurityData::*flag;
    } flags[] = {
        {"BUGS", &TModuleSecurityData::m_bugs},         {"CONTACTS", &TModuleSecurityData::m_contacts},
        {"EMAIL", &TModuleSecurityData::m_email},       {"HISTORY", &TModuleSecurityData::m_history},
        {"HOTTIPS", &TModuleSecurityData::m_hotTips},   {"CURRENT", &TModuleSecurityData::m_current},
        {"RMA", &TModuleSecurityData::m_rma},           {"INFOBASE", &TModuleSecurityData::m_infobase},
        {"SENDEMAIL", &TModuleSecurityData::m_sendEmail},
    };
    // The whole keyword must match and flags are only ever set, so order and repeats do not matter
    // and unknown words are ignored. "EMAIL;sendemail" sets m_email and m_sendEmail.
    for (const auto &f : flags)
        if (keyword.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            this->*(f.flag) = true;
}

} // namespace kv::maindata
