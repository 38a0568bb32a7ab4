/*
 * Gives a test a freshly created schema in the database its base fixture opens, plus short helpers
 * that write and read rows there. SetUp has to succeed before a helper runs, because they all work
 * through the inherited db on the tables it created.
 */
#include "contactsfixture.h"

#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>

namespace kvtest {

QString standardStandAloneConfig()
{
    return QStringList{
        QStringLiteral("MAP_ContactId=CONTACTS_ID"), QStringLiteral("MAP_ConName=CONTACT"),
        QStringLiteral("MAP_ConCompany=COMPANY"),    QStringLiteral("MAP_conCity=CITY"),
        QStringLiteral("MAP_conPhone=PHONE"),        QStringLiteral("MAP_conEmail=EMAIL"),
        QStringLiteral("MAP_conNotepad=NOTES"),
    }.join(QStringLiteral("\r\n"));
}

void ContactsDbTest::SetUp()
{
    DbTest::SetUp();
    // A fatal failure or a skip in the base ends only the base's SetUp, so it is checked here
    // before db is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    kv::schema::installCanonicalNames();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("first-secret");
    auto created = kv::newdb::createSchema(*db, options);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
}

qint64 ContactsDbTest::addContact(const QMap<QString, QVariant> &columns)
{
    kv::db::Params values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        values.append({it.key(), it.value()});
    auto key = db->insert(QStringLiteral("CONTACTS"), QStringLiteral("CONTACTS_ID"), values);
    EXPECT_TRUE(key.ok()) << key.error().toStdString();
    return key.valueOr(-1);
}

void ContactsDbTest::putSettingsGroup(const QString &group, const QString &text)
{
    // Removing the old row first makes this a replacement: two calls for one group leave one row,
    // with the later text.
    exec(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE DataKey = :k"), {{QStringLiteral(":k"), group}});
    auto key = db->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                          {{QStringLiteral("DataKey"), group}, {QStringLiteral("Data"), text}});
    ASSERT_TRUE(key.ok()) << key.error().toStdString();
}

QVariant ContactsDbTest::contactColumn(qint64 id, const QString &column)
{
    // A column name cannot be bound as a parameter, so it is pasted in and must be a valid column
    // name; the id is bound.
    auto v = db->scalar(QStringLiteral("SELECT %1 FROM CONTACTS WHERE CONTACTS_ID = :id").arg(column),
                        {{QStringLiteral(":id"), id}});
    EXPECT_TRUE(v.ok()) << v.error().toStdString();
    return v.valueOr(QVariant());
}

} // namespace kvtest
