// Statements, parameters and values on both engines.
#include <dbfixture.h>

#include <db/values.h>

#include <QDateTime>

using namespace kv::db;

namespace {

// Adds a shared table and a query helper to the two-engine fixture. Each test gets its own empty
// database, so the tests create the tables they need and can count on keys and row counts starting
// from nothing.
class ConnectionTest : public kvtest::DbTest {
protected:
    void createPeople()
    {
        // Identity, text, yes/no and date-time columns as the schema declares them per engine.
        if (isPg())
            exec(QStringLiteral("CREATE TABLE PEOPLE (PEOPLE_ID serial PRIMARY KEY, NAME varchar(50), "
                                "ACTIVE smallint, BORN timestamp, NOTE varchar(200))"));
        else
            exec(QStringLiteral("CREATE TABLE PEOPLE (PEOPLE_ID integer PRIMARY KEY AUTOINCREMENT, "
                                "NAME varchar(50) COLLATE NOCASE, ACTIVE integer, BORN datetime, NOTE varchar(200))"));
    }

    // A failed query is recorded and an empty record set returned in its place, so the caller can
    // use the pointer without a null check. The test then carries on, which is why several callers
    // assert the row count before they read values.
    std::unique_ptr<RecordSet> select(const QString &sql, const Params &params = {})
    {
        auto rs = db->query(sql, params);
        EXPECT_TRUE(rs.ok()) << rs.error().toStdString();
        return rs ? std::move(*rs) : std::make_unique<RecordSet>(QList<RecordSet::Field>{}, QList<QVariantList>{});
    }
};

TEST_P(ConnectionTest, NamedParametersAreBound)
{
    createPeople();
    // One key is given with its colon and the other without, and both must find their placeholder.
    // The quote and semicolon in the name would break or end the statement if the value were
    // pasted into it, and the number 42 goes into a text column.
    exec(QStringLiteral("INSERT INTO PEOPLE (NAME, NOTE) VALUES (:Name, :Note)"),
         {{QStringLiteral(":Name"), QStringLiteral("O'Brien; DROP TABLE PEOPLE")}, {QStringLiteral("Note"), 42}});
    // :n stands twice in the statement but is given once, so a single value has to fill both
    // places. Only the NAME half matches, as NOTE holds "42".
    auto rs = select(QStringLiteral("SELECT NAME, NOTE FROM PEOPLE WHERE NAME = :n OR NOTE = :n"),
                     {{QStringLiteral(":n"), QStringLiteral("O'Brien; DROP TABLE PEOPLE")}});
    ASSERT_EQ(rs->rowCount(), 1);
    EXPECT_EQ(rs->value(QStringLiteral("NAME")).toString(), QStringLiteral("O'Brien; DROP TABLE PEOPLE"));
    EXPECT_EQ(rs->value(QStringLiteral("NOTE")).toString(), QStringLiteral("42"));
}

TEST_P(ConnectionTest, ColonWordInsideQuotedLiteralIsNotAParameter)
{
    createPeople();
    // With parameters: the literal keeps its ":word" and "?" and only :n is bound.
    exec(QStringLiteral("INSERT INTO PEOPLE (NAME, NOTE) VALUES (:n, 'at 10:30 :note ''x:y'' ?')"),
         {{QStringLiteral(":n"), QStringLiteral("A")}});
    // Without parameters the text runs as it stands.
    exec(QStringLiteral("INSERT INTO PEOPLE (NAME, NOTE) VALUES ('B', 'see :later')"));
    // Here too a colon sits inside a literal, '%:%', next to a real parameter. Both rows match the
    // pattern, and the order by name puts A first.
    auto rs = select(QStringLiteral("SELECT NAME, NOTE FROM PEOPLE WHERE NOTE LIKE '%:%' AND NAME <> :skip ORDER BY NAME"),
                     {{QStringLiteral(":skip"), QStringLiteral("none")}});
    ASSERT_EQ(rs->rowCount(), 2);
    // The doubled quotes in the statement are an escaped quote, not the end of the literal, so
    // ":note", "x:y" and "?" all lie inside it and the stored text has single quotes around x:y.
    EXPECT_EQ(rs->value(QStringLiteral("NOTE")).toString(), QStringLiteral("at 10:30 :note 'x:y' ?"));
    rs->next();
    EXPECT_EQ(rs->value(QStringLiteral("NOTE")).toString(), QStringLiteral("see :later"));
}

TEST_P(ConnectionTest, MissingParameterValueIsAnErrorNamingIt)
{
    createPeople();
    // The value supplied is for :other, which the statement does not use, so :who is left without
    // one. The error must give both the parameter and the statement, to let a caller find the
    // faulty query.
    auto r = db->query(QStringLiteral("SELECT * FROM PEOPLE WHERE NAME = :who"), {{QStringLiteral(":other"), 1}});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QLatin1String(":who"))) << r.error().toStdString();
    EXPECT_TRUE(r.error().contains(QLatin1String("SELECT * FROM PEOPLE"))) << r.error().toStdString();
}

TEST_P(ConnectionTest, NullIsDistinctFromEmptyText)
{
    createPeople();
    // Three kinds of "nothing" are written in turn: an empty string, an invalid QVariant and a
    // null QVariant of string type. The first must stay text; the other two must both end up as
    // NULL.
    exec(QStringLiteral("INSERT INTO PEOPLE (NAME, NOTE) VALUES (:n, :note)"),
         {{QStringLiteral(":n"), QStringLiteral("empty")}, {QStringLiteral(":note"), QStringLiteral("")}});
    exec(QStringLiteral("INSERT INTO PEOPLE (NAME, NOTE) VALUES (:n, :note)"),
         {{QStringLiteral(":n"), QStringLiteral("unassigned")}, {QStringLiteral(":note"), QVariant()}});
    exec(QStringLiteral("INSERT INTO PEOPLE (NAME, NOTE) VALUES (:n, :note)"),
         {{QStringLiteral(":n"), QStringLiteral("null")}, {QStringLiteral(":note"), QVariant(QMetaType::fromType<QString>())}});
    auto rs = select(QStringLiteral("SELECT NAME, NOTE, ACTIVE FROM PEOPLE ORDER BY PEOPLE_ID"));
    ASSERT_EQ(rs->rowCount(), 3);
    // empty text
    EXPECT_TRUE(rs->value(1).isValid());
    // isValid and isNull answer different questions: a column that exists but holds NULL gives a
    // valid, null value, while a column that is not there gives an invalid one. Code that tests
    // only one of them would mix up the cases.
    EXPECT_FALSE(rs->value(1).isNull());
    EXPECT_FALSE(rs->isNull(1));
    EXPECT_EQ(rs->value(1).toString(), QString());
    // a NULL never written: valid and null
    EXPECT_TRUE(rs->value(2).isValid());
    EXPECT_TRUE(rs->value(2).isNull());
    rs->next();
    EXPECT_TRUE(rs->value(1).isValid());
    EXPECT_TRUE(rs->value(1).isNull());
    rs->next();
    EXPECT_TRUE(rs->value(1).isValid());
    EXPECT_TRUE(rs->value(1).isNull());
    // a field that is not in the result is unassigned
    EXPECT_FALSE(rs->value(QStringLiteral("NOSUCH")).isValid());
    EXPECT_EQ(rs->indexOf(QStringLiteral("NOSUCH")), -1);
    // The database itself confirms the count: only the "unassigned" and "null" rows are NULL, and
    // the empty text is not.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM PEOPLE WHERE NOTE IS NULL"))->toInt(), 2);
}

TEST_P(ConnectionTest, BooleanRoundTrip)
{
    createPeople();
    // ACTIVE is a number column on both engines, and PostgreSQL does not convert a boolean to
    // smallint by itself, so the bound bool has to arrive as 1 or 0.
    for (bool b : {true, false})
        exec(QStringLiteral("INSERT INTO PEOPLE (NAME, ACTIVE) VALUES (:n, :a)"),
             {{QStringLiteral(":n"), b ? QStringLiteral("yes") : QStringLiteral("no")}, {QStringLiteral(":a"), b}});
    // The same conversion must apply in a comparison: bound true has to equal the stored 1 and
    // leave out the row with 0.
    auto rs = select(QStringLiteral("SELECT ACTIVE FROM PEOPLE WHERE ACTIVE = :a"), {{QStringLiteral(":a"), true}});
    ASSERT_EQ(rs->rowCount(), 1);
    EXPECT_EQ(rs->value(0).toInt(), 1);
    EXPECT_TRUE(rs->value(0).toBool());
    rs = select(QStringLiteral("SELECT ACTIVE FROM PEOPLE WHERE NAME = 'no'"));
    EXPECT_EQ(rs->value(0).toInt(), 0);
    EXPECT_FALSE(rs->value(0).toBool());
}

TEST_P(ConnectionTest, DateTimeRoundTrip)
{
    createPeople();
    // The three values cover a time without milliseconds, one with them just before a year ends,
    // and one in July shortly after midnight, where a shift between local time and UTC could move
    // the date or, with daylight saving, the hour.
    const QDateTime whole(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QDateTime withMs(QDate(1999, 12, 31), QTime(23, 59, 58, 120));
    const QDateTime summer(QDate(2024, 7, 1), QTime(0, 30, 0));
    for (const QDateTime &dt : {whole, withMs, summer})
        exec(QStringLiteral("INSERT INTO PEOPLE (NAME, BORN) VALUES (:n, :b)"),
             {{QStringLiteral(":n"), dt.toString(Qt::ISODate)}, {QStringLiteral(":b"), dt}});
    auto rs = select(QStringLiteral("SELECT BORN FROM PEOPLE ORDER BY PEOPLE_ID"));
    ASSERT_EQ(rs->rowCount(), 3);
    // Reads in insertion order, since the query sorts by key; toDateTime turns what each engine
    // returns into a QDateTime that must equal the original.
    for (const QDateTime &dt : {whole, withMs, summer}) {
        EXPECT_EQ(toDateTime(rs->value(0)), dt) << rs->value(0).toString().toStdString();
        rs->next();
    }
    // Stored values compare with bound values and with the dialect's literals.
    rs = select(QStringLiteral("SELECT COUNT(*) FROM PEOPLE WHERE BORN > :d AND BORN < ")
                    + dialect().dateTimeLiteral(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 10))),
                {{QStringLiteral(":d"), QDateTime(QDate(2024, 3, 5), QTime(0, 0))}});
    // The window runs from 5 March 2024 00:00 to 14:07:10, both ends excluded. Only the 14:07:09
    // row lies in it; the 1999 and July rows fall outside. One end is bound and the other is a
    // literal, so both forms must agree with the stored one.
    EXPECT_EQ(rs->value(0).toInt(), 1);
    if (isPg()) {
        // A time-zone-aware value reads back in local wall-clock time too.
        auto tz = db->scalar(QStringLiteral("SELECT CAST(:b AS timestamptz)"), {{QStringLiteral(":b"), whole}});
        ASSERT_TRUE(tz.ok()) << tz.error().toStdString();
        EXPECT_EQ(toDateTime(*tz), whole);
    } else {
        // SQLite keeps the documented text form.
        rs = select(QStringLiteral("SELECT CAST(BORN AS TEXT) FROM PEOPLE ORDER BY PEOPLE_ID"));
        // The fraction is written only when there is one: none here, ".120" in the next row. With
        // the year first and fixed widths, comparing these texts also compares the times.
        EXPECT_EQ(rs->value(0).toString(), QStringLiteral("2024-03-05 14:07:09"));
        rs->next();
        EXPECT_EQ(rs->value(0).toString(), QStringLiteral("1999-12-31 23:59:58.120"));
    }
}

TEST_P(ConnectionTest, ColumnNamesComeBackInCanonicalSpelling)
{
    // The list has to be in place before the queries run. It is set through a free function and
    // not through the connection, so it would outlast this test, and the last line clears it
    // again.
    setCanonicalNames({QStringLiteral("PEOPLE"), QStringLiteral("PEOPLE_ID"), QStringLiteral("NAME"),
                       QStringLiteral("ACTIVE"), QStringLiteral("BORN"), QStringLiteral("NOTE"), QStringLiteral("SumStarted")});
    createPeople();
    // Unquoted names are folded to lower case by PostgreSQL, so its columns come back as
    // people_id, name and so on; the list is what restores the declared spelling.
    exec(QStringLiteral("INSERT INTO people (name) VALUES ('x')"));
    auto rs = select(QStringLiteral("SELECT * FROM people"));
    EXPECT_EQ(rs->fieldNames(), (QStringList{QStringLiteral("PEOPLE_ID"), QStringLiteral("NAME"), QStringLiteral("ACTIVE"),
                                             QStringLiteral("BORN"), QStringLiteral("NOTE")}));
    // Aliases go through the same list: "Name" comes back as NAME because that is the listed
    // spelling, whatever the query wrote.
    rs = select(QStringLiteral("SELECT COUNT(*) AS SumStarted, MAX(name) AS Name FROM People"));
    EXPECT_EQ(rs->fieldName(0), QStringLiteral("SumStarted"));
    EXPECT_EQ(rs->fieldName(1), QStringLiteral("NAME"));
    // Lookup ignores case.
    EXPECT_EQ(rs->indexOf(QStringLiteral("sumstarted")), 0);
    EXPECT_EQ(rs->value(QStringLiteral("name")).toString(), QStringLiteral("x"));
    setCanonicalNames({});
}

TEST_P(ConnectionTest, DuplicateJoinColumnsAreQualifiedByTable)
{
    setCanonicalNames({QStringLiteral("BUGS"), QStringLiteral("BUGS_ID"), QStringLiteral("TITLE"),
                       QStringLiteral("NOTES"), QStringLiteral("NOTES_ID"), QStringLiteral("X")});
    exec(QStringLiteral("CREATE TABLE BUGS (BUGS_ID integer PRIMARY KEY, TITLE varchar(20))"));
    exec(QStringLiteral("CREATE TABLE NOTES (NOTES_ID integer PRIMARY KEY, BUGS_ID integer, TITLE varchar(20))"));
    exec(QStringLiteral("INSERT INTO BUGS VALUES (7, 'bug')"));
    exec(QStringLiteral("INSERT INTO NOTES VALUES (3, 7, 'note')"));
    auto rs = select(QStringLiteral("SELECT * FROM BUGS INNER JOIN NOTES ON BUGS.BUGS_ID = NOTES.BUGS_ID"));
    // BUGS_ID and TITLE occur in both tables, so each of their columns gets its table in front,
    // the first ones included. NOTES_ID occurs once and keeps its plain name.
    EXPECT_EQ(rs->fieldNames(), (QStringList{QStringLiteral("BUGS.BUGS_ID"), QStringLiteral("BUGS.TITLE"),
                                             QStringLiteral("NOTES_ID"), QStringLiteral("NOTES.BUGS_ID"),
                                             QStringLiteral("NOTES.TITLE")}));
    EXPECT_EQ(rs->value(QStringLiteral("BUGS.TITLE")).toString(), QStringLiteral("bug"));
    EXPECT_EQ(rs->value(QStringLiteral("notes.title")).toString(), QStringLiteral("note"));
    // The plain name finds the first of them; a unique column is also found as TABLE.COLUMN.
    EXPECT_EQ(rs->indexOf(QStringLiteral("BUGS_ID")), 0);
    EXPECT_EQ(rs->indexOf(QStringLiteral("NOTES.NOTES_ID")), 2);
    // NOTES_ID is in the result but comes from NOTES, so asking for it under BUGS must find
    // nothing rather than fall back to the plain name.
    EXPECT_EQ(rs->indexOf(QStringLiteral("BUGS.NOTES_ID")), -1);
    // Without a table to tell (computed columns) the later one gets a suffix.
    rs = select(QStringLiteral("SELECT 1 AS X, 2 AS X FROM BUGS"));
    // The first X keeps its name and the second becomes X_2, so both values can still be reached
    // by name.
    EXPECT_EQ(rs->fieldNames(), (QStringList{QStringLiteral("X"), QStringLiteral("X_2")}));
    EXPECT_EQ(rs->value(QStringLiteral("X_2")).toInt(), 2);
    // Clears the list for the tests that follow in the same process.
    setCanonicalNames({});
}

TEST_P(ConnectionTest, InsertReturnsNewKeyNeverReused)
{
    createPeople();
    // In the new table the keys run 1 for "a" and 2 for "b"; 2 is then deleted, the next row gets
    // 3 and the last one 4. The test compares with "greater than", so gaps in the numbering would
    // also pass.
    auto first = db->insert(QStringLiteral("PEOPLE"), QStringLiteral("PEOPLE_ID"),
                            {{QStringLiteral("NAME"), QStringLiteral("a")}, {QStringLiteral("NOTE"), QVariant()}});
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    auto second = db->insert(QStringLiteral("PEOPLE"), QStringLiteral("PEOPLE_ID"), {{QStringLiteral("NAME"), QStringLiteral("b")}});
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_GT(*second, *first);
    auto last = db->lastInsertId();
    ASSERT_TRUE(last.ok()) << last.error().toStdString();
    EXPECT_EQ(*last, *second);
    // Removing the row with the highest key is the case that matters: a SQLite integer key without
    // AUTOINCREMENT would hand out that number again.
    exec(QStringLiteral("DELETE FROM PEOPLE WHERE PEOPLE_ID = :id"), {{QStringLiteral(":id"), *second}});
    // With no columns given, the insert still has to make a row from defaults and return its key.
    auto third = db->insert(QStringLiteral("PEOPLE"), QStringLiteral("PEOPLE_ID"), {});
    ASSERT_TRUE(third.ok()) << third.error().toStdString();
    EXPECT_GT(*third, *second);
    auto rs = select(QStringLiteral("SELECT NAME, NOTE FROM PEOPLE WHERE PEOPLE_ID = :id"), {{QStringLiteral(":id"), *first}});
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("a"));
    EXPECT_TRUE(rs->isNull(1));

    // Without a key asked back: the same row, and the key goes on as before.
    auto row = db->insertRow(QStringLiteral("PEOPLE"), {{QStringLiteral(":NAME"), QStringLiteral("d")}, {QStringLiteral("NOTE"), QVariant()}});
    ASSERT_TRUE(row.ok()) << row.error().toStdString();
    rs = select(QStringLiteral("SELECT PEOPLE_ID, NOTE FROM PEOPLE WHERE NAME = 'd'"));
    ASSERT_FALSE(rs->eof());
    EXPECT_GT(rs->value(0).toLongLong(), *third);
    EXPECT_TRUE(rs->isNull(1));
}

TEST_P(ConnectionTest, InsertRefusesNamesThatAreNotIdentifiers)
{
    createPeople();
    // Table and column names cannot be bound as parameters, so they end up in the statement text
    // and have to be checked first. The empty column list is not what gets refused, since an
    // insert without columns works with a proper table name.
    auto r = db->insert(QStringLiteral("PEOPLE; DROP TABLE PEOPLE"), QStringLiteral("PEOPLE_ID"), {});
    EXPECT_FALSE(r.ok());
    r = db->insert(QStringLiteral("PEOPLE"), QStringLiteral("PEOPLE_ID"), {{QStringLiteral("NAME) VALUES (1); --"), 1}});
    EXPECT_FALSE(r.ok());
    r = db->insert(QStringLiteral("PEOPLE"), QStringLiteral("PEOPLE_ID; --"), {});
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(db->insertRow(QStringLiteral("PEOPLE; DROP TABLE PEOPLE"), {}).ok());
    EXPECT_FALSE(db->insertRow(QStringLiteral("PEOPLE"), {{QStringLiteral("NAME) VALUES (1); --"), 1}}).ok());
    auto people = select(QStringLiteral("SELECT COUNT(*) FROM PEOPLE"));
    // The count proves two things: the table is still there, and no refused call added a row
    // before it failed.
    EXPECT_EQ(people->value(0).toInt(), 0);
}

TEST_P(ConnectionTest, ErrorsNameTheStatementAndTheDriverText)
{
    // The statement is well formed but names a table that does not exist; the next one fails
    // already on its syntax. Both execute and query have to put the statement into their error.
    auto r = db->execute(QStringLiteral("UPDATE NOSUCHTABLE SET X = 1"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().contains(QLatin1String("UPDATE NOSUCHTABLE SET X = 1"))) << r.error().toStdString();
    EXPECT_TRUE(r.error().contains(QLatin1String("nosuchtable"), Qt::CaseInsensitive)) << r.error().toStdString();
    auto q = db->query(QStringLiteral("SELEC 1"));
    ASSERT_FALSE(q.ok());
    EXPECT_TRUE(q.error().contains(QLatin1String("SELEC 1"))) << q.error().toStdString();
}

TEST_P(ConnectionTest, BracketedNamesWorkOnBothEngines)
{
    createPeople();
    // PostgreSQL does not know square brackets as name quotes, so they must be translated outside
    // literals and left alone inside them. The text '[NOTE] stays' holds a bracketed column name
    // to show the difference.
    exec(QStringLiteral("INSERT INTO [PEOPLE] ([NAME], [NOTE]) VALUES (:n, '[NOTE] stays')"), {{QStringLiteral(":n"), QStringLiteral("q")}});
    auto rs = select(QStringLiteral("SELECT [NOTE] FROM [PEOPLE]"));
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("[NOTE] stays"));
}

TEST_P(ConnectionTest, RowsAffectedAndNavigation)
{
    createPeople();
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral("INSERT INTO PEOPLE (NAME) VALUES (:n)"), {{QStringLiteral(":n"), QString::number(i)}});
    // The rows are named 0, 1 and 2, so leaving out '1' changes two of them, and execute returns
    // that number.
    auto changed = db->execute(QStringLiteral("UPDATE PEOPLE SET NOTE = 'x' WHERE NAME <> '1'"));
    ASSERT_TRUE(changed.ok());
    EXPECT_EQ(*changed, 2);
    auto rs = select(QStringLiteral("SELECT NAME FROM PEOPLE ORDER BY NAME"));
    QStringList names;
    // The usual loop over a record set: next() moves past the last row, where eof() turns true and
    // value() gives an invalid value instead of the last one read.
    for (rs->first(); !rs->eof(); rs->next())
        names << rs->value(0).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_FALSE(rs->value(0).isValid()); // past the end
    rs = select(QStringLiteral("SELECT NAME FROM PEOPLE WHERE 1 = 0"));
    EXPECT_TRUE(rs->eof());
    // A result without rows still knows its columns.
    EXPECT_EQ(rs->fieldCount(), 1);
}

TEST_P(ConnectionTest, ConnectionOpensFromUdlFile)
{
    // The file names the same database that the fixture's connection already has open, so this
    // also opens a second connection beside it.
    const QString udl = testDb->writeUdl();
    auto c = Connection::openUdl(udl);
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    EXPECT_EQ((*c)->provider(), isPg() ? Provider::PostgreSQL : Provider::SQLite);
    // The SQL mode worked out from the link that was read must match the engine under test, or
    // later statements would be built for the wrong dialect.
    EXPECT_EQ(sqlModeFor((*c)->dataLink()), sqlMode());
    auto v = (*c)->scalar(QStringLiteral("SELECT 1 + 1"));
    ASSERT_TRUE(v.ok()) << v.error().toStdString();
    EXPECT_EQ(v->toInt(), 2);
}

TEST_P(ConnectionTest, DialectDateArithmeticRuns)
{
    const SqlDialect d = dialect();
    // The two times are 26 hours apart, but the dates go from 28 February over the leap day to 1
    // March, so daysBetween must give 2 by counting dates, not full 24-hour spans.
    const QString a = d.dateTimeLiteral(QDateTime(QDate(2024, 2, 28), QTime(23, 0)));
    const QString b = d.dateTimeLiteral(QDateTime(QDate(2024, 3, 1), QTime(1, 0)));
    auto days = db->scalar(QStringLiteral("SELECT ") + d.daysBetween(a, b));
    ASSERT_TRUE(days.ok()) << days.error().toStdString();
    EXPECT_EQ(days->toInt(), 2);
    auto moved = db->scalar(QStringLiteral("SELECT ") + d.addDays(a, 2));
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
    // Two days on from 28 February 23:00 is 1 March 23:00, again over the leap day, with the time
    // of day unchanged.
    EXPECT_EQ(toDateTime(*moved), QDateTime(QDate(2024, 3, 1), QTime(23, 0)));
    moved = db->scalar(QStringLiteral("SELECT ") + d.addDays(a, -30));
    // Going back 30 days, 28 lead to 31 January and 2 more to the 29th; a negative count must work
    // like a positive one.
    EXPECT_EQ(toDateTime(*moved), QDateTime(QDate(2024, 1, 29), QTime(23, 0)));
    auto now = db->scalar(QStringLiteral("SELECT ") + d.now());
    ASSERT_TRUE(now.ok()) << now.error().toStdString();
    // The dialect's now() has to be local time: a UTC value would be off by the zone's offset.
    // Five seconds allow for the query and for small clock differences.
    EXPECT_LE(qAbs(toDateTime(*now).secsTo(QDateTime::currentDateTime())), 5) << now->toString().toStdString();
    // Head and tail get the same limit and enclose the column list, so that each dialect can put
    // its row limit where its syntax wants it.
    auto limited = db->query(QStringLiteral("SELECT ") + d.selectHead(true, 1) + QStringLiteral("1 AS ONE") + d.selectTail(1));
    ASSERT_TRUE(limited.ok()) << limited.error().toStdString();
    EXPECT_EQ((*limited)->rowCount(), 1);
}

TEST_P(ConnectionTest, NumbersAndBinaryRoundTrip)
{
    if (isPg())
        exec(QStringLiteral("CREATE TABLE V (ID integer PRIMARY KEY, BIG bigint, REAL_V double precision, DATA bytea)"));
    else
        exec(QStringLiteral("CREATE TABLE V (ID integer PRIMARY KEY, BIG bigint, REAL_V double, DATA blob)"));
    QByteArray blob;
    // Every byte value occurs once, starting with zero, which would cut the data short if it were
    // handled as C text. The quote, backslash and colon word added after the loop would upset
    // escaping or parameter search, making 260 bytes in all.
    for (int i = 0; i < 256; ++i)
        blob.append(char(i));
    blob.append("'\\:x");
    exec(QStringLiteral("INSERT INTO V (ID, BIG, REAL_V, DATA) VALUES (1, :b, :r, :d)"),
         {{QStringLiteral(":b"), qint64(9007199254740993LL)}, {QStringLiteral(":r"), 1234.5625}, {QStringLiteral(":d"), blob}});
    auto rs = select(QStringLiteral("SELECT BIG, REAL_V, DATA FROM V"));
    ASSERT_EQ(rs->rowCount(), 1);
    // This number is 2^53 + 1, the first whole number a double cannot hold; a detour through
    // floating point would return it one lower.
    EXPECT_EQ(rs->value(0).toLongLong(), 9007199254740993LL);
    // 1234.5625 is 1234 and 9/16, which binary floating point holds exactly, so no rounding is
    // involved.
    EXPECT_DOUBLE_EQ(rs->value(1).toDouble(), 1234.5625);
    EXPECT_EQ(rs->value(2).toByteArray(), blob);
}

TEST_P(ConnectionTest, CaseInsensitiveTextColumnsCompareWithBoundValues)
{
    // Text columns are declared COLLATE NOCASE on SQLite and citext on PostgreSQL.
    if (isPg()) {
        // An extension belongs to one database, so the newly created one may not have it yet.
        exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext"));
        exec(QStringLiteral("CREATE TABLE W (ID integer PRIMARY KEY, NAME citext)"));
    } else {
        exec(QStringLiteral("CREATE TABLE W (ID integer PRIMARY KEY, NAME TEXT COLLATE NOCASE)"));
    }
    exec(QStringLiteral("INSERT INTO W (ID, NAME) VALUES (1, :n)"), {{QStringLiteral(":n"), QStringLiteral("Smith")}});
    exec(QStringLiteral("INSERT INTO W (ID, NAME) VALUES (2, 'adams')"));
    // The bound "SMITH" has to find "Smith" by the column's rule. On PostgreSQL that depends on
    // the parameter's type, since comparing citext with a value typed as text is case-sensitive.
    auto rs = select(QStringLiteral("SELECT ID, NAME FROM W WHERE NAME = :n"), {{QStringLiteral(":n"), QStringLiteral("SMITH")}});
    ASSERT_EQ(rs->rowCount(), 1);
    EXPECT_EQ(rs->value(QStringLiteral("NAME")).toString(), QStringLiteral("Smith"));
    // citext is an extension type without a fixed type number, yet its values must arrive as
    // ordinary strings.
    EXPECT_EQ(rs->value(QStringLiteral("NAME")).typeId(), QMetaType::QString);
    rs = select(QStringLiteral("SELECT NAME FROM W ORDER BY NAME"));
    // Ignoring case, adams comes before Smith; by byte value the capital S would come first.
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("adams"));
}

// Runs each TEST_P above once per engine, with the engine's name at the end of the test name, such
// as Engines/ConnectionTest.BooleanRoundTrip/SQLite.
KV_DB_INSTANTIATE(ConnectionTest);

} // namespace
