// New databases on both engines: the tables and columns of the schema in
// their order, identity keys that are never reused, the first rows, the same
// result every time, and the check that names what an older database lacks.

#include <newdb/demoserver.h>
#include <newdb/newdatabase.h>
#include <secrets/passwordhash.h>
#include <schema/catalog.h>
#include <schema/schemacheck.h>

#include <dbfixture.h>
#include <testsupport.h>

#include <registry/iniregistry.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Only the password is set here, and every other option keeps the default of its type. Tests that
// need a refusal pass an empty password or overwrite one field of the returned value.
newdb::NewDatabaseOptions options(const QString &password = QStringLiteral("first-Pass"))
{
    newdb::NewDatabaseOptions o;
    o.supervisorPassword = password;
    return o;
}

// Each test starts on an empty database of the engine it was instantiated for. The schema is made
// by an explicit call to create() rather than in SetUp, because the refusal tests need the
// database before the schema exists.
class NewDatabase : public kvtest::DbTest {
protected:
    // The fatal assertion ends only this helper. After a failed creation the calling test goes on,
    // with the failure already recorded.
    void create()
    {
        auto r = newdb::createSchema(*db, options());
        ASSERT_TRUE(r) << r.error().toStdString();
    }

    // Results are returned as text so that one helper serves counts, flags and strings on both
    // engines. A failed query records a failure without stopping the test and yields an empty
    // string, which is also what a NULL yields, so tests that care about NULL query the connection
    // directly.
    QString value(const QString &sql)
    {
        auto v = db->scalar(sql);
        EXPECT_TRUE(v) << (v ? std::string() : v.error().toStdString());
        return v ? v->toString() : QString();
    }

    // Everything that makes up the database: each relation with its columns
    // and declared types, then the rows of every table in key order (the
    // salted password hash left out).
    QStringList dump(db::Connection &c)
    {
        // The lines follow a fixed order: relations, then declared types, then rows. Two dumps can
        // therefore be compared as plain lists, and the first difference shows where two databases
        // part.
        QStringList out;
        auto live = schema::describeDatabase(c);
        EXPECT_TRUE(live);
        for (const schema::LiveRelation &r : *live)
            out << r.name + QLatin1Char(':') + r.columns.join(QLatin1Char(','));
        // The engines describe themselves differently. PostgreSQL gives one row for each column,
        // with its default, nullability and identity flag. SQLite keeps the text of each CREATE
        // statement, which already holds all of that and covers indexes and views too. An
        // automatic SQLite index has no statement, so its concatenation is NULL and its line comes
        // out empty.
        auto types = c.query(isPg() ? QStringLiteral("SELECT table_name, column_name, data_type, column_default, "
                                                     "is_nullable, is_identity FROM information_schema.columns "
                                                     "WHERE table_schema = current_schema() ORDER BY 1, ordinal_position")
                                    : QStringLiteral("SELECT name || ':' || sql FROM sqlite_master ORDER BY name"));
        EXPECT_TRUE(types);
        for ((*types)->first(); !(*types)->eof(); (*types)->next()) {
            QStringList row;
            for (int i = 0; i < (*types)->fieldCount(); ++i)
                row << (*types)->value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
        for (const schema::Table &t : schema::tables()) {
            // Without the ORDER BY an engine may return rows in any order, and equal databases
            // could give different dumps. Table and key names are put into the text because SQL
            // cannot bind identifiers as parameters.
            auto rows = c.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(t.name), QLatin1String(t.key)));
            EXPECT_TRUE(rows);
            for ((*rows)->first(); !(*rows)->eof(); (*rows)->next()) {
                QStringList row;
                for (int i = 0; i < (*rows)->fieldCount(); ++i) {
                    // The salt makes the hash differ in each database even for the same password.
                    // The name is compared without regard to case, so the exclusion holds whether
                    // the engine reports it folded or as declared.
                    if ((*rows)->fieldName(i).compare(QLatin1String("OPPASSHASH"), Qt::CaseInsensitive) != 0)
                        row << (*rows)->value(i).toString();
                }
                out << QLatin1String(t.name) + QLatin1Char('=') + row.join(QLatin1Char('|'));
            }
        }
        return out;
    }
};

TEST_P(NewDatabase, EveryTableHasTheColumnsOfTheSchemaInOrder)
{
    create();
    auto live = schema::describeDatabase(*db);
    ASSERT_TRUE(live) << live.error().toStdString();
    // PostgreSQL folds unquoted names to lower case and SQLite keeps them as written, so both
    // sides are lowered before they are matched.
    QHash<QString, schema::LiveRelation> byName;
    for (const auto &r : *live)
        byName.insert(r.name.toLower(), r);
    // A view the catalogue lists without a definition is not created, so only defined ones count
    // towards the relations expected. With 3 tables and 2 views of which 1 is defined, 4 relations
    // must exist, and an unexpected extra one breaks the equality.
    qsizetype definedViews = 0;
    for (const schema::View &v : schema::views())
        definedViews += v.defined() ? 1 : 0;
    EXPECT_EQ(byName.size(), qsizetype(schema::tables().size()) + definedViews);
    for (const schema::Table &t : schema::tables()) {
        SCOPED_TRACE(t.name);
        // This has to stop the test when the table is absent: operator[] on the next line would
        // otherwise insert an empty relation and hide the real reason.
        ASSERT_TRUE(byName.contains(QString::fromLatin1(t.name).toLower()));
        const schema::LiveRelation &r = byName[QString::fromLatin1(t.name).toLower()];
        EXPECT_FALSE(r.isView);
        QStringList expected;
        for (const schema::Column &c : t.columns)
            expected << QString::fromLatin1(c.name).toLower();
        // The names are collected in lists, not sets, so a column in the wrong place fails as
        // surely as a missing one.
        QStringList got;
        for (const QString &c : r.columns)
            got << c.toLower();
        EXPECT_EQ(got, expected);
    }
    // The same database is then put through the check that the product code offers, so the test
    // also shows that this check reports nothing for a fresh schema.
    auto diff = schema::compareWithSchema(*db);
    ASSERT_TRUE(diff);
    EXPECT_TRUE(diff->isEmpty()) << diff->lines().join(QLatin1Char('\n')).toStdString();
}

TEST_P(NewDatabase, KeysAreIdentityColumns)
{
    create();
    for (const schema::Table &t : schema::tables()) {
        SCOPED_TRACE(t.name);
        if (isPg()) {
            // The stored names are folded to lower case in PostgreSQL, so the bound names go
            // through lower() to match them.
            auto identity = db->scalar(QStringLiteral("SELECT is_identity FROM information_schema.columns WHERE "
                                                      "table_schema = current_schema() AND table_name = lower(:t) "
                                                      "AND column_name = lower(:c)"),
                                       {{QStringLiteral(":t"), QLatin1String(t.name)}, {QStringLiteral(":c"), QLatin1String(t.key)}});
            ASSERT_TRUE(identity);
            // An identity column must be of an integer type, so a table keyed by text is expected
            // to answer NO. The column lookup is dereferenced directly, which relies on each
            // table's key naming one of its own columns.
            const bool textKey = t.column(QLatin1String(t.key))->type == schema::ColumnType::Text;
            EXPECT_EQ(identity->toString(), textKey ? QStringLiteral("NO") : QStringLiteral("YES"));
        } else {
            auto info = db->query(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(t.name)));
            ASSERT_TRUE(info);
            bool found = false;
            for ((*info)->first(); !(*info)->eof(); (*info)->next()) {
                if ((*info)->value(QStringLiteral("name")).toString() == QLatin1String(t.key)) {
                    found = true;
                    EXPECT_EQ((*info)->value(QStringLiteral("pk")).toInt(), 1);
                }
            }
            // Without this flag a table that lacks its key column would pass, because the loop
            // would run through without checking anything.
            EXPECT_TRUE(found);
        }
    }
}

TEST_P(NewDatabase, SecondaryIndexesExist)
{
    create();
    int expected = 0;
    for (const schema::Table &t : schema::tables())
        expected += int(t.indexes.size());
    // This guards the comparison below: if the catalogue lost its index lists, 0 expected and 0
    // found would agree and the test would prove nothing.
    EXPECT_GT(expected, 20);
    // Both engines also create indexes of their own for primary keys and unique constraints. The
    // name patterns leave those out, so that only the indexes the catalogue declares are counted.
    const QString count = isPg() ? value(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() "
                                                       "AND indexname NOT LIKE '%pkey'"))
                                 : value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                                        "AND name NOT LIKE 'sqlite_autoindex%'"));
    EXPECT_EQ(count.toInt(), expected);
}

TEST_P(NewDatabase, DeletedKeysAreNotReused)
{
    create();
    // Deleting the newest row is the case that matters. A plain SQLite integer key takes the
    // highest existing key plus one, so if this row got key 1 and was deleted, the next would get
    // 1 again. Keys that are never reused must give 2 or more.
    auto first = db->insert(QStringLiteral("CATEGORY"), QStringLiteral("CATEGORY_ID"), {{QStringLiteral("CATNAME"), QStringLiteral("A")}});
    ASSERT_TRUE(first) << first.error().toStdString();
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM CATEGORY WHERE CATEGORY_ID = %1").arg(*first)));
    auto second = db->insert(QStringLiteral("CATEGORY"), QStringLiteral("CATEGORY_ID"), {{QStringLiteral("CATNAME"), QStringLiteral("B")}});
    ASSERT_TRUE(second);
    EXPECT_GT(*second, *first);
}

TEST_P(NewDatabase, StoredTypesFlagsTextAndDates)
{
    create();
    // FINISHED is left out on purpose, so that the value read back below comes from the column
    // default and not from the insert.
    auto id = db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                         {{QStringLiteral("INQNO"), QStringLiteral("1-0001")},
                          {QStringLiteral("CATEGORY"), QStringLiteral("Hardware")},
                          {QStringLiteral("SDATE"), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))}});
    ASSERT_TRUE(id) << id.error().toStdString();
    // Yes/no columns default to 0 and are never NULL.
    auto finished = db->scalar(QStringLiteral("SELECT FINISHED FROM INQUIRY"));
    ASSERT_TRUE(finished) << finished.error().toStdString();
    EXPECT_FALSE(finished->isNull());
    EXPECT_EQ(finished->toInt(), 0);
    // Comparing with 0 in SQL also fixes the kind of column: PostgreSQL has no comparison between
    // a boolean and an integer, so the flag has to be stored as a number for this query to run at
    // all.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0")), QStringLiteral("1"));
    // The statement must be refused by the column's constraint. It needs the row inserted above,
    // since an update that touches no row would succeed even without a constraint.
    EXPECT_FALSE(db->execute(QStringLiteral("UPDATE INQUIRY SET FINISHED = NULL")));
    // Text compares without regard to case; memo is plain text.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE CATEGORY = 'HARDWARE'")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE INQNO = '1-0001'")), QStringLiteral("1"));
    // A literal takes its type from the column it is compared with, while a bound value can arrive
    // with a type of its own and select a different comparison. The bound form is therefore tested
    // separately from the literal one.
    auto bound = db->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE CATEGORY = :c"),
                            {{QStringLiteral(":c"), QStringLiteral("hardWARE")}});
    ASSERT_TRUE(bound) << bound.error().toStdString();
    EXPECT_EQ(bound->toInt(), 1) << "a bound value compares without regard to case too";
    // LIKE and IN are checked apart from the equals sign because an engine can apply different
    // case rules to them. SQLite's LIKE ignores ASCII case by default, while its equality follows
    // the collation of the column.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE CATEGORY LIKE 'hard%'")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE CATEGORY IN ('HARDWARE', 'x')")), QStringLiteral("1"));
    // Date-times sort and compare as date-times.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE SDATE < '2026-03-04 05:06:08'")), QStringLiteral("1"));
    // The stored time is 05:06:07, one second from either bound, so both counts are 1 only if
    // seconds are kept and the stored form sorts like the literal. For dates held as text, a T in
    // place of the space would sort after it and make the earlier comparison with 05:06:08 fail.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE SDATE > '2026-03-04 05:06:06'")), QStringLiteral("1"));
    // The widened mail header columns take long values on both engines.
    auto mail = db->insert(QStringLiteral("EMAILINBOX"), QStringLiteral("EMAILINBOX_ID"),
                           {{QStringLiteral("EMAILFROM"), QString(200, QLatin1Char('f'))},
                            {QStringLiteral("SUBJECT"), QString(190, QLatin1Char('s'))}});
    // PostgreSQL rejects a value longer than its declared length, while SQLite does not enforce
    // such lengths. The PostgreSQL run is the one that would notice if these columns were too
    // narrow.
    ASSERT_TRUE(mail) << mail.error().toStdString();
}

TEST_P(NewDatabase, FirstRowsOfANewInstallation)
{
    create();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM UNIQNUMS")), QStringLiteral("4"));
    EXPECT_EQ(value(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = 'inquiry'")), QStringLiteral("10000"));
    EXPECT_EQ(value(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = 'BUGS'")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT FIELDNAME FROM UNIQNUMS WHERE TABLE_NAME = 'BUGS'")), QStringLiteral("BUGID"));
    EXPECT_EQ(value(QStringLiteral("SELECT ESCDESC FROM PRIORITY WHERE PRIORITY_ID = 1")), QStringLiteral("Normal"));
    // The query returns several rows and the helper keeps the first, so this says that High has
    // the lowest IMPORTANCE, not that it is the only priority.
    EXPECT_EQ(value(QStringLiteral("SELECT ESCDESC FROM PRIORITY ORDER BY IMPORTANCE")), QStringLiteral("High"));
    // BETWEEN includes both ends, so tokens 2 to 7 span 7 - 2 + 1 = 6 values.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LINKLAUNCH WHERE LINKTOKEN BETWEEN 2 AND 7")), QStringLiteral("6"));
    EXPECT_EQ(value(QStringLiteral("SELECT DEPTID FROM DEPTS")), QStringLiteral("SUPPORT"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GLOBALSETTINGS WHERE DataKey = 'stickynotes'")), QStringLiteral("1"));
    // A settings value is a block of name=value lines, and even a single line ends with a carriage
    // return and line feed. The comparison is exact, so a missing line end fails.
    EXPECT_EQ(value(QStringLiteral("SELECT Data FROM GLOBALSETTINGS WHERE DataKey = 'POSTOFFICE'")),
              QStringLiteral("SENDMETHOD=POSTOFFICE\r\n"));
    // A first inquiry can be created and saved: its default priority is named,
    // and its Line may stay blank.
    EXPECT_EQ(value(QStringLiteral("SELECT Data FROM GLOBALSETTINGS WHERE DataKey = 'Priority'")),
              QStringLiteral("PriorityDefault=Normal\r\nEvalPrDefaultDefault=0\r\n"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM LISTS WHERE TABLE_NAME = 'INQUIRY' AND FIELD_NAME = 'LINE' AND ALLOW_BLANK <> 0")),
              QStringLiteral("1"));

    auto user = db->query(QStringLiteral("SELECT * FROM USERS"));
    ASSERT_TRUE(user);
    // The fields below are read from the first row, so the test stops here unless there is exactly
    // one user.
    ASSERT_EQ((*user)->rowCount(), 1);
    (*user)->first();
    EXPECT_EQ((*user)->value(QStringLiteral("OPERID")).toString(), QStringLiteral("ADMIN"));
    EXPECT_EQ((*user)->value(QStringLiteral("SUPERVISOR")).toInt(), 1);
    EXPECT_EQ((*user)->value(QStringLiteral("USERACTIVE")).toInt(), 1);
    EXPECT_EQ((*user)->value(QStringLiteral("SEC_VIEW_ALL")).toInt(), 1);
    // The department is linked by the key the database assigned to its row, so the expected value
    // is queried and not written as a constant.
    EXPECT_EQ((*user)->value(QStringLiteral("DEPTS_ID")).toString(), value(QStringLiteral("SELECT DEPTS_ID FROM DEPTS")));
    // The password must be kept only as a hash, so the other password column stays NULL rather
    // than holding text.
    EXPECT_TRUE((*user)->isNull(QStringLiteral("OPPASS")));
    const QString hash = (*user)->value(QStringLiteral("OPPASSHASH")).toString();
    // The prefix names the algorithm. The string also carries its salt and cost parameters, which
    // is why verifyPassword needs nothing but this text and the password.
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    EXPECT_FALSE(hash.contains(QStringLiteral("first-Pass")));
    EXPECT_TRUE(kv::secrets::verifyPassword(hash, QStringLiteral("first-Pass")));
    // The two passwords differ only in the case of one letter. Text columns compare without regard
    // to case, but passwords must not.
    EXPECT_FALSE(kv::secrets::verifyPassword(hash, QStringLiteral("first-pass")));

    // The supervisor's module list names every module (without one no module may be used).
    EXPECT_EQ(value(QStringLiteral("SELECT DATA FROM USERSETTINGS WHERE OPERID = 'ADMIN' AND [KEY] = 'TABSECURITY' "
                                   "AND USERS_ID = (SELECT USERS_ID FROM USERS WHERE OPERID = 'ADMIN')")),
              QStringLiteral("BUGS;CONTACTS;EMAIL;HISTORY;HOTTIPS;CURRENT;RMA;INFOBASE;SENDEMAIL"));
}

TEST_P(NewDatabase, RefusesADatabaseThatHoldsTables)
{
    // One unrelated table is enough for a refusal. The message must name it, so that a user can
    // see which content stands in the way, and the name is matched in either case because
    // PostgreSQL folds it.
    exec(QStringLiteral("CREATE TABLE SOMETHING (A integer)"));
    auto r = newdb::createSchema(*db, options());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().contains(QStringLiteral("SOMETHING"), Qt::CaseInsensitive)) << r.error().toStdString();
}

TEST_P(NewDatabase, RefusesAMissingPasswordBeforeTouchingTheDatabase)
{
    auto r = newdb::createSchema(*db, options(QString()));
    ASSERT_FALSE(r);
    // An error alone would not show that nothing was written, so the database is read back and
    // must hold no relation at all.
    auto live = schema::describeDatabase(*db);
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->isEmpty());
}

TEST_P(NewDatabase, ACreatedDatabaseIsTheSameEveryTime)
{
    create();
    const QStringList first = dump(*db);
    auto other = kvtest::TestDatabase::create(GetParam());
    ASSERT_TRUE(other) << other.error().toStdString();
    // The second database is made through its data link, whereas the first used an open
    // connection, so the two entry points are compared as well. The password differs too, and
    // since the hash is left out of the dump, equal dumps show that it influences nothing else.
    auto created = newdb::createDatabase((*other)->dataLink(), options(QStringLiteral("another")));
    ASSERT_TRUE(created) << created.error().toStdString();
    const QStringList second = dump(**created);
    // Two empty dumps would also be equal, so a minimum length makes sure there is something to
    // compare.
    EXPECT_GT(first.size(), 55);
    EXPECT_EQ(first, second);
}

TEST_P(NewDatabase, CheckNamesWhatAnOlderDatabaseLacks)
{
    create();
    // The columns are dropped in the opposite order to the one expected in the report, which shows
    // that the report does not follow the order of removal.
    exec(QStringLiteral("ALTER TABLE USERS DROP COLUMN OPPASSHASH"));
    exec(QStringLiteral("ALTER TABLE USERS DROP COLUMN OP_CM_PASSWORD_PROT"));
    exec(QStringLiteral("DROP TABLE CURRENTVIEWS"));
    auto diff = schema::compareWithSchema(*db);
    ASSERT_TRUE(diff) << diff.error().toStdString();
    EXPECT_EQ(diff->missingTables, QStringList{QStringLiteral("CURRENTVIEWS")});
    // With exactly two entries here, the columns of the dropped table are not reported one by one:
    // the table appears once, in missingTables. The assertion also protects the indexing that
    // follows.
    ASSERT_EQ(diff->missingColumns.size(), 2);
    EXPECT_EQ(diff->missingColumns[0].table, QStringLiteral("USERS"));
    EXPECT_EQ(diff->missingColumns[0].column, QStringLiteral("OP_CM_PASSWORD_PROT"));
    EXPECT_EQ(diff->missingColumns[1].column, QStringLiteral("OPPASSHASH"));
    EXPECT_EQ(diff->lines(), QStringList({QStringLiteral("missing table CURRENTVIEWS"),
                                          QStringLiteral("missing column USERS.OP_CM_PASSWORD_PROT"),
                                          QStringLiteral("missing column USERS.OPPASSHASH")}));

    // The statement the schema gives for a missing column repairs it.
    const auto engine = isPg() ? schema::Engine::PostgreSQL : schema::Engine::SQLite;
    const schema::Table &users = *schema::findTable(u"USERS");
    // USERS still holds the supervisor's row, so the statement must work on a table that is not
    // empty. Both engines refuse to add a NOT NULL column without a default in that case. The
    // column also lands at the end of the table, which the comparison has to accept.
    exec(schema::addColumnStatement(engine, users, *users.column(u"OPPASSHASH")));
    exec(schema::addColumnStatement(engine, users, *users.column(u"OP_CM_PASSWORD_PROT")));
    exec(QString::fromUtf8(schema::findTable(u"CURRENTVIEWS")->create(engine)));
    diff = schema::compareWithSchema(*db);
    ASSERT_TRUE(diff);
    EXPECT_TRUE(diff->isEmpty()) << diff->lines().join(QLatin1Char('\n')).toStdString();
}

KV_DB_INSTANTIATE(NewDatabase);

TEST(NewPostgresDatabase, IsCreatedOnTheServerWhenMissing)
{
    KV_REQUIRE_PG();
    db::DataLink link = kvtest::pgAdminLink();
    // DROP DATABASE below uses the name unquoted, so PostgreSQL folds it to lower case. Lowering
    // it here keeps the created and the dropped name the same.
    link.database = kvtest::uniqueName(QStringLiteral("kv_newdb_")).toLower();
    {
        // The inner block closes the connection to the new database before the clean-up tries to
        // drop it.
        auto created = newdb::createDatabase(link, options());
        ASSERT_TRUE(created) << created.error().toStdString();
        auto diff = schema::compareWithSchema(**created);
        ASSERT_TRUE(diff);
        EXPECT_TRUE(diff->isEmpty());
        // A second creation finds the tables and refuses.
        auto again = newdb::createDatabase(link, options());
        EXPECT_FALSE(again);
    }
    // A database cannot be dropped from a session connected to it, so a second connection through
    // the administrative link does it. FORCE ends sessions that are still open there, which would
    // otherwise make the drop fail.
    auto admin = db::Connection::open(kvtest::pgAdminLink());
    ASSERT_TRUE(admin);
    ASSERT_TRUE((*admin)->execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(link.database)));
}

TEST(NewSqliteDatabase, FailedCreationsLeaveNothingHalfMade)
{
    QTemporaryDir dir;
    db::DataLink link;
    link.provider = db::Provider::SQLite;
    link.providerName = QStringLiteral("SQLite");
    link.dataSource = dir.filePath(QStringLiteral("new.db"));
    newdb::NewDatabaseOptions o = options();
    o.supervisorId = QStringLiteral("TOO-LONG-ID"); // refused before anything is made
    EXPECT_FALSE(newdb::createDatabase(link, o));
    // Opening an SQLite database for creation makes a file, so its absence shows that the options
    // were checked before the file was opened.
    EXPECT_FALSE(QFileInfo::exists(link.dataSource));

    // A failure inside the transaction: a table of the schema exists as a view.
    o = options();
    {
        // This connection makes the file and the view, and closes at the end of the block, so that
        // createDatabase then meets an existing file which nobody holds open.
        auto c = db::Connection::open(link, db::OpenMode::CreateIfMissing);
        ASSERT_TRUE(c);
        ASSERT_TRUE((*c)->execute(QStringLiteral("CREATE VIEW USERS AS SELECT 1 AS X")));
    }
    auto r = newdb::createDatabase(link, o);
    ASSERT_FALSE(r);
    EXPECT_TRUE(QFileInfo::exists(link.dataSource)) << "an existing file is never removed";
    auto c = db::Connection::open(link);
    ASSERT_TRUE(c);
    auto live = schema::describeDatabase(**c);
    ASSERT_TRUE(live);
    // The one relation left is the view made above. A table created before the clash and not
    // undone would raise the count.
    EXPECT_EQ(live->size(), 1) << "the failed creation was rolled back";
}

// Two creations of one new SQLite database at once: never do both succeed,
// and one that reports success has its database whole afterwards (the other
// never removes a file it did not make).
TEST(NewSqliteDatabase, TwoCreationsAtOnceLeaveTheWinnersDatabase)
{
    // How the two threads interleave is left to chance, so the race is run several times, each in
    // a folder of its own so that no round sees the file of another.
    for (int round = 0; round < 8; ++round) {
        QTemporaryDir dir;
        db::DataLink link;
        link.provider = db::Provider::SQLite;
        link.providerName = QStringLiteral("SQLite");
        link.dataSource = dir.filePath(QStringLiteral("race.db"));
        std::atomic<int> ready = 0;
        // Each thread writes only its own element and both are read after the joins, so the array
        // needs no further locking.
        bool ok[2] = {false, false};
        auto create = [&](int i) {
            // Each thread announces itself and then spins until both have arrived. Without this
            // the first could finish before the second had started, and the two creations would
            // seldom overlap.
            ++ready;
            while (ready < 2) {
            }
            auto c = newdb::createDatabase(link, options());
            ok[i] = c.ok();
        };
        std::thread a(create, 0), b(create, 1);
        a.join();
        b.join();
        EXPECT_FALSE(ok[0] && ok[1]) << "round " << round;
        // Both may fail, for instance when each gets in the other's way. That is an accepted
        // outcome, and such a round has no database to examine.
        if (!ok[0] && !ok[1])
            continue;
        ASSERT_TRUE(QFileInfo::exists(link.dataSource)) << "round " << round;
        auto c = db::Connection::open(link);
        ASSERT_TRUE(c);
        auto diff = schema::compareWithSchema(**c);
        ASSERT_TRUE(diff);
        EXPECT_TRUE(diff->isEmpty()) << "round " << round;
    }
}

TEST(DemoServerFolder, HoldsTheDataLinkTheFoldersAndTheRegistryValue)
{
    QTemporaryDir dir;
    // An INI file in the temporary folder stands in for the registry, so the test changes no
    // settings of the machine. The options hold only a pointer to it, so it must outlive the call.
    registry::IniRegistry reg(dir.filePath(QStringLiteral("registry.ini")));
    newdb::DemoServerOptions o;
    o.folder = dir.filePath(QStringLiteral("server"));
    o.database = options();
    o.registry = &reg;
    auto udl = newdb::createDemoServerFolder(o);
    ASSERT_TRUE(udl) << udl.error().toStdString();
    // Canonical paths resolve symbolic links, so the comparison still holds where the temporary
    // folder is reached through one.
    EXPECT_EQ(QFileInfo(*udl).canonicalFilePath(),
              QFileInfo(dir.filePath(QStringLiteral("server/Configuration/KvConfig.udl"))).canonicalFilePath());
    for (const char *sub : {"PostOfficeBoxes/In", "PostOfficeBoxes/Out", "PostOfficeBoxes/Sent",
                            "PostOfficeBoxes/Deleted", "Links", "JOBQUEUE", "Configuration"})
        EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("server/") + QLatin1String(sub))).isDir()) << sub;

    auto link = db::readDataLink(*udl);
    ASSERT_TRUE(link) << link.error().toStdString();
    EXPECT_EQ(link->provider, db::Provider::SQLite);
    // The property keeps the text as the link file stores it, while link->dataSource is the path
    // that gets opened. The two are checked separately.
    EXPECT_EQ(link->properties.value(QStringLiteral("Data Source")), newdb::demoDataSource());
    // In the permission check that follows, the mask 0x0777 drops Qt's separate owner bits, which
    // would upset the equality. Read and write for the user are 0x0400 and 0x0200, so the result
    // must be 0x0600, with nothing for group or others.
    EXPECT_TRUE(QFileInfo(link->dataSource).isFile());
    // The database holds password hashes: its owner alone may read it.
    EXPECT_EQ(QFileInfo(link->dataSource).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    auto c = db::Connection::open(*link);
    ASSERT_TRUE(c);
    auto diff = schema::compareWithSchema(**c);
    ASSERT_TRUE(diff);
    EXPECT_TRUE(diff->isEmpty());

    EXPECT_EQ(reg.readString(registry::productKey(), registry::serverDirValue()).value_or(QString()),
              QDir::toNativeSeparators(QFileInfo(o.folder).absoluteFilePath()));

    // A second run leaves the existing folder alone.
    auto again = newdb::createDemoServerFolder(o);
    EXPECT_FALSE(again);
}

TEST(KvNewDatabaseTool, CreatesADemoFolderAndChecksIt)
{
    QTemporaryDir dir;
    const QString pw = dir.filePath(QStringLiteral("pw.txt"));
    QFile f(pw);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file ends with a line break, as an editor would leave it. The password verified further
    // down has none, so the tool must strip it.
    f.write("from-a-file\n");
    f.close();
    // Standard output and error are joined, so a check does not depend on which of them the tool
    // writes to. Only the exit code is returned, and the text is collected on request.
    auto run = [](const QStringList &args, QString *out = nullptr) {
        QProcess p;
        p.start(QStringLiteral(KVNEWDATABASE_EXE), args);
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    const QString server = dir.filePath(QStringLiteral("srv"));
    EXPECT_EQ(run({QStringLiteral("--demo-server"), server}), 2) << "no password, no database";
    EXPECT_FALSE(QFileInfo::exists(server + QStringLiteral("/Configuration/KvConfig.udl")));
    ASSERT_EQ(run({QStringLiteral("--demo-server"), server, QStringLiteral("--admin-password-file"), pw}), 0);
    const QString udl = server + QStringLiteral("/Configuration/KvConfig.udl");
    QString out;
    EXPECT_EQ(run({QStringLiteral("--check"), udl}, &out), 0) << out.toStdString();

    auto c = db::Connection::openUdl(udl);
    ASSERT_TRUE(c);
    auto hash = (*c)->scalar(QStringLiteral("SELECT OPPASSHASH FROM USERS"));
    ASSERT_TRUE(hash);
    EXPECT_TRUE(kv::secrets::verifyPassword(hash->toString(), QStringLiteral("from-a-file")));
    ASSERT_TRUE((*c)->execute(QStringLiteral("ALTER TABLE USERS DROP COLUMN OPPASSHASH")));
    // The connection is released before the tool runs, so that it opens the file without another
    // holder and sees the dropped column.
    c->reset();
    // The exit codes tell the cases apart: 0 when the database matches the schema, 1 when
    // something is missing, and 2 above when no password was given.
    EXPECT_EQ(run({QStringLiteral("--check"), udl}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("missing column USERS.OPPASSHASH"))) << out.toStdString();
}

} // namespace
