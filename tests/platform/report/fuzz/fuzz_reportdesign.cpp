// Fuzz target for report designs (they come from the Reports folder and from
// imported archives): reads the bytes as a design and, when it reads, lays it
// out over a small SQLite database. Either must end in pages or an error.
#include "../guiapp.h"

#include <db/connection.h>
#include <report/reportdesign.h>
#include <report/reportengine.h>

#include <QDate>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// INQ (ID, INQNO, CATEGORY, AMOUNT, OPENED, NOTES) with three rows in two
// categories and their time logs TLOG (INQ_ID, MINS, TEXT).
std::shared_ptr<kv::db::Connection> database()
{
    static QTemporaryDir dir;
    static std::shared_ptr<kv::db::Connection> db = [] {
        kv::db::DataLink link;
        link.provider = kv::db::Provider::SQLite;
        link.providerName = QStringLiteral("SQLite");
        link.dataSource = dir.filePath(QStringLiteral("fuzz.db"));
        auto opened = kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        if (!opened)
            std::abort();
        auto c = *opened;
        const char *statements[] = {
            "CREATE TABLE INQ (ID INTEGER PRIMARY KEY, INQNO TEXT, CATEGORY TEXT, AMOUNT REAL, OPENED TEXT, NOTES TEXT)",
            "CREATE TABLE TLOG (INQ_ID INTEGER, MINS INTEGER, TEXT TEXT)",
            "INSERT INTO INQ VALUES (1, 'Q00001', 'Cat 1', 1.5, '2026-01-02T08:30:00', 'note')",
            "INSERT INTO INQ VALUES (2, 'Q00002', 'Cat 1', 3, '2026-01-03T08:30:00', NULL)",
            "INSERT INTO INQ VALUES (3, 'Q00003', 'Cat 2', -4.25, '2026-01-04', '{\\rtf1 x}')",
            "INSERT INTO TLOG VALUES (1, 30, 'first'), (1, 15, 'second'), (3, 5, 'third')",
        };
        for (const char *sql : statements)
            if (!c->execute(QString::fromLatin1(sql)).ok())
                std::abort();
        return c;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kvtest::ensureGuiApplication();
    // KV_FUZZ_VERBOSE=1 tells what became of each input (to check seeds).
    static const bool verbose = qEnvironmentVariableIsSet("KV_FUZZ_VERBOSE");
    auto design = kv::report::parseDesign(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!design) {
        if (verbose)
            std::fprintf(stderr, "  %s\n", qPrintable(design.error()));
        return 0;
    }
    kv::report::ReportEngine engine;
    engine.setConnection(database());
    engine.setFormatSettings(kv::FormatSettings::us());
    engine.setNow(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 0)));
    engine.setDesign(*design);
    const auto model = engine.prepare();
    if (verbose)
        std::fprintf(stderr, "  %s\n", model ? qPrintable(QStringLiteral("%1 pages").arg(model->pageCount()))
                                                : qPrintable(model.error()));
    return 0;
}
