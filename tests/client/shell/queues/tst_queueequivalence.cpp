// The queue pages' two statements give the same answer on both engines:
// the nested joins of the original engines and the filtered chain of LEFT
// JOINs that SQLite and PostgreSQL run. Every Display choice with Hide
// Waiting and Line Only, over the demo help desk and over a table of awkward
// rows (nulls in every joined column, inactive users, empty departments,
// apostrophes, owners that name nobody), returns the same columns and the
// same rows. Also: the filtered statement reaches INQUIRY through an index
// when the Display box narrows it, and a refresh that finds nothing changed
// costs the engine one statement. The history page's statement, with the
// same joins, likewise for its Display choices and ranges of days.

#include "queuefixture.h"

#include <queues/currentqueue.h>
#include <queues/queuesql.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <settings/sqltools.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>

using namespace kv::queues;

namespace kvtest {
namespace {

struct Answer {
    QStringList columns;
    QStringList rows; // each row's values as one text, sorted: ties of SDATE may come in either order
    QString error;
};

// The columns by their own names: SQLite names the repeated columns of the
// nested joins (which it first makes into a table of its own) "CATEGORY_ID:1",
// where the chain of joins lets the database layer name them by table,
// "PROD.CATEGORY_ID", as on PostgreSQL.
QString bare(const QStringList &columns)
{
    static const QRegularExpression suffix(QStringLiteral(":\\d+$"));
    QStringList out;
    for (QString c : columns)
        out << c.mid(c.lastIndexOf(QLatin1Char('.')) + 1).remove(suffix);
    return out.join(QLatin1Char(','));
}

Answer run(kv::db::Connection &c, const QString &sql)
{
    Answer a;
    auto rs = c.query(sql);
    if (!rs) {
        a.error = rs.error();
        return a;
    }
    kv::db::RecordSet &r = **rs;
    a.columns = r.fieldNames();
    for (r.first(); !r.eof(); r.next()) {
        QStringList values;
        for (int i = 0; i < r.fieldCount(); ++i) {
            const QVariant v = r.value(i);
            values << (v.isNull() ? QStringLiteral("<null>") : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
        }
        a.rows << values.join(QLatin1Char('|'));
    }
    std::sort(a.rows.begin(), a.rows.end());
    return a;
}

// What the engine itself counts of the statements a connection runs:
// SQLite's table of the connection's prepared statements with their runs,
// PostgreSQL's statement log sent to the session.
class EngineStatements {
public:
    EngineStatements(kv::db::Connection &c, bool pg) : m_c(c), m_pg(pg)
    {
        if (m_pg) {
            EXPECT_TRUE(m_c.execute(QStringLiteral("SET log_statement = 'all'")).ok());
            EXPECT_TRUE(m_c.execute(QStringLiteral("SET client_min_messages = 'log'")).ok());
        }
        mark();
    }
    void mark()
    {
        if (m_pg)
            m_seen = m_c.serverMessages().size();
        else
            m_runs = sqliteRuns();
    }
    // The statements run since mark(), one entry per run.
    QStringList since()
    {
        QStringList out;
        if (m_pg) {
            const QStringList messages = m_c.serverMessages();
            EXPECT_LT(messages.size(), 100) << "the session keeps only the last hundred log lines";
            out = messages.mid(m_seen);
        } else {
            const QHash<QString, qint64> now = sqliteRuns();
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                for (qint64 n = m_runs.value(it.key()); n < it.value(); ++n)
                    out << it.key();
            }
        }
        mark();
        return out;
    }

private:
    QHash<QString, qint64> sqliteRuns()
    {
        QHash<QString, qint64> runs;
        auto rs = m_c.query(QStringLiteral("SELECT sql, run FROM sqlite_stmt"));
        EXPECT_TRUE(rs.ok()) << (rs.ok() ? std::string() : rs.error().toStdString());
        if (!rs)
            return runs;
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
            const QString sql = (*rs)->value(0).toString();
            if (!sql.contains(QLatin1String("sqlite_stmt")))
                runs[sql] += (*rs)->value(1).toLongLong();
        }
        return runs;
    }

    kv::db::Connection &m_c;
    bool m_pg;
    qsizetype m_seen = 0;
    QHash<QString, qint64> m_runs;
};

class QueueEquivalenceTest : public QueueTest {
protected:
    // Both statements for every Display choice of `user` (with and without the
    // right to view all), each alone and with Hide Waiting and Line Only.
    // Returns how many choices showed at least one row.
    int compareEveryChoice(const QString &operId)
    {
        const int mode = int(db->sqlMode());
        int nonEmpty = 0;
        QueueUser user = queueUser(operId);
        for (bool right : {true, false}) {
            user.viewAll = right;
            const FilterList filters(GetCurrentQueueFilters(*db, user, clockNow));
            for (int i = 0; i < filters.size(); ++i) {
                for (int flags = 0; flags < 4; ++flags) {
                    const bool hide = flags & 1, line = flags & 2;
                    const QString filter = buildDisplayFilter({filters.conditionAt(i), hide, line, clockNow, db->sqlMode()});
                    const std::string what = operId.toStdString() + (right ? " (view all) " : " ") +
                                             filters.names().at(i).toStdString() + (hide ? " +hide waiting" : "") +
                                             (line ? " +line only" : "");
                    const Answer nested = run(*db, currentQueueNestedSql(filter, mode, clockNow.date()));
                    const QString owner = currentQueueOwner(filters.names().at(i), filters.conditionAt(i));
                    const Answer filtered = run(*db, currentQueueFilteredSql(filter, mode, clockNow.date(), owner));
                    if (m_columns.isEmpty() && filtered.error.isEmpty())
                        m_columns.insert(filtered.columns.size(), filtered.columns);
                    EXPECT_TRUE(nested.error.isEmpty()) << what << ": " << nested.error.toStdString();
                    EXPECT_TRUE(filtered.error.isEmpty()) << what << ": " << filtered.error.toStdString();
                    EXPECT_EQ(bare(filtered.columns).toStdString(), bare(nested.columns).toStdString()) << what;
                    EXPECT_EQ(filtered.columns, m_columns.value(filtered.columns.size(), filtered.columns)) << what;
                    EXPECT_EQ(filtered.rows.size(), nested.rows.size()) << what;
                    EXPECT_TRUE(filtered.rows == nested.rows) << what;
                    if (!nested.rows.isEmpty())
                        ++nonEmpty;
                }
            }
        }
        return nonEmpty;
    }
    // The history's two statements for every Display choice of `operId`
    // over a short and a long range of finishing days.
    int compareHistory(const QString &operId)
    {
        const int mode = int(db->sqlMode());
        int nonEmpty = 0;
        QueueUser user = queueUser(operId);
        for (bool right : {true, false}) {
            user.viewAll = right;
            const FilterList filters(GetHistoryQueueFilters(*db, user));
            for (int i = 0; i < filters.size(); ++i) {
                for (int days : {3, 400}) {
                    const QString conditions = historyConditions(filters.conditionAt(i), clockNow.date().addDays(-days), clockNow.date(), db->sqlMode());
                    const std::string what = "history " + operId.toStdString() + (right ? " (view all) " : " ") +
                                             filters.names().at(i).toStdString() + " " + std::to_string(days) + " days";
                    const Answer nested = run(*db, historyQueueBase() + conditions);
                    const Answer filtered = run(*db, historyQueueSql(conditions, mode));
                    EXPECT_TRUE(nested.error.isEmpty()) << what << ": " << nested.error.toStdString();
                    EXPECT_TRUE(filtered.error.isEmpty()) << what << ": " << filtered.error.toStdString();
                    EXPECT_EQ(bare(filtered.columns).toStdString(), bare(nested.columns).toStdString()) << what;
                    EXPECT_EQ(filtered.rows.size(), nested.rows.size()) << what;
                    EXPECT_TRUE(filtered.rows == nested.rows) << what;
                    if (!nested.rows.isEmpty())
                        ++nonEmpty;
                }
            }
        }
        return nonEmpty;
    }

    QHash<qsizetype, QStringList> m_columns; // the filtered statement's names, the same for every choice
};

TEST_P(QueueEquivalenceTest, TheEnginesRunTheFilteredStatement)
{
    const int mode = int(db->sqlMode());
    const QString filter = QStringLiteral("Users_ID = 3");
    EXPECT_EQ(currentQueueSql(filter, mode, clockNow.date()), currentQueueFilteredSql(filter, mode, clockNow.date()));
    EXPECT_FALSE(currentQueueSql(filter, mode, clockNow.date()).contains(QLatin1String("RIGHT JOIN")));
    for (int original : {1, 2})
        EXPECT_EQ(currentQueueSql(filter, original, clockNow.date()), currentQueueNestedSql(filter, original, clockNow.date()));
}

// The filtered statement leaves out "or FINISHED IS NULL": it holds only
// while no open inquiry can have a NULL there.
// The repeated columns are named by their table on both engines; the first of
// a name answers the bare name (INQUIRY's PROD_ID, CATEGORY_ID).
TEST_P(QueueEquivalenceTest, RepeatedColumnsAreNamedByTheirTable)
{
    const Answer a = run(*db, currentQueueSql(QString(), int(db->sqlMode()), clockNow.date()));
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    for (const char *name : {"INQUIRY.PROD_ID", "PROD.PROD_ID", "INQUIRY.CATEGORY_ID", "PROD.CATEGORY_ID", "CATEGORY.CATEGORY_ID",
                             "INQUIRY.TEMPID", "DEPTS.TEMPID", "PRIORITY.IMPORTANCE", "INQUIRY.IMPORTANCE", "INQUIRY_ID", "OPERID"})
        EXPECT_TRUE(a.columns.contains(QLatin1String(name), Qt::CaseInsensitive)) << name;
    for (const QString &c : a.columns)
        EXPECT_FALSE(c.contains(QLatin1Char(':'))) << c.toStdString();
    auto rs = db->query(currentQueueSql(QString(), int(db->sqlMode()), clockNow.date()));
    ASSERT_TRUE(rs.ok());
    EXPECT_EQ((*rs)->indexOf(QStringLiteral("PROD_ID")), (*rs)->indexOf(QStringLiteral("INQUIRY.PROD_ID")));
    EXPECT_EQ((*rs)->indexOf(QStringLiteral("CATEGORY_ID")), (*rs)->indexOf(QStringLiteral("INQUIRY.CATEGORY_ID")));
}

TEST_P(QueueEquivalenceTest, FinishedCannotBeNull)
{
    auto id = db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"), {{QStringLiteral("INQNO"), QStringLiteral("N-1")}});
    ASSERT_TRUE(id.ok()) << id.error().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT FINISHED FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), *id}}).toInt(), 0);
    EXPECT_FALSE(db->execute(QStringLiteral("UPDATE INQUIRY SET FINISHED = NULL WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), *id}}).ok());
}

TEST_P(QueueEquivalenceTest, SameAnswerOverTheDemoHelpDesk)
{
    // Some rows on a phone line, some waiting with their moment still ahead.
    exec(QStringLiteral("UPDATE INQUIRY SET LINE = '12' WHERE INQUIRY_ID IN (SELECT INQUIRY_ID FROM INQUIRY WHERE FINISHED = 0 AND "
                        "STATE = 'O' ORDER BY INQUIRY_ID LIMIT 5)"));
    exec(QStringLiteral("UPDATE INQUIRY SET WHENSCHED = :later WHERE INQUIRY_ID IN (SELECT INQUIRY_ID FROM INQUIRY WHERE "
                        "STATE = 'W' ORDER BY INQUIRY_ID LIMIT 3)"),
         {{QStringLiteral(":later"), clockNow.addDays(2)}});
    ASSERT_GT(scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0")).toInt(), 20);
    // Some finished ones today, with an owner that names nobody and none.
    exec(QStringLiteral("UPDATE INQUIRY SET LDATE = :today, NOPER = 'ZZZ' WHERE INQUIRY_ID IN (SELECT INQUIRY_ID FROM INQUIRY "
                        "WHERE FINISHED <> 0 ORDER BY INQUIRY_ID LIMIT 2)"),
         {{QStringLiteral(":today"), clockNow.addSecs(-600)}});
    for (const char *oper : {"ADMIN", "TBAKER", "RPATEL"}) {
        EXPECT_GT(compareEveryChoice(QLatin1String(oper)), 10) << oper;
        EXPECT_GT(compareHistory(QLatin1String(oper)), 3) << oper;
    }
}

TEST_P(QueueEquivalenceTest, SameAnswerOverAwkwardRows)
{
    // Departments: one without users, one whose name has an apostrophe.
    const int empty = int(*db->insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"),
                                      {{QStringLiteral("DEPTID"), QStringLiteral("EMPTY")}, {QStringLiteral("DEPTNAME"), QStringLiteral("Nobody")}}));
    ASSERT_GT(empty, 0);
    ASSERT_TRUE(db->insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"), {{QStringLiteral("DEPTID"), QStringLiteral("O'DEPT")}}).ok());
    // Users: an apostrophe, an inactive one, one without a department, one
    // whose department is gone.
    const int oneil = addUser(QStringLiteral("O'NEIL"), QStringLiteral("O'DEPT"));
    addUser(QStringLiteral("GONE"), QStringLiteral("SUPPORT"), false);
    addUser(QStringLiteral("NODEPT"), QString());
    const int lost = addUser(QStringLiteral("LOST"), QString());
    exec(QStringLiteral("UPDATE USERS SET DEPTS_ID = 9999 WHERE USERS_ID = :id"), {{QStringLiteral(":id"), lost}});
    // A product without a category and one whose category is gone.
    const qint64 bare = *db->insert(QStringLiteral("PROD"), QStringLiteral("PROD_ID"), {{QStringLiteral("PRODDESC"), QStringLiteral("Bare")}});
    const qint64 orphan = *db->insert(QStringLiteral("PROD"), QStringLiteral("PROD_ID"),
                                      {{QStringLiteral("PRODDESC"), QStringLiteral("Orphan")}, {QStringLiteral("CATEGORY_ID"), 9999}});

    struct Row {
        const char *inqNo;
        QString noper; // empty: NULL
        kv::db::Params more;
    };
    const QVariant none;
    const QList<Row> rows = {
        {"E-NOPRI", QStringLiteral("TBAKER"), {{QStringLiteral("PRIORITY_ID"), none}}},
        {"E-BADPRI", QStringLiteral("TBAKER"), {{QStringLiteral("PRIORITY_ID"), 9999}}},
        {"E-NOPROD", QStringLiteral("TBAKER"), {{QStringLiteral("PROD_ID"), none}}},
        {"E-BADPROD", QStringLiteral("LCHEN"), {{QStringLiteral("PROD_ID"), 9999}}},
        {"E-BARE", QStringLiteral("LCHEN"), {{QStringLiteral("PROD_ID"), bare}}},
        {"E-ORPHAN", QStringLiteral("LCHEN"), {{QStringLiteral("PROD_ID"), orphan}}},
        {"E-NOOWNER", QString(), {}},
        {"E-NOBODY", QStringLiteral("ZZZ"), {}},
        {"E-CASE", QStringLiteral("tbaker"), {}},
        {"E-EMPTYDEPT", QStringLiteral("EMPTY"), {}},
        {"E-APOS", QStringLiteral("O'NEIL"), {{QStringLiteral("LINE"), QStringLiteral("7")}}},
        {"E-APOSDEPT", QStringLiteral("O'DEPT"), {{QStringLiteral("CONNAME"), QStringLiteral("D'Arcy")}}},
        {"E-INACTIVE", QStringLiteral("GONE"), {}},
        {"E-NODEPT", QStringLiteral("NODEPT"), {}},
        {"E-LOSTDEPT", QStringLiteral("LOST"), {}},
        {"E-LOCKED", QStringLiteral("TBAKER"), {{QStringLiteral("USERLOCKED"), oneil}}},
        {"E-LOCKGONE", QStringLiteral("TBAKER"), {{QStringLiteral("USERLOCKED"), 9999}}},
        {"E-LINEEMPTY", QStringLiteral("TBAKER"), {{QStringLiteral("LINE"), QString(QLatin1String(""))}}},
        {"E-WAITNULL", QStringLiteral("TBAKER"), {{QStringLiteral("STATE"), QStringLiteral("W")}, {QStringLiteral("WHENSCHED"), none}}},
        {"E-WAITLATER", QStringLiteral("O'NEIL"), {{QStringLiteral("STATE"), QStringLiteral("W")}, {QStringLiteral("WHENSCHED"), clockNow.addDays(1)}}},
        {"E-STATENULL", QStringLiteral("TBAKER"), {{QStringLiteral("STATE"), none}}},
        {"E-SDATENULL", QStringLiteral("TBAKER"), {{QStringLiteral("SDATE"), none}}},
        {"E-DONE", QStringLiteral("O'NEIL"), {{QStringLiteral("FINISHED"), true}}},
    };
    for (const Row &r : rows) {
        // Inserted values leave NULLs out; the columns meant to be NULL are set so afterwards.
        const int id = addInquiry(QLatin1String(r.inqNo), r.noper.isEmpty() ? QStringLiteral("X") : r.noper, r.more);
        ASSERT_GT(id, 0) << r.inqNo;
        if (r.noper.isEmpty())
            exec(QStringLiteral("UPDATE INQUIRY SET NOPER = NULL WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}});
        for (const auto &[column, value] : r.more) {
            if (value.isNull())
                exec(QStringLiteral("UPDATE INQUIRY SET %1 = NULL WHERE INQUIRY_ID = :id").arg(column), {{QStringLiteral(":id"), id}});
        }
    }
    // Only the awkward rows stay open, so every one of them counts.
    exec(QStringLiteral("UPDATE INQUIRY SET FINISHED = 1 WHERE INQNO NOT LIKE 'E-%'"));
    for (const char *oper : {"O'NEIL", "TBAKER", "NODEPT", "LOST", "ADMIN"}) {
        compareEveryChoice(QLatin1String(oper));
        compareHistory(QLatin1String(oper));
    }
    const Answer all = run(*db, currentQueueFilteredSql(QString(), int(db->sqlMode()), clockNow.date()));
    EXPECT_EQ(all.rows.size(), rows.size() - 1); // every open one, once
}

// SQLite plans by the statement alone (no statistics): the Display choices
// that narrow the queue reach INQUIRY through an index, never by reading it
// whole.
TEST_P(QueueEquivalenceTest, NarrowingChoicesUseAnIndexOnSQLite)
{
    if (isPg())
        GTEST_SKIP() << "PostgreSQL plans by its statistics; the benchmark measures it";
    const QueueUser user = queueUser(QStringLiteral("TBAKER"));
    QueueUser all = user;
    all.viewAll = true;
    const FilterList filters(GetCurrentQueueFilters(*db, all, clockNow));
    for (const QString &name : {QStringLiteral("My Inquiries"), QStringLiteral("TBAKER"), QStringLiteral("SUPPORT"),
                                QStringLiteral("Scheduled")}) {
        ASSERT_GE(filters.indexOf(name), 0) << name.toStdString();
        for (bool hide : {false, true}) {
            const QString filter = buildDisplayFilter({filters.condition(name), hide, hide, clockNow, db->sqlMode()});
            auto plan = db->query(QStringLiteral("EXPLAIN QUERY PLAN ") + currentQueueSql(filter, int(db->sqlMode()), clockNow.date()));
            ASSERT_TRUE(plan.ok()) << plan.error().toStdString();
            QStringList steps;
            for ((*plan)->first(); !(*plan)->eof(); (*plan)->next())
                steps << (*plan)->value((*plan)->fieldCount() - 1).toString();
            const QString text = steps.join(QLatin1Char('\n'));
            EXPECT_FALSE(text.contains(QLatin1String("SCAN INQUIRY"))) << name.toStdString() << '\n' << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String("SEARCH INQUIRY USING INDEX"))) << name.toStdString() << '\n' << text.toStdString();
        }
    }
}

// The history's range of finishing days is read through its index.
TEST_P(QueueEquivalenceTest, TheHistoryRangeUsesItsIndexOnSQLite)
{
    if (isPg())
        GTEST_SKIP() << "PostgreSQL plans by its statistics";
    const QString conditions = historyConditions(QStringLiteral("()"), clockNow.date().addDays(-7), clockNow.date(), db->sqlMode());
    auto plan = db->query(QStringLiteral("EXPLAIN QUERY PLAN ") + historyQueueSql(conditions, int(db->sqlMode())));
    ASSERT_TRUE(plan.ok()) << plan.error().toStdString();
    QStringList steps;
    for ((*plan)->first(); !(*plan)->eof(); (*plan)->next())
        steps << (*plan)->value((*plan)->fieldCount() - 1).toString();
    EXPECT_TRUE(steps.join(QLatin1Char('\n')).contains(QLatin1String("SEARCH INQUIRY USING INDEX INQUIRY_LDATE")))
        << steps.join(QLatin1Char('\n')).toStdString();
}

// The timer's usual case: nothing changed since the last refresh. The engine
// runs the queue's one statement and nothing else; the grid keeps its rows.
TEST_P(QueueEquivalenceTest, ARefreshThatFindsNothingChangedCostsOneStatement)
{
    auto md = workstation(QStringLiteral("TBAKER"));
    CurrentQueueContext c;
    c.connection = md->Connection();
    c.settings = &md->Settings();
    c.user = QueueUser::fromRecord(*c.connection, *md->CurrentUser());
    c.clock = [this] { return clockNow; };
    CurrentQueuePage page(std::move(c));
    page.create();
    page.refresh(); // statements prepared on their first run are counted from here
    const int loads = page.gridLoads();
    EngineStatements engine(*md->Connection(), isPg());
    page.refresh();
    const QStringList ran = engine.since();
    ASSERT_EQ(ran.size(), 1) << ran.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ran.first().contains(QLatin1String("DAYS_OPEN"))) << ran.first().toStdString();
    EXPECT_EQ(page.gridLoads(), loads);
}

KV_DB_INSTANTIATE(QueueEquivalenceTest);

} // namespace
} // namespace kvtest
