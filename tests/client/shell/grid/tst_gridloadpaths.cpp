// A grid filled as a statement is read takes plain numbers and texts as the
// engine holds them, without a QVariant; a grid loaded from a record set reads
// every value through the layer's typed values. Both must show and sort every
// cell alike, on columns whose type the schema declares (yes/no, smallint,
// decimal, date-time, memo) and on computed columns it does not know.

#include "realschema.h"

#include <grid/gridroles.h>
#include <grid/gridsupport.h>

#include <gtest/gtest.h>

using namespace kv::grid;

namespace {

class GridLoadPaths : public gridtest::RenderedSchemaTest {
protected:
    void addTimeLog(int id, const QVariant &billable, const QVariant &amount, const QVariant &minutes,
                    const QVariant &rate, const QVariant &note, const QVariant &notes, const QVariant &logType,
                    const QVariant &started)
    {
        exec(QStringLiteral("INSERT INTO TIMELOG (TIMELOG_ID, BILLABLE, BILLAMNT, BILLMINS, BILLRATE, NOTE1, BILLNOTES, "
                            "LOGTYPE, SDATE) VALUES (:id, :b, :a, :m, :r, :n, :notes, :t, :s)"),
             {{QStringLiteral(":id"), id},
              {QStringLiteral(":b"), billable},
              {QStringLiteral(":a"), amount},
              {QStringLiteral(":m"), minutes},
              {QStringLiteral(":r"), rate},
              {QStringLiteral(":n"), note},
              {QStringLiteral(":notes"), notes},
              {QStringLiteral(":t"), logType},
              {QStringLiteral(":s"), started}});
    }

    // Every cell's text, sort key and picture, row by row in the grid's order.
    static QStringList cells(const tGridSupport &grid)
    {
        QStringList out;
        const QAbstractItemModel *m = grid.model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                out << i.data().toString() + QLatin1Char('|') + i.data(SortKeyRole).toString() + QLatin1Char('|')
                           + i.data(ImageIndexRole).toString();
            }
        return out;
    }
};

const QVariant kNull = QVariant(QMetaType::fromType<QString>());

} // namespace

TEST_P(GridLoadPaths, StatementAndRecordSetLoadsShowAndSortAlike)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    addTimeLog(1, true, 12.5, 30, 80.25, QStringLiteral("Plain note"), QStringLiteral("memo text"), 2, when);
    addTimeLog(2, false, -3.75, -5, 0, QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac 5"), QStringLiteral("x"), -1,
               when.addDays(-400));
    addTimeLog(3, false, 1e20, 0, 1.5e-7, QString(), kNull, 0, kNull);
    addTimeLog(4, true, kNull, kNull, kNull, kNull, QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8"), kNull, when);
    addTimeLog(5, false, 1e70, 32000, 100, QStringLiteral("apple"), QString(), 2147483647, when.addSecs(1));
    const QString layout = QStringLiteral(
        "TIMELOG_ID=Id;40;String;1\r\nBILLABLE=Billable;40;String;1\r\nBILLAMNT=Amount;60;String;1\r\n"
        "BILLMINS=Minutes;60;String;1\r\nBILLRATE=Rate;60;String;1\r\nNOTE1=Note;90;String;1\r\n"
        "BILLNOTES=Notes;90;String;1\r\nLOGTYPE=Type;40;String;1\r\nSDATE=Started;90;String;1\r\n"
        "BILLABLE=Flag;25;imagebool[4,5];1\r\nBILLMINS=Has;25;imagenonzero[6];1");
    // The same columns computed, so that no declared type applies.
    const QString computed = isPg()
        ? QStringLiteral("SELECT TIMELOG_ID, BILLAMNT * 2 AS BILLAMNT, BILLMINS + 1 AS BILLMINS, "
                         "NOTE1 || '!' AS NOTE1, LOGTYPE - 1 AS LOGTYPE, BILLRATE * 1.0 AS BILLRATE, "
                         "BILLABLE, BILLNOTES, SDATE FROM TIMELOG")
        : QStringLiteral("SELECT TIMELOG_ID, BILLAMNT * 2 AS BILLAMNT, BILLMINS + 1 AS BILLMINS, "
                         "NOTE1 || '!' AS NOTE1, LOGTYPE - 1 AS LOGTYPE, BILLRATE * 1.0 AS BILLRATE, "
                         "BILLABLE + 0 AS BILLABLE, BILLNOTES || '' AS BILLNOTES, SDATE || '' AS SDATE FROM TIMELOG");
    for (const QString &sql : {QStringLiteral("SELECT * FROM TIMELOG"), computed}) {
        SCOPED_TRACE(sql.toStdString());
        tGridSupport streamed(layout, QString());
        ASSERT_TRUE(streamed.LoadQuery(db, sql, {}, QStringLiteral("TIMELOG_ID")));
        auto rs = db->query(sql);
        ASSERT_TRUE(rs) << rs.error().toStdString();
        tGridSupport held(layout, QString());
        held.LoadData(**rs, QStringLiteral("TIMELOG_ID"));
        ASSERT_EQ(streamed.RecordCount(), 5);
        ASSERT_EQ(held.RecordCount(), 5);
        // Both in key order first: the engines may hand rows over in any order.
        streamed.HeaderClick(0);
        held.HeaderClick(0);
        const QStringList shown = cells(streamed);
        EXPECT_EQ(shown, cells(held));
        // The texts that matter by themselves, on the stored table.
        if (sql.endsWith(QLatin1String("FROM TIMELOG")) && sql.startsWith(QLatin1String("SELECT *"))) {
            const QAbstractItemModel *m = streamed.model();
            EXPECT_EQ(m->index(1, 5).data().toString(), QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac 5"));
            EXPECT_EQ(m->index(4, 7).data().toString(), QStringLiteral("2147483647"));
            EXPECT_EQ(m->index(1, 3).data(SortKeyRole).toString(), QStringLiteral("-000000000000005"));
        }
        for (int column = 0; column < streamed.model()->columnCount(); ++column) {
            SCOPED_TRACE(column);
            streamed.HeaderClick(column);
            held.HeaderClick(column);
            EXPECT_EQ(cells(streamed), cells(held));
            streamed.HeaderClick(column);
            held.HeaderClick(column);
            EXPECT_EQ(cells(streamed), cells(held));
        }
    }
}

KV_DB_INSTANTIATE(GridLoadPaths);
