// Building the inquiry status site for N inquiries (default 20,000): the
// generator's build steps (pages, markers, search and index pages; no
// publishing) against Hugo building a site of N Markdown pages with one
// template, both from the same inquiry rows and in the same run.
//
//   build/bench/status/generator/bench_statusgen [N] [rounds]

#include <generator/workthread.h>
#include <newdb/newdatabase.h>
#include <status/settings/statuspasswords.h>
#include <status/settings/statussettings.h>

#include <db/connection.h>
#include <db/datalink.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Fills a temporary database with made-up inquiries, builds a status site from them and has Hugo
// build one from the same values, then compares median times. main inserts each Row and also keeps
// it in memory, where the Markdown pages are later written from. All input for both builders is
// prepared once, before the rounds. Each round runs the generator's steps inside this process, in
// a fixed order and with a message sink that discards everything, and then launches Hugo as a
// child process. A failed step or a wrong page count ends the program without a median.
struct Silent : kv::status::IStatusMsg {
    void StatusMessage(const QString &, bool) override {}
    void WriteLogLine(const QString &, bool) override {}
    void WorkLogLine(const QString &) override {}
};

// The row loop indexes this with (i / 4) % 10 and kStatus with i % 4, so shortening either array
// without changing its modulus would read past the end.
const char *const kCompanies[] = {"Alder Logistics", "Birch Dental", "Cobalt Print", "Delta Farms", "Elm Street Books",
                                  "Fjord Travel", "Granite Works", "Harbor Clinic", "Iris Architects", "Juniper Foods"};
const char *const kStatus[] = {"Waiting for the customer", "Being worked on", "Passed to second line", "Fixed in the next update"};

// Copies files only, creating the folders they need, so an empty folder in the source does not
// appear in the copy. The target must end with a slash, because the relative path is appended
// directly. QFile::copy does not overwrite, so a file already present at the target makes the
// whole call return false.
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(path, target))
            return false;
    }
    return true;
}

// One inquiry as inserted into the database. The date keeps its time here, while the Hugo page
// gets the date part alone.
struct Row {
    QString inqNo, conId, name, company, phone, email, descr, status;
    QDateTime ldate;
};

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before QGuiApplication is constructed, as that is when Qt loads its platform
    // plugin. The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and max raises that to 1. The same guard on
    // rounds keeps the median lists from being empty.
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_statusgen-XXXXXX"));
    // Left behind on purpose when KV_BENCH_KEEP is set; removing it takes a while.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("KV_BENCH_KEEP"));

    // The inquiries: a contact per 4 inquiries, ten companies.
    kv::db::DataLink link;
    link.provider = kv::db::Provider::SQLite;
    link.dataSource = dir.filePath(QStringLiteral("bench.db"));
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("Bench-Admin-1");
    auto created = kv::newdb::createDatabase(link, options);
    if (!created) {
        std::fprintf(stderr, "%s\n", qPrintable(created.error()));
        return 1;
    }
    auto db = *created;
    QList<Row> rows;
    (void)db->beginTransaction();
    // Everything is derived from i, so repeated runs with the same N get the same data. For i =
    // 12345 the number is 11-2345, the contact is 3086 with ConID 4086, the company is entry 6 and
    // the status is entry 1.
    for (int i = 0; i < n; ++i) {
        Row r;
        // The prefix goes up by one every 10,000 rows: 9999 gives 10-9999 and 10000 gives 11-0000.
        // Numbers must stay distinct because each one also names a Markdown file.
        r.inqNo = QStringLiteral("%1-%2").arg(10 + i / 10000).arg(i % 10000, 4, 10, QLatin1Char('0'));
        r.conId = QString::number(1000 + i / 4);
        r.name = QStringLiteral("Contact %1").arg(i / 4);
        r.company = QString::fromLatin1(kCompanies[(i / 4) % 10]);
        // The modulus of 900 on top of 100 keeps the middle group at three digits, from 100 to
        // 999.
        r.phone = QStringLiteral("(555) %1-%2").arg(100 + (i / 4) % 900).arg((i / 4) % 10000, 4, 10, QLatin1Char('0'));
        r.email = QStringLiteral("contact%1@customer.example").arg(i / 4);
        r.descr = QStringLiteral("Inquiry %1: the invoice print stops after the update").arg(i);
        r.status = QString::fromLatin1(kStatus[i % 4]);
        r.ldate = QDateTime(QDate(2026, 12, 1).addDays(i % 17), QTime(9, 30));
        auto ok = db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                             {{QStringLiteral("INQNO"), r.inqNo}, {QStringLiteral("ConID"), r.conId},
                              {QStringLiteral("CONNAME"), r.name}, {QStringLiteral("CONCOM"), r.company},
                              {QStringLiteral("CONPHONE"), r.phone}, {QStringLiteral("CONEMAIL"), r.email},
                              {QStringLiteral("DESCR"), r.descr}, {QStringLiteral("STATUS"), r.status},
                              {QStringLiteral("FINISHED"), false}, {QStringLiteral("LDATE"), r.ldate}});
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(ok.error()));
            return 1;
        }
        rows << r;
    }
    (void)db->commit();

    // The status root: shipped files and settings with both lookups and
    // six detail fields.
    const QString root = dir.filePath(QStringLiteral("root")) + QLatin1Char('/');
    if (!copyTree(QStringLiteral(KV_STATUS_ROOT_FILES) + QLatin1Char('/'), root))
        return 1;
    TXMLParser settings;
    settings.Parse(QStringLiteral("<qnkvstatpublishconfig flags=\"2\" template=\"Standard\"/>"));
    TXMLElement *index = settings.RootElement()->AddElement(QStringLiteral("indexoptions"));
    index->Attributes().SetValue(QStringLiteral("emailindex"), QStringLiteral("1"));
    index->Attributes().SetValue(QStringLiteral("phoneindex"), QStringLiteral("1"));
    TXMLElement *detail = settings.RootElement()->AddElement(QStringLiteral("detailfields"));
    // These are names of columns filled by the insert above, and the same six fields go into the
    // front matter of each Hugo page, so a change here needs the same change there to keep the
    // pages comparable.
    for (const char *f : {"INQNO", "STATUS", "DESCR", "CONNAME", "CONCOM", "LDATE"}) {
        TXMLElement *e = detail->AddElement(QStringLiteral("field"));
        e->Attributes().SetValue(QStringLiteral("FieldName"), QString::fromLatin1(f));
        e->Attributes().SetValue(QStringLiteral("name"), QString::fromLatin1(f));
    }
    TXMLElement *vars = settings.RootElement()->AddElement(QStringLiteral("templatefields"));
    TXMLElement *v = vars->AddElement(QStringLiteral("field"));
    v->Attributes().SetValue(QStringLiteral("name"), QStringLiteral("COMPANYNAME"));
    v->Attributes().SetValue(QStringLiteral("value"), QStringLiteral("Riverton Software Support"));
    (void)kv::status::saveXmlFile(settings, root + kv::status::settingsFileName());

    // The same rows as Markdown pages for Hugo, with one layout of the same shape.
    const QString hugo = dir.filePath(QStringLiteral("hugo")) + QLatin1Char('/');
    QDir().mkpath(hugo + QStringLiteral("content/inq"));
    QDir().mkpath(hugo + QStringLiteral("layouts/_default"));
    QFile config(hugo + QStringLiteral("config.toml"));
    (void)config.open(QIODevice::WriteOnly);
    // With these kinds disabled Hugo renders just the single inquiry pages, without home, list,
    // feed or sitemap output.
    config.write("baseURL = 'http://127.0.0.1/'\ntitle = 'Inquiry status'\n"
                 "disableKinds = ['taxonomy', 'term', 'RSS', 'sitemap', 'robotsTXT', '404', 'home', 'section']\n");
    // The QFile object lives until main returns, so without this close the text could still sit in
    // its buffer when Hugo starts. The same goes for the layout below.
    config.close();
    QFile layout(hugo + QStringLiteral("layouts/_default/single.html"));
    (void)layout.open(QIODevice::WriteOnly);
    layout.write("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>{{ .Title }}</title>"
                 "<link rel=\"stylesheet\" href=\"status.css\"></head>\n<body><header><h1>Riverton Software Support</h1>"
                 "<nav><a href=\"searchinquiry.htm\">Search Inquiry #</a> | <a href=\"searchemail.htm\">Search Email</a> | "
                 "<a href=\"searchphone.htm\">Search Phone</a></nav></header>\n<main><h2>{{ .Title }}</h2>"
                 "<table class=\"fieldtable\">{{ range $k, $v := .Params.fields }}<tr><th>{{ $k }}</th><td>{{ $v }}</td></tr>{{ end }}"
                 "</table>{{ .Content }}</main></body></html>\n");
    layout.close();
    for (const Row &r : rows) {
        QFile md(hugo + QStringLiteral("content/inq/") + r.inqNo + QStringLiteral(".md"));
        (void)md.open(QIODevice::WriteOnly);
        // The six-argument arg replaces all markers in one pass, including the repeated %1 and %3,
        // so a percent sign inside a value is not expanded again. Values enter double-quoted YAML
        // unescaped, so the sample texts must stay free of double quotes and backslashes.
        md.write(QStringLiteral("---\ntitle: \"Inquiry %1 Status\"\nfields:\n  INQNO: \"%1\"\n  STATUS: \"%2\"\n  DESCR: \"%3\"\n"
                                "  CONNAME: \"%4\"\n  CONCOM: \"%5\"\n  LDATE: \"%6\"\n---\n\n%3\n")
                     .arg(r.inqNo, r.status, r.descr, r.name, r.company, r.ldate.date().toString(Qt::ISODate))
                     .toUtf8());
    }

    std::printf("%d inquiries, %d rounds (median of each)\n", n, rounds);
    QList<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        kv::status::WorkEnvironment env;
        env.rootDir = root;
        env.connection = db;
        // Stands in for a contact database: opening one succeeds, and each field read returns an
        // empty string, so no contact lookup cost enters the timing.
        env.openContacts = [](const QString &, const QString &) -> kv::Result<kv::status::ContactFieldReader> {
            return kv::status::ContactFieldReader([](const QString &, const QString &) -> kv::Result<QString> { return QString(); });
        };
        Silent silent;
        // Both start from an empty output folder: the last round's output is
        // moved aside (removing tens of thousands of files is slower than
        // writing them on some file systems, and is no part of either build).
        QDir().rename(root + QStringLiteral("build"), root + QStringLiteral("build-round%1").arg(round));
        // Started after the rename, so moving the previous output aside is not measured.
        QElapsedTimer t;
        t.start();
        {
            // The inner block destroys the work object before the time is read, so its cleanup
            // counts as part of the build.
            kv::status::TWorkThread work(env, silent);
            work.CleanBuildDir();
            // The || chain runs the steps from left to right and stops at the first that fails, so
            // a later step never runs after a failed one.
            if (!work.LoadSettings() || !work.LoadTemplate() || !work.Initialize() || !work.CopyTemplateFiles())
                return 1;
            auto count = work.LoadInquiries();
            auto generated = work.EvaluateContacts();
            // The generated total must equal the number of rows inserted, otherwise a fast but
            // incomplete build would enter the median. A failed result is printed as -1.
            if (!count || !generated || *generated != n) {
                std::fprintf(stderr, "generated %d of %d\n", generated ? *generated : -1, n);
                return 1;
            }
            work.GenerateEmailIndexPages();
            if (!work.GeneratePhoneIndexPages() || !work.GenerateCompanyIndexPages())
                return 1;
        }
        ours << t.elapsed();
        // Counted after the time was taken, and only at the top level of the build folder.
        const int files = int(QDir(root + QStringLiteral("build")).entryList(QDir::Files).size());

        QProcess h;
        h.setWorkingDirectory(hugo);
        // Hugo's time includes starting its process, whereas the generator above ran inside this
        // one.
        t.restart();
        // A new destination for each round means Hugo, too, writes into an empty folder.
        h.start(QStringLiteral("hugo"), {QStringLiteral("--quiet"), QStringLiteral("--source"), hugo, QStringLiteral("--destination"),
                                         hugo + QStringLiteral("public%1").arg(round)});
        h.waitForFinished(-1);
        theirs << t.elapsed();
        if (h.exitCode() != 0) {
            std::fprintf(stderr, "hugo failed: %s\n", h.readAllStandardError().constData());
            return 1;
        }
        std::printf("round %d: KvStatusGen build %.0f ms (%d files)  hugo %.0f ms\n", round + 1, ours.last(), files, theirs.last());
        // Makes each round show at once even when the output goes to a pipe or a file, where
        // stdout is otherwise buffered in blocks.
        std::fflush(stdout);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    // The middle element after sorting: index 1 of 3 rounds. With an even count it is the upper of
    // the two middle values, index 2 of 4. A printed ratio below 1 means the generator was faster
    // than Hugo.
    const double a = ours.at(ours.size() / 2), b = theirs.at(theirs.size() / 2);
    std::printf("median: KvStatusGen %.0f ms, hugo %.0f ms, ratio %.2fx the time\n", a, b, a / b);
    return 0;
}
