// The client's start-up, from the program's main block to its main window
// painted with the current queue, over a demo server folder with about
// 100,000 open inquiries (demo data at scale 4167, SQLite), 200 of which
// belong to the supervisor ADMIN who logs in (the queue opens on his own
// name). Goal: within 1.5 s.
//
//   QT_QPA_PLATFORM=offscreen bench_startup --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// The server folder is made once and kept as $TMPDIR/kv-bench-startup-<scale>
// (KV_BENCH_QUEUE_SCALE changes the scale); the user's folders (registry,
// runtime, local data) are new for each run.

#include <clientprogram.h>
#include <mainform/loginform.h>
#include <mainform/mainform.h>
#include <queueswidgets/currentqueueform.h>

#include <newdb/demodata.h>
#include <newdb/demoserver.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <db/datalink.h>
#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <registry/registry.h>

#include <windowbench.h>

#include <program/programcontext.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kShown = 200;
const QString kPassword = QStringLiteral("bench-Secret-42");

int scale()
{
    const int s = qEnvironmentVariableIntValue("KV_BENCH_QUEUE_SCALE");
    return s > 0 ? s : 4167;
}

QString serverFolder() { return QDir::temp().filePath(QStringLiteral("kv-bench-startup-%1").arg(scale())); }

void fatal(const QString &text) { qFatal("%s", qPrintable(text)); }

// Made under another name and renamed, so a cut-short run leaves no half folder.
void makeServer()
{
    const QString folder = serverFolder();
    const QString temp = folder + QStringLiteral(".part");
    QDir(temp).removeRecursively();
    QTemporaryDir xdg;
    qputenv("XDG_CONFIG_HOME", xdg.path().toUtf8());
    kv::registry::IniRegistry registry;
    kv::schema::installCanonicalNames();
    kv::newdb::DemoServerOptions demo;
    demo.folder = temp;
    demo.database.supervisorPassword = kPassword;
    demo.registry = &registry;
    auto udl = kv::newdb::createDemoServerFolder(demo);
    if (!udl)
        fatal(udl.error());
    auto link = kv::db::readDataLink(*udl);
    if (!link)
        fatal(link.error());
    {
        auto c = kv::db::Connection::open(*link);
        if (!c)
            fatal(c.error());
        kv::newdb::DemoDataOptions data;
        data.scale = scale();
        data.operatorPassword = kPassword;
        QElapsedTimer t;
        t.start();
        if (auto r = kv::newdb::fillDemoData(**c, data); !r)
            fatal(r.error());
        auto moved = (*c)->execute(QStringLiteral("UPDATE INQUIRY SET NOPER = 'ADMIN' WHERE INQUIRY_ID IN (SELECT INQUIRY_ID FROM "
                                                  "INQUIRY WHERE FINISHED = 0 ORDER BY INQUIRY_ID LIMIT %1)")
                                       .arg(kShown));
        if (!moved)
            fatal(moved.error());
        fprintf(stderr, "demo server at scale %d made in %lld ms\n", scale(), t.elapsed());
    }
    QDir(temp).mkpath(QStringLiteral("Programs"));
    kv::db::DataLink client = *link;
    client.fileName.clear();
    client.dataSource = kv::newdb::demoDataSource(); // relative to the program folder, as the demo's own link
    if (auto r = kv::db::writeDataLink(temp + QStringLiteral("/Programs/KvClient.udl"), client); !r)
        fatal(r.error());
    if (!QDir().rename(temp, folder))
        fatal(QStringLiteral("cannot rename %1").arg(temp));
}

// One workstation's start: the user's folders, the registry naming the server.
struct Workstation {
    QTemporaryDir home;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    std::unique_ptr<kv::registry::IniRegistry> registry;
    std::unique_ptr<kv::program::ProgramContext> context;
    std::unique_ptr<kv::client::ClientProgram> program;

    Workstation()
    {
        QDir root(home.path());
        for (const char *sub : {"run", "config", "data"})
            root.mkpath(QLatin1String(sub));
        QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("run")).toUtf8());
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8());
        registry = std::make_unique<kv::registry::IniRegistry>();
        if (auto r = registry->writeString(kv::registry::productKey(), kv::registry::serverDirValue(), serverFolder()); !r)
            fatal(r.error());
        kv::client::ClientProgramOptions options;
        options.programFolder = serverFolder() + QStringLiteral("/Programs");
        options.arguments = {QStringLiteral("ADMIN")};
        context = std::make_unique<kv::program::ProgramContext>(QStringLiteral("KvClient"), prompter, *registry, launcher);
        options.context = context.get();
        options.localDataFolder = root.filePath(QStringLiteral("data/QNKV4"));
        options.loginShown = [](kv::client::TLoginFrm &dialog) {
            dialog.edt_Password->setText(kPassword);
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        };
        program = std::make_unique<kv::client::ClientProgram>(options);
    }
};

void BM_StartupToMainWindow(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Workstation>();
        state.ResumeTiming();
        if (!w->program->start()) {
            state.SkipWithError(qPrintable(w->prompter.texts().join(QLatin1Char('|'))));
            return;
        }
        kv::client::TMainForm *form = w->program->mainForm();
        form->show();
        kvbench::settle(*form);
        state.PauseTiming();
        auto *queue = qobject_cast<kv::queueswidgets::TfrmMainCurrentQueue *>(form->currentQueueForm());
        if (!queue || queue->page().grid().RecordCount() != kShown)
            state.SkipWithError("the main window did not open on the owner's 200 inquiries");
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return kvbench::runWindowBenchmarks(argc, argv, [] {
        if (!QFileInfo::exists(serverFolder()))
            makeServer();
    });
}
