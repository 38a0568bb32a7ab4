/*
 * Gives each composer test a database with the schema and registered data types, a temporary
 * folder tree and a ready set of composer services. SetUp has to finish before inquiries or links
 * can be made, because both are created by type name through the registries it fills; TearDown
 * empties them again. The services point back into the fixture and read its setting strings at
 * each call, so a test may change those strings even after building a composer, but no composer
 * may outlive the fixture.
 */
#include "composefixture.h"

#include <clientprogramfixture.h>

#include <framework/framework.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <QDir>

namespace kvtest::compose {

void ComposeTest::SetUp()
{
    kvtest::widgetApplication();
    kvtest::DbTest::SetUp();
    // A skip or fatal failure in the base class ends only that function, so it has to be asked for
    // here; the steps below need a usable database.
    if (IsSkipped() || HasFatalFailure())
        return;
    kv::newdb::NewDatabaseOptions o;
    o.supervisorPassword = QStringLiteral("first-Password-1");
    auto created = kv::newdb::createSchema(*db, o);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    kv::schema::installCanonicalNames();
    // Emptied before registering, so the types are tied to this test's connection and not to one
    // from an earlier test.
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
    for (const char *sub : {"Out", "Links", "Temp"})
        QDir(root.path()).mkpath(QLatin1String(sub));
    exec(QStringLiteral("UPDATE USERS SET OPNAME = 'Ada Admin', OPEMAIL = 'ada@desk.test' WHERE OPERID = 'ADMIN'"));
    auto rs = db->query(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = 'ADMIN'"));
    // Both the query and the row are checked, since the next line dereferences the result.
    ASSERT_TRUE(rs && !(*rs)->isEmpty());
    usersId = (*rs)->value(0).toInt();
    setGlobal(QStringLiteral("PostOffice"), QStringLiteral("ManagedEmailAddress=desk@desk.test"));
}

void ComposeTest::TearDown()
{
    // Done before the base class takes down its side, because the registered types were given this
    // connection.
    kv::data::ClearRegistries();
    kvtest::DbTest::TearDown();
}

void ComposeTest::setGlobal(const QString &key, const QString &data)
{
    // Deleting first leaves one row for the key whether or not it existed, so a test can call this
    // again to replace what SetUp stored, with the same SQL on both engines.
    exec(QStringLiteral("DELETE FROM GlobalSettings WHERE DataKey = :k"), {{QStringLiteral(":k"), key}});
    exec(QStringLiteral("INSERT INTO GlobalSettings (DataKey, Data) VALUES (:k, :d)"),
         {{QStringLiteral(":k"), key}, {QStringLiteral(":d"), data}});
}

std::shared_ptr<kv::data::IINQUIRY> ComposeTest::makeInquiry(const QString &email, bool doNotEmail)
{
    // The counter is static and runs on across tests in the same process, so each call gets a new
    // number: 1-0001, then 1-0002.
    static int number = 0;
    ++number;
    auto q = kv::data::As<kv::data::IINQUIRY>(kv::data::NewObject(QStringLiteral("INQUIRY")));
    q->INQNO().SetAsString(QStringLiteral("1-%1").arg(number, 4, 10, QLatin1Char('0')));
    q->CONCOM().SetAsString(QStringLiteral("Baker & Sons"));
    q->CONNAME().SetAsString(QStringLiteral("Carla Baker"));
    q->CONEMAIL().SetAsString(email);
    q->CONFAX().SetAsString(QStringLiteral("555-0101"));
    q->CONADDR1().SetAsString(QStringLiteral("1 Mill Lane"));
    q->CONCITY().SetAsString(QStringLiteral("Leeds"));
    q->CONUSRFLD3().SetAsString(QStringLiteral("third"));
    q->CONCOUNTRY().SetAsString(QStringLiteral("England"));
    q->BILLABLE().SetAsBoolean(true);
    q->DESCR().SetAsString(QStringLiteral("Printer jams"));
    q->NOPER().SetAsString(QStringLiteral("ADMIN"));
    q->SOPER().SetAsString(QStringLiteral("ADMIN"));
    q->ConID().SetAsString(QStringLiteral("CON-1"));
    q->ORIGPROB().SetAsString(QStringLiteral("line one\r\nline two"));
    q->NOTES().SetAsString(QStringLiteral("fixed"));
    auto meta = std::dynamic_pointer_cast<kv::data::IMetaData>(q);
    // The flag is written only if the table has the column; otherwise the doNotEmail argument has
    // no effect.
    if (meta->IndexOfField(QStringLiteral("DONOTEMAIL")) >= 0)
        meta->FieldByName(QStringLiteral("DONOTEMAIL")).SetAsBoolean(doNotEmail);
    // Saved before it is returned, so queries and links can refer to the inquiry at once.
    kv::data::SaveObject(QStringLiteral("INQUIRY"), q);
    return q;
}

kv::mail::ComposerServices ComposeTest::services()
{
    kv::mail::ComposerServices s;
    s.connection = db;
    s.prompter = &prompter;
    s.user.usersId = usersId;
    s.user.operId = QStringLiteral("ADMIN");
    s.user.opName = QStringLiteral("Ada Admin");
    s.user.opEmail = QStringLiteral("ada@desk.test");
    s.user.emailIdentity = QStringLiteral("Ada Admin");
    s.user.mayAddLink = true;
    // The post office group is compared without regard to case, while "Options" and the keys must
    // match exactly. Anything else gives an empty string, which the composer sees as not set.
    s.setting = [this](const QString &group, const QString &key) -> QString {
        if (group == QLatin1String("Options") && key == QLatin1String("EmailAttachType"))
            return attachType;
        if (group.compare(QLatin1String("POSTOFFICE"), Qt::CaseInsensitive) != 0)
            return {};
        if (key == QLatin1String("SENDMETHOD"))
            return sendMethod;
        if (key == QLatin1String("MultipleSmtp"))
            return multipleSmtp;
        if (key == QLatin1String("SmtpAccounts"))
            return smtpAccounts;
        return {};
    };
    s.outFolder = out();
    s.linksFolder = links();
    s.tempFolder = root.path() + QStringLiteral("/Temp/");
    s.programVersion = QStringLiteral("5.0.0.0");
    // The link is only created and filled here; saving it is left to the caller. Its date is the
    // real time, not the fixed clock below.
    s.newLink = [](int inquiryId, const QString &conId) {
        auto link = kv::data::As<kv::data::ILINKS>(kv::data::NewObject(QStringLiteral("LINKS")));
        link->INQUIRY_ID().SetAsInteger(inquiryId);
        link->ConID().SetAsString(conId);
        link->LINKUSER().SetAsString(QStringLiteral("ADMIN"));
        link->LINKDATE().SetAsDateTime(kv::data::toTDateTime(QDateTime::currentDateTime()));
        return link;
    };
    // Zero stands for an unknown token as well as for a failed query.
    s.linkLaunchId = [this](int token) {
        auto rs = db->query(QStringLiteral("SELECT LINKLAUNCH_ID FROM LINKLAUNCH WHERE LinkToken = :t"), {{QStringLiteral(":t"), token}});
        return rs && !(*rs)->isEmpty() ? (*rs)->value(0).toInt() : 0;
    };
    // A fixed time keeps names and printed dates predictable; the test of the printed form looks
    // for its year.
    s.clock = [] { return QDateTime(QDate(2026, 3, 10), QTime(9, 30)); };
    return s;
}

QStringList ComposeTest::files(const QString &folder) const
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

int ComposeTest::count(const QString &sql) const
{
    // Minus one marks a failed or empty query, so it cannot be mistaken for a count of zero.
    auto rs = db->query(sql);
    return rs && !(*rs)->isEmpty() ? (*rs)->value(0).toInt() : -1;
}

} // namespace kvtest::compose
