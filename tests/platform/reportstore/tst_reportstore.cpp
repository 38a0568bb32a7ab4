// The report store StdReports.dat as the client reads it: the records' fixed
// layout, the registry order (names without a record skipped), the menu for
// supervisors and others, single-record reports run with RecordId.
#include <reportstore/reportsengine.h>

#include <db/connection.h>
#include <docfile/docfile.h>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kv::reports::TFastReportsEngine;
using kv::reports::TReportData;

namespace {

// The arguments are static because the application object keeps referring to them. Only the test
// that prepares pages calls this; the others just read and write records.
void application()
{
    static int argc = 1;
    static char name[] = "tst_platform_reportstore";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

// The title is derived from the caption, so a printed title such as "Title of Inquiry sheet" shows
// which record it came from.
TReportData record(const char *caption, const char *design, QChar kind, bool isPrivate = false)
{
    TReportData r;
    r.caption = QString::fromLatin1(caption);
    r.designName = QString::fromLatin1(design);
    r.title = QStringLiteral("Title of ") + r.caption;
    r.kind = kind;
    r.isPrivate = isPrivate;
    return r;
}

// The query takes its record from the RecordId variable, which is what lets this design run for a
// single record. kPlain declares no such variable and serves as the counterexample.
const QByteArray kSingle = "<report-design name=\"one\"><variable name=\"RecordId\" type=\"number\" value=\"0\"/>"
                           "<dataset name=\"t\">SELECT NAME FROM T WHERE ID = :RecordId</dataset>"
                           "<band type=\"master\" name=\"R\" dataset=\"t\" height=\"6\"><text width=\"100\">[NAME] [ReportTitle]</text></band>"
                           "</report-design>";
const QByteArray kPlain = "<report-design name=\"plain\"><band type=\"title\" name=\"T\" height=\"6\"><text width=\"100\">Hello</text></band>"
                          "</report-design>";

TEST(ReportStore, RecordLayoutRoundTrips)
{
    TReportData r = record("Open inquiries by owner", "OPENBYOWNER", QLatin1Char('G'), true);
    // The accented letters check that a title outside ASCII survives the trip through the record.
    r.title = QStringLiteral("Open inquiries \u00e9t\u00e9");
    r.trailing = "some text";
    const QByteArray bytes = TFastReportsEngine::encodeRecord(r);
    // The record is a fixed part of 269 bytes, a four-byte length and then the trailing text, here
    // 9 bytes long.
    ASSERT_EQ(bytes.size(), 269 + 4 + 9);
    // Strings are stored as a length byte followed by the characters. The caption's length is at 8
    // and its text starts at 9, which leaves 50 bytes before the design name's length at 59.
    EXPECT_EQ(quint8(bytes.at(8)), 23);       // caption length byte
    EXPECT_EQ(bytes.mid(9, 4), "Open");
    EXPECT_EQ(quint8(bytes.at(59)), 11);      // design name length byte
    EXPECT_EQ(bytes.at(262), 1);              // private
    EXPECT_EQ(bytes.at(263), 'G');            // kind
    // The length is little-endian. The size is passed explicitly because a QByteArray built from
    // the bare literal would stop at the first zero byte.
    EXPECT_EQ(bytes.mid(269, 4), QByteArray("\x09\x00\x00\x00", 4));
    const auto back = TFastReportsEngine::decodeRecord(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->caption, r.caption);
    EXPECT_EQ(back->designName, r.designName);
    EXPECT_EQ(back->title, r.title);
    EXPECT_TRUE(back->isPrivate);
    EXPECT_EQ(back->kind, QLatin1Char('G'));
    EXPECT_EQ(back->trailing, "some text");
    EXPECT_FALSE(TFastReportsEngine::decodeRecord(bytes.left(100)).ok());
    QByteArray lying = bytes;
    // The length now claims 200 bytes where 9 follow, and decoding has to refuse it instead of
    // reading past the end.
    lying[269] = char(200);
    EXPECT_FALSE(TFastReportsEngine::decodeRecord(lying).ok());
}

TEST(ReportStore, MenuAndSingleReports)
{
    application();
    QTemporaryDir dir;
    // The order written here fixes the indexes used below: Daily 0, Payroll 1, Inquiry sheet 2,
    // Bad sheet 3, Issue sheet 4.
    ASSERT_TRUE(TFastReportsEngine::writeStore(dir.filePath(QStringLiteral("StdReports.dat")),
                                               {{record("Daily", "DAILY", QLatin1Char('G')), kPlain},
                                                {record("Payroll", "PAYROLL", QLatin1Char('G'), true), kPlain},
                                                {record("Inquiry sheet", "SHEET", QLatin1Char('I'), true), kSingle},
                                                {record("Bad sheet", "BADSHEET", QLatin1Char('I')), kPlain},
                                                {record("Issue sheet", "ISSUE", QLatin1Char('B')), kSingle}})
                    .ok());
    kv::db::DataLink link;
    link.providerName = QStringLiteral("SQLite");
    link.dataSource = dir.filePath(QStringLiteral("db.sqlite"));
    auto db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE T (ID INTEGER, NAME TEXT)")).ok());
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO T VALUES (7, 'Seven'), (8, 'Eight')")).ok());

    TFastReportsEngine engine(dir.path(), db);
    ASSERT_TRUE(engine.LoadReports(dir.path()).ok());
    ASSERT_TRUE(engine.IsAvailable());
    ASSERT_EQ(engine.reports().size(), 5);
    // The menu takes the records of kind G. Payroll is private, so its index 1 appears just when
    // the argument is true.
    EXPECT_EQ(engine.menuReports(false), QList<int>{0});
    EXPECT_EQ(engine.menuReports(true), (QList<int>{0, 1}));
    EXPECT_EQ(engine.singleReports(QLatin1Char('I')), (QList<int>{2, 3})); // privacy does not matter here
    EXPECT_TRUE(engine.singleReports(QLatin1Char('R')).isEmpty());

    // Record 8 is the second row of the table, so the printed "Eight" proves that the id reached
    // the query. The rest of the line is the stored record's title.
    auto single = engine.loadSingleReport(2, 8);
    ASSERT_TRUE(single.ok()) << single.error().toStdString();
    auto pages = (*single)->prepare();
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    EXPECT_EQ(pages->pages[0].texts(), QStringList{QStringLiteral("Eight Title of Inquiry sheet")});
    // Bad sheet has the right kind, but its design has no RecordId variable. It is refused with a
    // fixed message, since it would otherwise print the same thing for each record.
    auto refused = engine.loadSingleReport(3, 8);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), TFastReportsEngine::missingRecordIdText());
    auto menu = engine.loadStoreReport(0);
    ASSERT_TRUE(menu.ok());
    EXPECT_TRUE((*menu)->prepare().ok());
}

TEST(ReportStore, RegistryNamesWithoutARecordAreSkipped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("StdReports.dat"));
    ASSERT_TRUE(TFastReportsEngine::writeStore(path, {{record("First", "FIRST", QLatin1Char('G')), kPlain},
                                                      {record("Gone", "GONE", QLatin1Char('G')), kPlain},
                                                      {record("Last", "LAST", QLatin1Char('G')), kPlain}})
                    .ok());
    {
        // The record is deleted while the registry still names it. The child storage is released
        // before the root commits, and leaving the block lets go of the root, so LoadReports opens
        // a file that nobody holds exclusively.
        auto root = OpenDocFile(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        ASSERT_NE(root, nullptr);
        auto reports = root->OpenStorage(QStringLiteral("REPORTS"), STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
        ASSERT_NE(reports, nullptr);
        ASSERT_TRUE(reports->DeleteElement(QStringLiteral("Gone.DAT")));
        reports.reset();
        ASSERT_TRUE(root->Commit());
    }
    // No connection is needed, as the reports are listed but not run.
    TFastReportsEngine engine(dir.path(), nullptr);
    ASSERT_TRUE(engine.LoadReports(dir.path()).ok());
    // The gap closes up: Last moves from 2 to 1, so an index is a position among the loaded
    // reports, not in the registry.
    ASSERT_EQ(engine.reports().size(), 2);
    EXPECT_EQ(engine.reports()[0].caption, QStringLiteral("First"));
    EXPECT_EQ(engine.reports()[1].caption, QStringLiteral("Last"));
}

TEST(ReportStore, MissingEmptyAndDamagedStores)
{
    QTemporaryDir dir;
    TFastReportsEngine engine(dir.path(), nullptr);
    // A missing file is no error: loading succeeds and the engine merely says that it is not
    // available.
    ASSERT_TRUE(engine.LoadReports(dir.path()).ok());
    EXPECT_FALSE(engine.IsAvailable());

    // A store without a registry: available, with no reports.
    ASSERT_TRUE(TFastReportsEngine::writeStore(dir.filePath(QStringLiteral("StdReports.dat")), {}).ok());
    ASSERT_TRUE(engine.LoadReports(dir.path()).ok());
    EXPECT_TRUE(engine.IsAvailable());
    EXPECT_TRUE(engine.reports().isEmpty());

    // The same path now holds plain text. That must fail the load, unlike the missing and the
    // empty store, and closing first makes sure the bytes are on disk.
    QFile damaged(dir.filePath(QStringLiteral("StdReports.dat")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("this is no compound file");
    damaged.close();
    EXPECT_FALSE(engine.LoadReports(dir.path()).ok());
}

} // namespace
