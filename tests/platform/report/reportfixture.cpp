#include "reportfixture.h"
#include "guiapp.h"

namespace kvtest {

void ReportFixture::SetUp()
{
    ensureGuiApplication();
    ASSERT_TRUE(m_dir.isValid());
    kv::db::DataLink link;
    link.provider = kv::db::Provider::SQLite;
    link.providerName = QStringLiteral("SQLite");
    link.dataSource = m_dir.filePath(QStringLiteral("reports.db"));
    auto db = kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    m_db = *db;
    ASSERT_TRUE(m_db->execute(QStringLiteral("CREATE TABLE INQ (ID INTEGER PRIMARY KEY, INQNO TEXT, CATEGORY TEXT, "
                                             "AMOUNT REAL, OPENED TEXT, NOTES TEXT)")).ok());
    ASSERT_TRUE(m_db->execute(QStringLiteral("CREATE TABLE TLOG (INQ_ID INTEGER, MINS INTEGER, TEXT TEXT)")).ok());
    m_engine.setConnection(m_db);
    kv::FormatSettings fs = kv::FormatSettings::us();
    m_engine.setFormatSettings(fs);
    m_engine.setNow(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 0)));
}

void ReportFixture::addRows(int count, int categories)
{
    ASSERT_TRUE(m_db->beginTransaction().ok());
    for (int i = 1; i <= count; ++i) {
        const int cat = (i - 1) * categories / count + 1;
        ASSERT_TRUE(m_db->execute(QStringLiteral("INSERT INTO INQ (ID, INQNO, CATEGORY, AMOUNT, OPENED, NOTES) "
                                                 "VALUES (:id, :no, :cat, :amount, :opened, :notes)"),
                                  {{QStringLiteral(":id"), i},
                                   {QStringLiteral(":no"), QStringLiteral("Q%1").arg(i, 5, 10, QLatin1Char('0'))},
                                   {QStringLiteral(":cat"), QStringLiteral("Cat %1").arg(cat)},
                                   {QStringLiteral(":amount"), i * 1.5},
                                   {QStringLiteral(":opened"), QDateTime(QDate(2026, 1, 1).addDays(i), QTime(8, 30))},
                                   {QStringLiteral(":notes"), i % 3 == 0 ? QVariant(QStringLiteral("note %1").arg(i))
                                                                         : QVariant(QString())}})
                        .ok());
    }
    ASSERT_TRUE(m_db->commit().ok());
}

kv::Result<kv::report::PageModel> ReportFixture::tryPrepare(const QByteArray &xml)
{
    auto parsed = kv::report::parseDesign(xml);
    if (!parsed)
        return parsed.failure();
    m_engine.setDesign(*parsed);
    return m_engine.prepare();
}

kv::report::PageModel ReportFixture::prepare(const QByteArray &xml)
{
    auto model = tryPrepare(xml);
    EXPECT_TRUE(model.ok()) << model.error().toStdString();
    return model.ok() ? *model : kv::report::PageModel();
}

QByteArray design(const QString &body, const QString &rootAttributes)
{
    return QStringLiteral("<report-design name=\"test\" margin=\"10\" %1>%2</report-design>")
        .arg(rootAttributes, body)
        .toUtf8();
}

} // namespace kvtest
