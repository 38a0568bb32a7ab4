// How the connection uses the engines' own client libraries: values read by
// the columns' declared types, statements kept prepared, one round trip per
// bound statement on PostgreSQL.
#include <dbfixture.h>
#include <testsupport.h>

#include <core/exception.h>
#include <db/values.h>

#include <QDateTime>

#include <mutex>
#include <set>
#include <thread>

using namespace kv::db;

namespace {

class EngineTest : public kvtest::DbTest {
protected:
    // Yes/no and date-time columns declared as the schema generator declares them.
    void createTickets()
    {
        if (isPg())
            exec(QStringLiteral("CREATE TABLE TICKETS (TICKETS_ID integer PRIMARY KEY, TITLE varchar(40), "
                                "DONE smallint NOT NULL DEFAULT 0, OPENED timestamp, DUE date)"));
        else
            exec(QStringLiteral("CREATE TABLE TICKETS (TICKETS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "TITLE TEXT COLLATE NOCASE, DONE BOOLEAN NOT NULL DEFAULT 0, OPENED DATETIME, DUE DATETIME)"));
        exec(QStringLiteral("CREATE VIEW OPENTICKETS AS SELECT TICKETS_ID, TITLE, DONE, OPENED FROM TICKETS WHERE DONE = 0"));
    }

    std::unique_ptr<RecordSet> select(const QString &sql, const Params &params = {})
    {
        auto rs = db->query(sql, params);
        EXPECT_TRUE(rs.ok()) << rs.error().toStdString();
        return rs ? std::move(*rs) : std::make_unique<RecordSet>(QList<RecordSet::Field>{}, QList<QVariantList>{});
    }
};

TEST_P(EngineTest, PlainQueriesReadValuesByDeclaredType)
{
    createTickets();
    const QDateTime opened(QDate(2025, 11, 2), QTime(9, 15, 30));
    exec(QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE, DONE, OPENED) VALUES (1, :t, :d, :o)"),
         {{QStringLiteral(":t"), QStringLiteral("printer")}, {QStringLiteral(":d"), false}, {QStringLiteral(":o"), opened}});
    exec(QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE, DONE) VALUES (2, 'scanner', 1)"));
    for (const QString &from : {QStringLiteral("TICKETS"), QStringLiteral("OPENTICKETS")}) {
        SCOPED_TRACE(from.toStdString());
        auto rs = select(QStringLiteral("SELECT TICKETS_ID, TITLE, DONE, OPENED FROM ") + from + QStringLiteral(" ORDER BY TICKETS_ID"));
        ASSERT_GE(rs->rowCount(), 1);
        EXPECT_EQ(rs->value(QStringLiteral("OPENED")).typeId(), QMetaType::QDateTime);
        EXPECT_EQ(rs->value(QStringLiteral("OPENED")).toDateTime(), opened);
        EXPECT_EQ(rs->value(QStringLiteral("TITLE")).typeId(), QMetaType::QString);
        EXPECT_EQ(rs->value(QStringLiteral("DONE")).toInt(), 0);
        EXPECT_FALSE(rs->value(QStringLiteral("DONE")).toBool());
        // SQLite tells yes/no columns by their declared type; PostgreSQL keeps
        // them smallint, and without the list of yes/no columns they are numbers.
        EXPECT_EQ(rs->value(QStringLiteral("DONE")).typeId(), isPg() ? QMetaType::Int : QMetaType::Bool);
    }
    // With the yes/no columns named (as the schema names them at start-up),
    // both engines hand them over as Booleans, in tables, views and joins.
    setYesNoColumns({QStringLiteral("DONE")});
    const std::unique_ptr<void, void (*)(void *)> forget(reinterpret_cast<void *>(1), [](void *) { setYesNoColumns({}); });
    for (const QString &sql : {QStringLiteral("SELECT TICKETS_ID, DONE FROM TICKETS ORDER BY TICKETS_ID"),
                               QStringLiteral("SELECT TICKETS_ID, DONE FROM OPENTICKETS ORDER BY TICKETS_ID"),
                               QStringLiteral("SELECT T.TICKETS_ID, T.DONE FROM TICKETS T JOIN OPENTICKETS O "
                                              "ON O.TICKETS_ID = T.TICKETS_ID")}) {
        SCOPED_TRACE(sql.toStdString());
        auto rs = select(sql);
        ASSERT_GE(rs->rowCount(), 1);
        EXPECT_EQ(rs->value(1).typeId(), QMetaType::Bool);
        EXPECT_FALSE(rs->value(1).toBool());
    }
    {
        auto rs = select(QStringLiteral("SELECT DONE FROM TICKETS WHERE TICKETS_ID = 2"));
        ASSERT_EQ(rs->rowCount(), 1);
        EXPECT_EQ(rs->value(0), QVariant(true));
    }
    if (isPg()) {
        // Only smallint columns of that name: a number named so elsewhere
        // (say, a count) stays a number. Any yes/no value but 0 is yes (older
        // programs stored -1).
        auto rs = select(QStringLiteral("SELECT COUNT(*) AS DONE FROM TICKETS"));
        EXPECT_EQ(rs->value(0).typeId(), QMetaType::LongLong);
        exec(QStringLiteral("UPDATE TICKETS SET DONE = -1 WHERE TICKETS_ID = 2"));
        rs = select(QStringLiteral("SELECT DONE FROM TICKETS WHERE TICKETS_ID = 2"));
        EXPECT_EQ(rs->value(0), QVariant(true));
    }
    auto rs = select(QStringLiteral("SELECT DONE, OPENED FROM TICKETS WHERE TICKETS_ID = 2"));
    ASSERT_EQ(rs->rowCount(), 1);
    EXPECT_TRUE(rs->value(0).toBool());
    // A NULL date-time is valid, null, and of the date-time type.
    EXPECT_TRUE(rs->value(1).isValid());
    EXPECT_TRUE(rs->value(1).isNull());
    EXPECT_EQ(rs->value(1).typeId(), QMetaType::QDateTime);
    // Computed columns have no declared type: they read as what they are.
    rs = select(QStringLiteral("SELECT COUNT(*) AS N, MAX(TITLE) AS T FROM TICKETS"));
    EXPECT_EQ(rs->value(0).toInt(), 2);
    EXPECT_EQ(rs->value(1).toString(), QStringLiteral("scanner"));
}

TEST_P(EngineTest, TextInADateTimeColumnThatIsNoDateStaysText)
{
    if (isPg())
        GTEST_SKIP() << "a timestamp column holds only date-times";
    createTickets();
    exec(QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE, OPENED) VALUES (1, 'x', 'soon')"));
    exec(QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE, OPENED) VALUES (2, 'y', '2024-02-30 10:00:00')"));
    auto rs = select(QStringLiteral("SELECT OPENED FROM TICKETS ORDER BY TICKETS_ID"));
    ASSERT_EQ(rs->rowCount(), 2);
    EXPECT_EQ(rs->value(0), QVariant(QStringLiteral("soon")));
    rs->next();
    EXPECT_EQ(rs->value(0), QVariant(QStringLiteral("2024-02-30 10:00:00")));
}

TEST_P(EngineTest, KeptStatementsFollowSchemaChanges)
{
    createTickets();
    const QString insert = QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE) VALUES (:id, :t)");
    for (int i = 1; i <= 50; ++i)
        exec(insert, {{QStringLiteral(":id"), i}, {QStringLiteral(":t"), QStringLiteral("t%1").arg(i)}});
    const QString all = QStringLiteral("SELECT * FROM TICKETS WHERE TICKETS_ID = :id");
    auto rs = select(all, {{QStringLiteral(":id"), 7}});
    ASSERT_EQ(rs->rowCount(), 1);
    EXPECT_EQ(rs->value(QStringLiteral("TITLE")).toString(), QStringLiteral("t7"));
    const int columns = rs->fieldCount();
    // The same text after the table gained a column sees the new column.
    exec(QStringLiteral("ALTER TABLE TICKETS ADD EXTRA integer"));
    rs = select(all, {{QStringLiteral(":id"), 8}});
    EXPECT_EQ(rs->fieldCount(), columns + 1);
    EXPECT_EQ(rs->value(QStringLiteral("TITLE")).toString(), QStringLiteral("t8"));
    // A finished read leaves nothing open: the table can be dropped and made again.
    exec(QStringLiteral("DROP VIEW OPENTICKETS"));
    exec(QStringLiteral("DROP TABLE TICKETS"));
    createTickets();
    exec(insert, {{QStringLiteral(":id"), 1}, {QStringLiteral(":t"), QStringLiteral("again")}});
    rs = select(all, {{QStringLiteral(":id"), 1}});
    ASSERT_EQ(rs->rowCount(), 1);
    EXPECT_EQ(rs->value(QStringLiteral("TITLE")).toString(), QStringLiteral("again"));
}

TEST_P(EngineTest, EmptyStatementAndTwoStatementsInOneText)
{
    auto empty = db->execute(QStringLiteral("  -- nothing to do\n"));
    EXPECT_TRUE(empty.ok()) << empty.error().toStdString();
    exec(QStringLiteral("CREATE TABLE A (X integer)"));
    auto two = db->execute(QStringLiteral("INSERT INTO A VALUES (1); INSERT INTO A VALUES (2)"));
    if (isPg()) {
        // libpq runs a text without parameters as a script.
        EXPECT_TRUE(two.ok()) << two.error().toStdString();
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM A"))->toInt(), 2);
    } else {
        ASSERT_FALSE(two.ok());
        EXPECT_TRUE(two.error().contains(QLatin1String("multiple statements"))) << two.error().toStdString();
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM A"))->toInt(), 0);
    }
}

TEST_P(EngineTest, ABoundStatementThatFailsLeavesTheConnectionUsable)
{
    createTickets();
    const QString insert = QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE) VALUES (:id, :t)");
    exec(insert, {{QStringLiteral(":id"), 1}, {QStringLiteral(":t"), QStringLiteral("a")}});
    auto twice = db->execute(insert, {{QStringLiteral(":id"), 1}, {QStringLiteral(":t"), QStringLiteral("b")}});
    ASSERT_FALSE(twice.ok());
    EXPECT_TRUE(twice.error().contains(QLatin1String("INSERT INTO TICKETS"))) << twice.error().toStdString();
    exec(insert, {{QStringLiteral(":id"), 2}, {QStringLiteral(":t"), QStringLiteral("b")}});
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM TICKETS"))->toInt(), 2);
    // A bound text the engine cannot even parse names itself and the engine's reason, twice alike.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto bad = db->query(QStringLiteral("SELECT NOSUCHCOLUMN FROM TICKETS WHERE TICKETS_ID = :id"), {{QStringLiteral(":id"), 1}});
        ASSERT_FALSE(bad.ok());
        EXPECT_TRUE(bad.error().contains(QLatin1String("SELECT NOSUCHCOLUMN FROM TICKETS"))) << bad.error().toStdString();
        EXPECT_TRUE(bad.error().contains(QLatin1String("nosuchcolumn"), Qt::CaseInsensitive)) << bad.error().toStdString();
    }
    exec(insert, {{QStringLiteral(":id"), 3}, {QStringLiteral(":t"), QStringLiteral("c")}});
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM TICKETS WHERE TICKETS_ID > :k"), {{QStringLiteral(":k"), 0}})->toInt(), 3);
}

// A NULL reads as a valid, null value of its column's type whichever way the
// row is read: through a record set (which keeps NULLs untyped until asked),
// through a sink's value(), isNull() and valueUnlessNull(); while a value
// that a hand-made record set holds unassigned stays unassigned.
TEST_P(EngineTest, NullsKeepTheirColumnsTypeOnEveryRoute)
{
    createTickets();
    exec(QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE, DONE, OPENED) VALUES (1, NULL, 0, NULL)"));
    exec(QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE, DONE, OPENED) VALUES (2, 'set', 1, :o)"),
         {{QStringLiteral(":o"), QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7))}});
    setYesNoColumns({QStringLiteral("DONE")});
    const std::unique_ptr<void, void (*)(void *)> forget(reinterpret_cast<void *>(1), [](void *) { setYesNoColumns({}); });
    const QString sql = QStringLiteral("SELECT TICKETS_ID, TITLE, DONE, OPENED FROM TICKETS ORDER BY TICKETS_ID");
    const QList<int> types = {isPg() ? QMetaType::Int : QMetaType::LongLong, QMetaType::QString, QMetaType::Bool,
                              QMetaType::QDateTime};
    auto rs = select(sql);
    ASSERT_EQ(rs->rowCount(), 2);
    for (int i = 1; i < 4; i += 2) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rs->isNull(i));
        EXPECT_TRUE(rs->value(i).isValid());
        EXPECT_TRUE(rs->value(i).isNull());
        EXPECT_EQ(rs->value(i).typeId(), types.at(i));
        EXPECT_EQ(rs->value(rs->fieldName(i)).typeId(), types.at(i));
    }
    EXPECT_FALSE(rs->isNull(2));
    rs->next();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(rs->isNull(i)) << i;
        EXPECT_EQ(rs->value(i).typeId(), types.at(i)) << i;
    }
    rs->next();
    EXPECT_TRUE(rs->eof());
    EXPECT_FALSE(rs->value(0).isValid());
    EXPECT_TRUE(rs->isNull(0));

    struct Collect : RowSink {
        QList<QVariantList> byValue, unlessNull;
        QList<QList<bool>> nulls;
        void columns(const QList<RecordSet::Field> &, const std::function<QString(int)> &, int) override {}
        void row(const RowValues &values) override
        {
            QVariantList v, u;
            QList<bool> n;
            for (int i = 0; i < 4; ++i) {
                v << values.value(i);
                n << values.isNull(i);
                QVariant into = QStringLiteral("untouched");
                if (!values.valueUnlessNull(i, into))
                    EXPECT_EQ(into, QVariant(QStringLiteral("untouched")));
                u << into;
            }
            EXPECT_FALSE(values.isNull(4));
            byValue << v;
            unlessNull << u;
            nulls << n;
        }
    } sink;
    ASSERT_TRUE(db->read(sql, {}, sink).ok());
    ASSERT_EQ(sink.byValue.size(), 2);
    EXPECT_EQ(sink.nulls.at(0), (QList<bool>{false, true, false, true}));
    EXPECT_EQ(sink.nulls.at(1), (QList<bool>{false, false, false, false}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sink.byValue.at(0).at(i).typeId(), types.at(i)) << i;
        EXPECT_EQ(sink.byValue.at(0).at(i).isNull(), sink.nulls.at(0).at(i)) << i;
        EXPECT_EQ(sink.byValue.at(1).at(i), sink.unlessNull.at(1).at(i)) << i;
    }

    // Made by hand: an invalid value is unassigned, not a NULL of some type.
    RecordSet made({{QStringLiteral("A"), QStringLiteral("A"), QString()}}, QList<QVariant>{QVariant()}, 1);
    EXPECT_FALSE(made.value(0).isValid());
    EXPECT_TRUE(made.isNull(0));
}

// Rows handed over one by one carry the same names and values as a RecordSet.
TEST_P(EngineTest, RowsReadIntoASinkMatchTheRecordSet)
{
    createTickets();
    for (int i = 1; i <= 3; ++i)
        exec(QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE, OPENED) VALUES (:id, :t, :o)"),
             {{QStringLiteral(":id"), i}, {QStringLiteral(":t"), QStringLiteral("t%1").arg(i)},
              {QStringLiteral(":o"), QDateTime(QDate(2025, 1, i), QTime(8, 0))}});
    struct Collect : RowSink {
        QStringList names;
        QList<QVariantList> rows;
        void columns(const QList<RecordSet::Field> &fields, const std::function<QString(int)> &, int) override
        {
            for (const RecordSet::Field &f : fields)
                names << f.name;
        }
        void row(const RowValues &values) override
        {
            QVariantList r;
            for (int i = 0; i < names.size(); ++i)
                r << values.value(i);
            r << values.value(names.size()); // past the last field: unassigned
            rows << r;
        }
    } sink;
    const QString sql = QStringLiteral("SELECT TICKETS_ID, TITLE, OPENED FROM TICKETS WHERE TICKETS_ID >= :k ORDER BY TICKETS_ID");
    const Params params = {{QStringLiteral(":k"), 2}};
    ASSERT_TRUE(db->read(sql, params, sink).ok());
    auto rs = select(sql, params);
    EXPECT_EQ(sink.names, rs->fieldNames());
    ASSERT_EQ(sink.rows.size(), rs->rowCount());
    for (const QVariantList &r : sink.rows) {
        for (int i = 0; i < rs->fieldCount(); ++i)
            EXPECT_EQ(r.at(i), rs->value(i)) << i;
        EXPECT_FALSE(r.last().isValid());
        rs->next();
    }
    auto bad = db->read(QStringLiteral("SELECT NOSUCH FROM TICKETS"), {}, sink);
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().contains(QLatin1String("SELECT NOSUCH FROM TICKETS"))) << bad.error().toStdString();
}

// A sink may run statements of its own while rows arrive, the same text
// included: the outer read goes on where it was.
TEST_P(EngineTest, StatementsRunFromInsideARowLeaveTheOuterReadIntact)
{
    createTickets();
    for (int i = 1; i <= 4; ++i)
        exec(QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE) VALUES (:id, :t)"),
             {{QStringLiteral(":id"), i}, {QStringLiteral(":t"), QStringLiteral("t%1").arg(i)}});
    const QString sql = QStringLiteral("SELECT TICKETS_ID, TITLE FROM TICKETS WHERE TICKETS_ID >= :k ORDER BY TICKETS_ID");
    struct Nested : RowSink {
        Connection *db = nullptr;
        QString sql;
        QList<int> outer;
        QList<int> innerCounts;
        void columns(const QList<RecordSet::Field> &, const std::function<QString(int)> &, int) override {}
        void row(const RowValues &values) override
        {
            const int id = values.value(0).toInt();
            outer << id;
            auto inner = db->query(sql, {{QStringLiteral(":k"), id}});
            innerCounts << (inner ? (*inner)->rowCount() : -1);
            // A text the connection has not seen yet, run in the middle of the read.
            (void)db->scalar(QStringLiteral("SELECT COUNT(*) FROM TICKETS WHERE TICKETS_ID <> :other"),
                             {{QStringLiteral(":other"), id}});
        }
    } sink;
    sink.db = db.get();
    sink.sql = sql;
    ASSERT_TRUE(db->read(sql, {{QStringLiteral(":k"), 1}}, sink).ok());
    EXPECT_EQ(sink.outer, (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(sink.innerCounts, (QList<int>{4, 3, 2, 1}));
}

// Texts a reader is handed may share memory with the row's other texts (and
// a record set may keep the engine's own copy until a value is asked for):
// each must still behave as a QString of its own. Changing one changes no
// other, each ends in a zero, and texts kept after the read and the record
// set are gone stay whole; texts that are not plain ASCII, long ones and
// empty ones read back as written.
TEST_P(EngineTest, TextsReadStayWholeAndIndependentAfterTheRead)
{
    exec(isPg() ? QStringLiteral("CREATE TABLE TICKETS (TICKETS_ID integer PRIMARY KEY, TITLE varchar(1000))")
                : QStringLiteral("CREATE TABLE TICKETS (TICKETS_ID INTEGER PRIMARY KEY, TITLE TEXT)"));
    const QStringList titles = {QStringLiteral("printer"), QStringLiteral("caf\u00e9 \u20ac"), QString(300, QLatin1Char('x')),
                                QStringLiteral(""), QStringLiteral("a")};
    for (int i = 0; i < titles.size(); ++i)
        exec(QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE) VALUES (:id, :t)"),
             {{QStringLiteral(":id"), i + 1}, {QStringLiteral(":t"), titles.at(i)}});
    for (int i = 0; i < 400; ++i) // enough texts to fill more than one shared block
        exec(QStringLiteral("INSERT INTO TICKETS (TICKETS_ID, TITLE) VALUES (:id, :t)"),
             {{QStringLiteral(":id"), 100 + i}, {QStringLiteral(":t"), QStringLiteral("title number %1").arg(i)}});
    const QString sql = QStringLiteral("SELECT TICKETS_ID, TITLE FROM TICKETS ORDER BY TICKETS_ID");

    struct Keep : RowSink {
        QStringList texts;
        void columns(const QList<RecordSet::Field> &, const std::function<QString(int)> &, int) override {}
        void row(const RowValues &values) override { texts << values.value(1).toString(); }
    } sink;
    ASSERT_TRUE(db->read(sql, {}, sink).ok());
    QStringList fromRecordSet;
    {
        auto rs = select(sql);
        for (; !rs->eof(); rs->next())
            fromRecordSet << rs->value(1).toString();
    }
    for (const QStringList *texts : {&sink.texts, &fromRecordSet}) {
        ASSERT_EQ(texts->size(), titles.size() + 400);
        for (int i = 0; i < titles.size(); ++i)
            EXPECT_EQ(texts->at(i), titles.at(i)) << i;
        for (int i = 0; i < 400; ++i) {
            const QString &t = texts->at(titles.size() + i);
            ASSERT_EQ(t, QStringLiteral("title number %1").arg(i));
            EXPECT_EQ(t.utf16()[t.size()], 0) << i;
        }
    }
    QString first = sink.texts.at(5);
    const QString second = sink.texts.at(6);
    first.append(QStringLiteral(" and more"));
    first[0] = QLatin1Char('T');
    EXPECT_EQ(first, QStringLiteral("Title number 0 and more"));
    EXPECT_EQ(sink.texts.at(5), QStringLiteral("title number 0"));
    EXPECT_EQ(second, QStringLiteral("title number 1"));
    sink.texts[7].append(QLatin1Char('!'));
    EXPECT_EQ(sink.texts.at(7), QStringLiteral("title number 2!"));
    EXPECT_EQ(sink.texts.at(8), QStringLiteral("title number 3"));
}

// A large result read into a sink that takes its rows on threads: every row
// arrives once and lands in its own place with the values a one-by-one read
// gives (NULLs and texts past the ASCII range included), and a failure in one
// row comes out of the read once every thread has stopped.
TEST_P(EngineTest, ALargeResultReadOnThreadsKeepsEveryRowInItsPlace)
{
    constexpr int kRows = 12000;
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "SELECT i, CASE WHEN i % 7 = 0 THEN 'caf\u00e9 ' || i ELSE 'row ' || i END, "
        "CASE WHEN i % 3 = 0 THEN NULL ELSE i * 2 END FROM n ORDER BY i").arg(kRows);

    struct OnThreads : RowSink {
        int failAt = -1;
        std::vector<QVariantList> rows;
        std::mutex lock;
        std::set<std::thread::id> threads;
        void columns(const QList<RecordSet::Field> &, const std::function<QString(int)> &, int) override {}
        QVariantList make(const RowValues &values, int index)
        {
            if (index == failAt)
                throw kv::Exception(QStringLiteral("no room for row %1").arg(index));
            {
                std::lock_guard<std::mutex> hold(lock);
                threads.insert(std::this_thread::get_id());
            }
            return {values.value(0), values.value(1), values.value(2)};
        }
        void row(const RowValues &values) override { rows.push_back(make(values, int(rows.size()))); }
        bool takesRowsOnThreads() const override { return true; }
        void rowsOnThreads(int count) override { rows.assign(size_t(count), {}); }
        void rowAt(int index, const RowValues &values) override { rows[size_t(index)] = make(values, index); }
    };

    OnThreads sink;
    ASSERT_TRUE(db->read(sql, {}, sink).ok());
    ASSERT_EQ(sink.rows.size(), size_t(kRows));
    if (isPg() && std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(sink.threads.size(), 1u); // SQLite steps its rows one by one
    }
    auto rs = select(sql);
    for (int i = 0; i < kRows; ++i, rs->next()) {
        const QVariantList &row = sink.rows[size_t(i)];
        ASSERT_EQ(row.size(), 3) << i;
        ASSERT_EQ(row.at(0).toInt(), i + 1);
        for (int f = 0; f < 3; ++f)
            ASSERT_EQ(row.at(f), rs->value(f)) << i << " " << f;
    }
    EXPECT_EQ(sink.rows[6].at(1).toString(), QStringLiteral("caf\u00e9 7"));
    EXPECT_TRUE(sink.rows[2].at(2).isNull());

    OnThreads failing;
    failing.failAt = 7000;
    try {
        (void)db->read(sql, {}, failing);
        ADD_FAILURE() << "the failing row went unnoticed";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("no room for row 7000"));
    }
    // The connection goes on serving.
    EXPECT_EQ(select(QStringLiteral("SELECT 41 + 1"))->value(0).toInt(), 42);
}

KV_DB_INSTANTIATE(EngineTest);

// The server's own statement log shows one statement per bound execution:
// no PREPARE / EXECUTE / DEALLOCATE triple.
TEST(PostgresRoundTrips, ABoundStatementIsOneRoundTrip)
{
    KV_REQUIRE_PG();
    auto testDb = kvtest::TestDatabase::create(kvtest::Engine::PostgreSQL);
    ASSERT_TRUE(testDb.ok()) << testDb.error().toStdString();
    auto c = (*testDb)->connect();
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    Connection &db = **c;
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE T (ID integer, NAME varchar(20))")).ok());
    // Log every statement and send the log lines to this session as notices.
    ASSERT_TRUE(db.execute(QStringLiteral("SET log_statement = 'all'")).ok());
    ASSERT_TRUE(db.execute(QStringLiteral("SET client_min_messages = 'log'")).ok());

    const qsizetype before = db.serverMessages().size();
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:id, :name)"),
                           {{QStringLiteral(":id"), 1}, {QStringLiteral(":name"), QStringLiteral("one")}})
                    .ok());
    auto rows = db.query(QStringLiteral("SELECT NAME FROM T WHERE ID = :id"), {{QStringLiteral(":id"), 1}});
    ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
    EXPECT_EQ((*rows)->value(0).toString(), QStringLiteral("one"));

    const QStringList logged = db.serverMessages().mid(before);
    ASSERT_EQ(logged.size(), 2) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged.at(0).contains(QLatin1String("INSERT INTO T (ID, NAME) VALUES ($1, $2)"))) << logged.at(0).toStdString();
    EXPECT_TRUE(logged.at(1).contains(QLatin1String("SELECT NAME FROM T WHERE ID = $1"))) << logged.at(1).toStdString();
    for (const QString &line : logged) {
        EXPECT_FALSE(line.contains(QLatin1String("PREPARE"), Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("DEALLOCATE"), Qt::CaseInsensitive)) << line.toStdString();
    }
}

} // namespace
