/*
 * Gives each board test a newly created database and fills it through direct inserts into USERS,
 * BBSMAIN, BBSUSER and BBSPOST. SetUp has to finish first, because the helpers use the connection
 * that the base fixture supplies and the tables that createSchema makes. Tests add users and
 * boards, then pass the returned keys on to the member and post helpers. A failed insert is
 * recorded as a failure without ending the test, and helpers that return a key then return 0.
 */
#include "boardfixture.h"

#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>

namespace kvtest {

void BoardTest::SetUp()
{
    DbTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the schema would be created on a connection that may not exist.
    if (IsSkipped() || HasFatalFailure())
        return;
    kv::schema::installCanonicalNames();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("first-secret");
    auto created = kv::newdb::createSchema(*db, options);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
}

int BoardTest::addUser(const QString &operId, bool supervisor, const QVariant &deptsId)
{
    kv::db::Params values = {{QStringLiteral("OPERID"), operId}, {QStringLiteral("OPNAME"), operId.toLower()},
                             {QStringLiteral("SUPERVISOR"), supervisor ? 1 : 0}};
    // With the default argument the column is not named in the insert at all, so the schema
    // decides what it holds.
    if (deptsId.isValid())
        values.append({QStringLiteral("DEPTS_ID"), deptsId});
    auto id = db->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), values);
    // EXPECT is needed here, since ASSERT returns without a value and does not compile in a
    // function returning int.
    EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error().toStdString());
    return id.ok() ? int(*id) : 0;
}

int BoardTest::addBoard(const QString &name, bool isPublic, bool alert, const QString &defaults)
{
    auto id = db->insert(QStringLiteral("BBSMAIN"), QStringLiteral("BBS_ID"),
                         {{QStringLiteral("BBSName"), name},
                          {QStringLiteral("BBSPublic"), isPublic ? 1 : 0},
                          {QStringLiteral("BBSAlert"), alert ? 1 : 0},
                          {QStringLiteral("BBSStyle"), 0},
                          {QStringLiteral("BBSDefaults"), defaults}});
    EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error().toStdString());
    return id.ok() ? int(*id) : 0;
}

void BoardTest::addMember(int bbsId, int usersId, bool moderator, bool read, bool special)
{
    auto id = db->insert(QStringLiteral("BBSUSER"), QStringLiteral("BBSUSER_ID"),
                         {{QStringLiteral("BBS_ID"), bbsId},
                          {QStringLiteral("User_Id"), usersId},
                          {QStringLiteral("Moderator"), moderator ? 1 : 0},
                          {QStringLiteral("ReadFlag"), read ? 1 : 0},
                          {QStringLiteral("ReadSpecial"), special ? 1 : 0},
                          {QStringLiteral("EmailNotify"), 0}});
    EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error().toStdString());
}

int BoardTest::addPost(int bbsId, const QString &postedBy, const QString &subject, const QVariant &expires, int top, int left, int priority)
{
    // Note that top goes to PostPosX and left to PostPosY, the reverse of what the column names
    // suggest.
    kv::db::Params values = {{QStringLiteral("BBS_Id"), bbsId},
                             {QStringLiteral("PostedBy"), postedBy},
                             {QStringLiteral("PostedId"), 0},
                             {QStringLiteral("PostedOn"), QDateTime(QDate(2026, 1, 5), QTime(9, 30))},
                             {QStringLiteral("PostSubject"), subject},
                             {QStringLiteral("PostMessage"), QStringLiteral("{\\rtf1\\ansi Hello}")},
                             {QStringLiteral("PostColor"), 9699327},
                             {QStringLiteral("PostPriority"), priority},
                             {QStringLiteral("PostPosX"), top},
                             {QStringLiteral("PostPosY"), left},
                             {QStringLiteral("PostWidth"), 200},
                             {QStringLiteral("PostHeight"), 200}};
    if (expires.isValid())
        values.append({QStringLiteral("PostExpires"), expires});
    auto id = db->insert(QStringLiteral("BBSPOST"), QStringLiteral("BBSPost_Id"), values);
    EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error().toStdString());
    return id.ok() ? int(*id) : 0;
}

std::pair<bool, bool> BoardTest::flags(int bbsId, int usersId)
{
    auto rs = db->query(QStringLiteral("select ReadFlag, ReadSpecial from BBSUSER where BBS_ID = :b and User_Id = :u"),
                        {{QStringLiteral(":b"), bbsId}, {QStringLiteral(":u"), usersId}});
    EXPECT_TRUE(rs.ok());
    // A missing member row reads the same as a row with both flags clear, so a false pair alone
    // does not prove that the member exists.
    if (!rs.ok() || (*rs)->eof())
        return {false, false};
    return {(*rs)->value(0).toInt() != 0, (*rs)->value(1).toInt() != 0};
}

QVariant BoardTest::scalar(const QString &sql, const kv::db::Params &params)
{
    // On an error the result is an invalid QVariant, which count turns into 0; the recorded
    // failure still makes the test fail.
    auto v = db->scalar(sql, params);
    EXPECT_TRUE(v.ok()) << (v.ok() ? "" : v.error().toStdString());
    return v.ok() ? *v : QVariant();
}

} // namespace kvtest
