// Publishing 5,000 hot tips (tip pages, two paged indexes, two search pages
// with their word indexes) against Hugo building a site of the same 5,000
// pages with a list page, in the same run.
#include <tippublisher/publishrun.h>
#include <tippublisher/publishsettings.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times two ways of turning the same generated tips into web pages and registers both with Google
// Benchmark. main() builds the shared Data before the benchmarks run: each tip goes as RTF into a
// SQLite database and as Markdown into a Hugo site, and its id goes into a list file in the
// program folder. The publishing benchmark then works in-process on the database and that folder,
// while the Hugo one starts the external program on the site tree. Both delete their earlier HTML
// output with the clock paused, so every iteration writes its pages afresh.
constexpr int kTips = 5000;

const char *kWords[] = {"printer", "network", "paper", "toner", "driver", "update", "restart", "cable", "screen",
                        "password", "account", "mail", "server", "backup", "license", "install", "keyboard", "memory"};

// Builds the text from the tip number alone, so both tools get the same words on every run. Steps
// of 3 through 18 words repeat after six: tip 1 cycles through entries 7, 10, 13, 16, 1 and 4. The
// closing step number keeps the texts distinct.
QString tipText(int i)
{
    QString text;
    for (int w = 0; w < 40; ++w)
        text += QLatin1String(kWords[(i * 7 + w * 3) % 18]) + QLatin1Char(' ');
    return text + QStringLiteral("step %1.").arg(i);
}

struct Data {
    QTemporaryDir dir;
    std::shared_ptr<kv::db::Connection> db;
    QString server, program, hugoSite;

    Data()
    {
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.dataSource = dir.filePath(QStringLiteral("kb.db"));
        db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        (void)db->execute(QStringLiteral("CREATE TABLE HOTTIPS (HOTTIPS_ID INTEGER PRIMARY KEY, TIPID TEXT, TIPDESC TEXT, TIPMEMO TEXT)"));
        (void)db->execute(QStringLiteral("CREATE TABLE HTKEYS (HTKEYS_ID INTEGER PRIMARY KEY, HOTTIPS_ID INTEGER, KEYWORD TEXT)"));
        server = dir.filePath(QStringLiteral("server")) + u'/';
        program = dir.filePath(QStringLiteral("program"));
        hugoSite = dir.filePath(QStringLiteral("hugo"));
        QDir().mkpath(server);
        // Has to come before the two list files are written below: QFile::copy does not overwrite
        // an existing file, while write() replaces whatever the copied tree brought along.
        copyTree(QStringLiteral(KV_TIPPUBLISHER_FILES), program);
        QDir().mkpath(hugoSite + QStringLiteral("/content/tips"));
        QDir().mkpath(hugoSite + QStringLiteral("/layouts/_default"));
        // Switches off the page kinds that have no counterpart here, which leaves Hugo the tip
        // pages, the section list and the home page.
        write(hugoSite + QStringLiteral("/config.toml"),
              "baseURL = 'http://127.0.0.1/'\ntitle = 'Knowledge base'\ndisableKinds = ['taxonomy', 'term', 'RSS', 'sitemap', 'robotsTXT']\n");
        write(hugoSite + QStringLiteral("/layouts/_default/single.html"),
              "<!DOCTYPE html><html><head><title>{{ .Title }}</title></head><body><h1>{{ .Title }}</h1>{{ .Content }}</body></html>\n");
        write(hugoSite + QStringLiteral("/layouts/_default/list.html"),
              "<!DOCTYPE html><html><body><table>{{ range .Pages }}<tr><td><a href=\"{{ .RelPermalink }}\">{{ .Title }}</a>"
              "</td></tr>{{ end }}</table></body></html>\n");
        write(hugoSite + QStringLiteral("/layouts/index.html"),
              "<!DOCTYPE html><html><body>{{ range .Site.RegularPages }}<a href=\"{{ .RelPermalink }}\">{{ .Title }}</a> {{ end }}</body></html>\n");

        (void)db->beginTransaction();
        QByteArray tags;
        // All inserts share one transaction; otherwise SQLite would commit each of the 20,000 rows
        // (5,000 tips and 15,000 keywords) separately.
        for (int i = 1; i <= kTips; ++i) {
            // Padded to seven digits, so tip 1 is TIP0000001. The same id names the database row,
            // the line in HotTips.txt and the Markdown file.
            const QString id = QStringLiteral("TIP%1").arg(i, 7, 10, QLatin1Char('0'));
            const QString desc = QStringLiteral("How to fix %1 problem %2").arg(QLatin1String(kWords[i % 18])).arg(i);
            const QString text = tipText(i);
            (void)db->execute(QStringLiteral("INSERT INTO HOTTIPS VALUES (:i, :t, :d, :m)"),
                              {{QStringLiteral(":i"), i}, {QStringLiteral(":t"), id}, {QStringLiteral(":d"), desc},
                               {QStringLiteral(":m"), QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") + text
                                                          + QStringLiteral("\\par }")}});
            // Offsets 0, 5 and 10 never coincide modulo 18, so a tip gets three different
            // keywords: tip 1 takes entries 1, 6 and 11, which are NETWORK, RESTART and MAIL.
            for (int k = 0; k < 3; ++k)
                (void)db->execute(QStringLiteral("INSERT INTO HTKEYS (HOTTIPS_ID, KEYWORD) VALUES (:h, :k)"),
                                  {{QStringLiteral(":h"), i}, {QStringLiteral(":k"), QString::fromLatin1(kWords[(i + k * 5) % 18]).toUpper()}});
            tags += id.toUtf8() + "\r\n";
            write(hugoSite + QStringLiteral("/content/tips/%1.md").arg(id),
                  QStringLiteral("---\ntitle: \"%1 %2\"\n---\n%3\n").arg(id, desc, text).toUtf8());
        }
        (void)db->commit();
        write(QDir(program).filePath(QStringLiteral("HotTips.txt")), tags);
        write(QDir(program).filePath(QStringLiteral("HTAttach.txt")), "");
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    // Copies files by their path relative to the source. Target folders are made first because
    // QFile::copy does not create them; a folder without files is not reproduced.
    static void copyTree(const QString &from, const QString &to)
    {
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString target = QDir(to).filePath(QDir(from).relativeFilePath(path));
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(path, target);
        }
    }
};

// Built on the first call and kept until the program exits, when the temporary folder goes with
// it.
Data &data()
{
    static Data d;
    return d;
}

void BM_PublishTips(benchmark::State &state)
{
    Data &d = data();
    kv::tippublisher::PublishSettings settings = kv::tippublisher::PublishSettings::read(d.program, d.server);
    // Both output folders are moved into the temporary directory, whatever the settings read from
    // the program folder say.
    settings.htmlFolder = d.dir.filePath(QStringLiteral("site/WebPages"));
    settings.attachFolder = d.dir.filePath(QStringLiteral("site/Attachments"));
    settings.tipsPerPage = QStringLiteral("15");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(settings.htmlFolder).removeRecursively();
        kv::prompt::ScriptedPrompter prompter;
        state.ResumeTiming();
        kv::tippublisher::PublishRun run(d.db, d.program, d.server, prompter);
        auto summary = run.run(settings);
        // A run that succeeds but writes any number of pages other than 5,000 also counts as an
        // error, so a partial site is never reported as a timing.
        if (!summary || summary->pagesWritten != kTips)
            state.SkipWithError(summary ? "not every page was written" : summary.error().toUtf8().constData());
    }
    state.counters["pages"] = kTips;
}
BENCHMARK(BM_PublishTips)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HugoBuild(benchmark::State &state)
{
    Data &d = data();
    const QString hugo = QStandardPaths::findExecutable(QStringLiteral("hugo"));
    // Without Hugo this benchmark reports an error and returns before its loop; the publishing
    // figures are still produced.
    if (hugo.isEmpty()) {
        state.SkipWithError("hugo is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QDir(d.hugoSite + QStringLiteral("/public")).removeRecursively();
        state.ResumeTiming();
        // The process starts inside the timed part, so Hugo's start-up belongs to its figure.
        QProcess process;
        process.start(hugo, {QStringLiteral("--quiet"), QStringLiteral("-s"), d.hugoSite, QStringLiteral("-d"),
                             d.hugoSite + QStringLiteral("/public")});
        // Waits up to 300,000 ms, which is five minutes. A program that fails to start, runs too
        // long or returns a non-zero code marks the benchmark as failed.
        if (!process.waitForFinished(300000) || process.exitCode() != 0)
            state.SkipWithError("hugo failed");
    }
    state.counters["pages"] = kTips;
}
BENCHMARK(BM_HugoBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the database and the site once the application object exists and before any benchmark
    // is entered.
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
