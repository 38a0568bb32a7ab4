// A 10,000-row report grouped by category with group and report totals,
// rendered to PDF: our band engine
// (query, layout, PDF) against QTextDocument printing the same rows as an
// HTML table to QPdfWriter.
#include <db/connection.h>
#include <report/reportengine.h>
#include <report/reportpainter.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// Row i goes into category i % 50, so 10000 rows make 50 groups of 200 rows each.
constexpr int kRows = 10000;

// Owns the test database for the whole run. dir is declared before db, so at destruction the
// connection reference is dropped first and the folder is removed after it.
struct Data {
    QTemporaryDir dir;
    std::shared_ptr<kv::db::Connection> db;

    Data()
    {
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.dataSource = dir.filePath(QStringLiteral("bench.db"));
        db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        (void)db->execute(QStringLiteral("CREATE TABLE INQ (ID INTEGER PRIMARY KEY, INQNO TEXT, CATEGORY TEXT, "
                                         "DESCR TEXT, AMOUNT REAL, OPENED TEXT)"));
        (void)db->beginTransaction();
        // All inserts share one transaction; otherwise SQLite would commit every row separately.
        // Row 51, for example, gets Q000051, Category 01, floor 0, amount 12.75 and 21 February
        // 2026 09:00. The zero padding makes the text order of the categories match their number
        // order.
        for (int i = 1; i <= kRows; ++i)
            (void)db->execute(QStringLiteral("INSERT INTO INQ VALUES (:i, :n, :c, :d, :a, :o)"),
                              {{":i", i}, {":n", QStringLiteral("Q%1").arg(i, 6, 10, QLatin1Char('0'))},
                               {":c", QStringLiteral("Category %1").arg(i % 50, 2, 10, QLatin1Char('0'))},
                               {":d", QStringLiteral("Printer on floor %1 does not print").arg(i % 17)},
                               {":a", i * 0.25}, {":o", QDateTime(QDate(2026, 1, 1).addDays(i % 300), QTime(9, 0))}});
        (void)db->commit();
    }
};

// The first call creates and fills the database, later calls return the same object, so both
// benchmarks read identical rows.
Data &data()
{
    static Data d;
    return d;
}

// The dataset is sorted by CATEGORY first, because the group bands follow changes in that column
// and unsorted rows would split a category into several groups. The row columns take 25 + 100 + 30
// + 35 = 190, the width of the full-width bands, and the totals start at 155 so that they stand
// under AMOUNT.
const char kDesign[] =
    "<report-design name=\"bench\" margin=\"10\">"
    "<dataset name=\"inq\">SELECT * FROM INQ ORDER BY CATEGORY, ID</dataset>"
    "<band type=\"page-header\" name=\"H\" height=\"8\"><text width=\"190\" size=\"12\" bold=\"true\">Inquiries</text></band>"
    "<band type=\"group-header\" name=\"G\" condition=\"CATEGORY\" height=\"7\"><text width=\"190\" bold=\"true\">[CATEGORY]</text></band>"
    "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"5\">"
    "<text width=\"25\">[INQNO]</text><text left=\"25\" width=\"100\">[DESCR]</text>"
    "<text left=\"125\" width=\"30\" format=\"dd/mm/yyyy\">[OPENED]</text>"
    "<text left=\"155\" width=\"35\" align=\"right\" format=\"%2.2f\">[AMOUNT]</text></band>"
    "<band type=\"group-footer\" name=\"GF\" height=\"6\"><text width=\"120\" bold=\"true\">[COUNT()] inquiries</text>"
    "<text left=\"155\" width=\"35\" align=\"right\" bold=\"true\" format=\"%2.2f\">[SUM(AMOUNT)]</text></band>"
    "<band type=\"summary\" name=\"S\" height=\"6\"><text width=\"120\" bold=\"true\">[COUNT()] inquiries in all</text>"
    "<text left=\"155\" width=\"35\" align=\"right\" bold=\"true\" format=\"%2.2f\">[SUM(AMOUNT)]</text></band>"
    "<band type=\"page-footer\" name=\"F\" height=\"6\"><text width=\"190\">Page [Page#] of [TotalPages#]</text></band>"
    "</report-design>";

// Each round builds a new engine and goes from the connection to the finished PDF, so nothing
// prepared in one round is reused in the next.
void BandEngineToPdf(benchmark::State &state)
{
    Data &d = data();
    // Parsed once before the loop, so reading the design is not part of the measured time.
    auto design = kv::report::parseDesign(kDesign);
    qint64 bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        kv::report::ReportEngine engine;
        engine.setDesign(*design);
        engine.setConnection(d.db);
        auto model = engine.prepare();
        auto pdf = kv::report::pdfDocument(*model, {QStringLiteral("Inquiries"), QStringLiteral("Benchmark"), {}});
        // Overwritten each round, not summed: the counters describe one document, the last one
        // made.
        bytes = pdf->size();
        pages = model->pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["pdf_kb"] = double(bytes) / 1024;
}

// Times the whole way from the query through building the HTML to the PDF, to match what the band
// engine does in a round.
void QTextDocumentHtmlToPdf(benchmark::State &state)
{
    Data &d = data();
    qint64 bytes = 0;
    for (auto _ : state) {
        // The same rows, grouped the same way, as one HTML table.
        auto rows = d.db->query(QStringLiteral("SELECT * FROM INQ ORDER BY CATEGORY, ID"));
        QString html = QStringLiteral("<h3>Inquiries</h3><table width=\"100%\" cellspacing=\"0\">");
        // Starts empty, so the first row always differs from it and opens a group; count is still
        // 0 then, which keeps a footer from appearing above the first group.
        QString group;
        int count = 0, allCount = 0;
        double sum = 0, allSum = 0;
        // Appends a total row to html, for a group or for the whole report. The number is filled
        // in first, then label and total together in one call, so a percent sign in the label
        // could not be taken for a placeholder.
        const auto footer = [&](const QString &label, int n, double total) {
            html += QStringLiteral("<tr><td colspan=\"3\"><b>%1 %2</b></td><td align=\"right\"><b>%3</b></td></tr>")
                        .arg(n)
                        .arg(label, QString::number(total, 'f', 2));
        };
        for ((*rows)->first(); !(*rows)->eof(); (*rows)->next()) {
            const QString category = (*rows)->value(QStringLiteral("CATEGORY")).toString();
            const double amount = (*rows)->value(QStringLiteral("AMOUNT")).toDouble();
            // The rows arrive sorted by category, so a change of value marks the end of one group.
            // The footer must be written before count and sum are reset, as it shows the finished
            // group's totals.
            if (category != group) {
                if (count > 0)
                    footer(QStringLiteral("inquiries"), count, sum);
                count = 0;
                sum = 0;
                group = category;
                html += QStringLiteral("<tr><td colspan=\"4\"><b>%1</b></td></tr>").arg(category.toHtmlEscaped());
            }
            // All four values are put in by one arg call, so text from the database that happens
            // to contain %1 is not expanded again. The date is parsed and rewritten, 2026-02-21
            // 09:00:00 becoming 21/02/2026; text in another form would leave the cell empty.
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td align=\"right\">%4</td></tr>")
                        .arg((*rows)->value(QStringLiteral("INQNO")).toString(),
                             (*rows)->value(QStringLiteral("DESCR")).toString().toHtmlEscaped(),
                             QDateTime::fromString((*rows)->value(QStringLiteral("OPENED")).toString(),
                                                   QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                 .toString(QStringLiteral("dd/MM/yyyy")),
                             QString::number(amount, 'f', 2));
            ++count;
            ++allCount;
            sum += amount;
            allSum += amount;
        }
        // No further change of category follows the last group, so its footer is written here.
        // With no rows it is skipped, while the report total below still appears with zeros.
        if (count > 0)
            footer(QStringLiteral("inquiries"), count, sum);
        footer(QStringLiteral("inquiries in all"), allCount, allSum);
        html += QStringLiteral("</table>");
        // The buffer points to out and the writer to the buffer, so they are declared in this
        // order and destroyed in reverse.
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Inquiries"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        QTextDocument doc;
        doc.setHtml(html);
        // The document has no page size of its own, so print() splits it into pages to suit the
        // writer.
        doc.print(&writer);
        bytes = out.size();
    }
    state.counters["pdf_kb"] = double(bytes) / 1024;
}

} // namespace

// A fixed count of three rounds replaces the library's own choice of how often to repeat.
BENCHMARK(BandEngineToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(QTextDocumentHtmlToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Must be set before QGuiApplication is constructed, which reads it to pick the platform
    // plugin. A value given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    data();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
