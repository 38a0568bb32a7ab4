// The "My Kelvaro" page over 100,000 inquiries (40 agents in 4 departments,
// 5 priorities, 2,000 known issues, 500 hot tips, a dozen reminders), against
// its counting, "top n" and chart statements alone in the sqlite3 shell on
// the same file in the same run:
//  - BM_PageOpens: the page made and refreshed as the main window does at the
//    tab's first activation (counts, reminders, the open section, both charts
//    and legends drawn);
//  - BM_Sqlite3ShellStatements: the same statements with the user's values
//    written as literals, one script.
//
//   QT_QPA_PLATFORM=offscreen build/bench/client/mykelvaro/bench_mykelvaro [--benchmark_repetitions=5]
//
// The shell's figure is the time of one pass: a script with the statements
// repeated 10 times minus a script with them once, over 9.

#include <client/mykelvarowidgets/mykelvaropage.h>
#include <client/mykelvarowidgets/piechartview.h>

#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <db/datalink.h>
#include <prompter/scriptedprompter.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

namespace {

// Builds one SQLite help desk file with repeatable data and times two readers of it: the dashboard
// page inside this process, and a sqlite3 process fed the statements as a script. Both benchmarks
// take the file and the user from fixture(), which fills the database on its first call. kNow ties
// the parts together, since it dates the rows, serves as the page's clock and reappears as a
// literal day in shellScript(). A change to the page's queries, the user or the date must
// therefore be carried into that script as well.
constexpr int inquiryCount = 100000;
// A fixed moment keeps the "today" counts the same whenever the benchmark runs. Inquiries start
// 300 seconds apart going back from 10:30, so i = 0 to 126 start today, the last exactly at
// midnight.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 30));

// Does not return. must() relies on this: it reads the value right after the check.
void fail(const QString &text)
{
    std::cerr << text.toStdString() << '\n';
    std::exit(1);
}

struct Fixture {
    QTemporaryDir dir;
    QString file;
    std::shared_ptr<kv::db::Connection> connection;
    kv::mykelvaro::DashboardUser user;
};

// Unwraps a result or ends the program with its error text. The result is taken by value, so its
// content can be moved out, which also suits types that cannot be copied.
template <typename T>
T must(kv::Result<T> r)
{
    if (!r.ok())
        fail(r.error());
    return std::move(*r);
}

Fixture &fixture()
{
    // The lambda runs once, on the first call. The fixture is held by pointer and never deleted,
    // so its connection is not torn down during static destruction, after main's QApplication has
    // gone.
    static Fixture *f = [] {
        auto *fx = new Fixture;
        fx->file = fx->dir.filePath(QStringLiteral("dashboard.db"));
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.provider = kv::db::Provider::SQLite;
        link.dataSource = fx->file;
        fx->connection = must(kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing));
        auto &c = *fx->connection;
        kv::schema::installCanonicalNames();
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("bench-secret");
        if (auto made = kv::newdb::createSchema(c, options); !made)
            fail(made.error());
        (void)c.beginTransaction();
        // The new ids are kept because the USERS rows below refer to them.
        QList<qint64> depts;
        for (int d = 0; d < 4; ++d)
            depts << must(c.insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"), {{QStringLiteral("DEPTID"), QStringLiteral("DEPT%1").arg(d)}}));
        QStringList opers;
        // Agents go round the departments in turn, ten to each. Every third one is logged on: 14
        // in all, 4 of them in DEPT0 (0, 12, 24 and 36).
        for (int u = 0; u < 40; ++u) {
            const QString oper = QStringLiteral("AGENT%1").arg(u, 2, 10, QLatin1Char('0'));
            opers << oper;
            const qint64 id = must(c.insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"),
                                            {{QStringLiteral("OPERID"), oper},
                                             {QStringLiteral("OPNAME"), QStringLiteral("Agent %1").arg(u)},
                                             {QStringLiteral("DEPTS_ID"), depts[u % 4]},
                                             {QStringLiteral("OPON"), u % 3 == 0}}));
            // The page's user is AGENT00 of DEPT0; shellScript() has that department's name
            // written into its statements.
            if (u == 0)
                fx->user = kv::mykelvaro::DashboardUser{int(id), oper, QStringLiteral("Agent 0"), int(depts[0])};
        }
        QList<qint64> priorities;
        for (int p = 0; p < 5; ++p)
            priorities << must(c.insert(QStringLiteral("PRIORITY"), QStringLiteral("PRIORITY_ID"),
                                        {{QStringLiteral("ESCDESC"), QStringLiteral("Priority %1").arg(p)}, {QStringLiteral("IMPORTANCE"), p}}));
        for (int i = 0; i < inquiryCount; ++i) {
            // Every fifth inquiry stays open, 20,000 of the 100,000.
            const bool finished = i % 5 != 0;
            // Going back five minutes per row spreads the inquiries over about 347 days. LDATE is
            // an hour later, so a row started at 23:00 yesterday (i = 138) still counts as last
            // handled today.
            const QDateTime start = kNow.addSecs(-qint64(i) * 300);
            // Every 17th inquiry belongs to a department instead of an agent, which gives the
            // statements that test for 'DEPT0' something to find. The open ones have i divisible
            // by 5, so their agents are only those with numbers divisible by 5.
            const QString owner = i % 17 == 0 ? QStringLiteral("DEPT%1").arg(i % 4) : opers[i % 40];
            // The multipliers 7 and 3 share no factor with 40, so both roles are spread evenly
            // over the agents: i = 3 has owner AGENT03, SOPER AGENT21 and LOPER AGENT09. The
            // priority uses i / 5 because i % 5 is 0 for every open inquiry, which would put them
            // all under one priority; i = 0, 5, 10 take priorities 0, 1, 2.
            if (auto r = c.execute(QStringLiteral("INSERT INTO INQUIRY (INQNO, NOPER, SOPER, LOPER, SDATE, LDATE, FINISHED, PRIORITY_ID, "
                                                  "DESCR, STATUS, CONCOM, CONNAME) VALUES (:n, :o, :s, :l, :sd, :ld, :f, :p, :d, 'Open', :co, :cn)"),
                                   {{QStringLiteral(":n"), QStringLiteral("%1").arg(i + 1, 7, 10, QLatin1Char('0'))},
                                    {QStringLiteral(":o"), owner},
                                    {QStringLiteral(":s"), opers[(i * 7) % 40]},
                                    {QStringLiteral(":l"), opers[(i * 3) % 40]},
                                    {QStringLiteral(":sd"), start},
                                    {QStringLiteral(":ld"), start.addSecs(3600)},
                                    {QStringLiteral(":f"), finished},
                                    {QStringLiteral(":p"), priorities[(i / 5) % 5]},
                                    {QStringLiteral(":d"), QStringLiteral("Inquiry about item %1").arg(i)},
                                    {QStringLiteral(":co"), QStringLiteral("Company %1").arg(i % 900)},
                                    {QStringLiteral(":cn"), QStringLiteral("Contact %1").arg(i % 4000)}});
                !r)
                fail(r.error());
        }
        // One issue is logged per day going back. Every third has a fixed date one day after its
        // log date (KI3: logged 7 March, fixed 8 March); for the others the empty QVariant stores
        // NULL.
        for (int b = 0; b < 2000; ++b)
            (void)c.execute(QStringLiteral("INSERT INTO BUGS (BUGNAME, LOGBY, LOGDATE, FIXEDDATE, PRIORITY, STATUS, DESCR) VALUES "
                                           "(:n, :by, :d, :fx, 'High', 'Open', 'An issue')"),
                            {{QStringLiteral(":n"), QStringLiteral("KI%1").arg(b)},
                             {QStringLiteral(":by"), opers[b % 40]},
                             {QStringLiteral(":d"), kNow.addDays(-b)},
                             {QStringLiteral(":fx"), b % 3 == 0 ? QVariant(kNow.addDays(-b + 1)) : QVariant()}});
        for (int t = 0; t < 500; ++t)
            (void)c.execute(QStringLiteral("INSERT INTO HOTTIPS (TIPID, TIPDESC, TIPSTATUS, TIPDATE) VALUES (:i, 'A tip', 'ACTIVE', :d)"),
                            {{QStringLiteral(":i"), QStringLiteral("TIP%1").arg(t)}, {QStringLiteral(":d"), kNow.addDays(-t)}});
        // All twelve belong to the page's user, with alarms an hour apart from 10:30 to 21:30 on
        // the fixed day.
        for (int r = 0; r < 12; ++r)
            (void)c.execute(QStringLiteral("INSERT INTO REMINDERS (Users_Id, ReminderSubject, ReminderStyle, ReminderIcon, ReminderAlarm, "
                                           "ReminderCreated) VALUES (:u, 'Call back', 1, 0, :a, :c)"),
                            {{QStringLiteral(":u"), fx->user.usersId}, {QStringLiteral(":a"), kNow.addSecs(r * 3600)}, {QStringLiteral(":c"), kNow}});
        (void)c.commit();
        (void)c.execute(QStringLiteral("ANALYZE"));
        // By now the rows are committed, so the separate sqlite3 process can see them, and ANALYZE
        // has stored its statistics in the file, where both readers' query planners find them.
        return fx;
    }();
    return *f;
}

void BM_PageOpens(benchmark::State &state)
{
    // Fetched before the loop, so filling the database is not timed.
    Fixture &f = fixture();
    kv::prompt::ScriptedPrompter prompter;
    // No setter is handed to the page below, so each iteration starts from this same stored
    // section. Other setting names give an empty string.
    QMap<QString, QString> stored{{QStringLiteral("OpenedSection"), QStringLiteral("2")}};
    int slices = 0;
    for (auto _ : state) {
        // Made anew in each iteration because the page takes it by move.
        kv::mykelvaro::MyKelvaroPageServices s;
        s.dashboard.connection = f.connection;
        s.dashboard.user = f.user;
        s.dashboard.clock = [] { return kNow; };
        // Captures the map by reference, and the prompter is passed as a plain pointer; both are
        // declared outside the loop and so outlive each page.
        s.dashboard.getSetting = [&stored](const QString &n) { return stored.value(n); };
        s.prompter = &prompter;
        kv::mykelvaro::TfrmMainMyKelvaroInternal page(std::move(s));
        page.RefreshPage();
        // Reported as a counter, so a run whose charts came out empty shows up beside its time.
        slices = page.chart1->chart().count() + page.chart2->chart().count();
        benchmark::DoNotOptimize(slices);
    }
    state.counters["slices"] = slices;
}
// Wall time is what the shell benchmark measures too, which makes the two figures comparable.
BENCHMARK(BM_PageOpens)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the page asks of the database, with the user's values as literals.
QString shellScript(const Fixture &f)
{
    const QString me = QLatin1Char('\'') + f.user.operId + QLatin1Char('\'');
    const QString dept = QString::number(f.user.deptsId);
    // Midnight at the start of kNow's day; the two must be changed together.
    const QString today = QStringLiteral("'2026-03-10 00:00:00'");
    const QString deptUsers = QStringLiteral("(select OPERID from USERS where DEPTS_ID = %1)").arg(dept);
    const QStringList statements = {
        QStringLiteral("select DEPTID from DEPTS where DEPTS_ID = %1").arg(dept),
        QStringLiteral("select Data from GLOBALSETTINGS where DataKey = 'MYKELVARO'"),
        QStringLiteral("select count(*) from INQUIRY where NOPER = %1 and FINISHED = 0").arg(me),
        QStringLiteral("select count(*) from INQUIRY where SOPER = %1 and SDATE >= %2").arg(me, today),
        QStringLiteral("select count(*) from INQUIRY where FINISHED <> 0 and LOPER = %1 and LDATE >= %2").arg(me, today),
        QStringLiteral("select count(*) from INQUIRY where FINISHED = 0 and (NOPER in %1 or NOPER = 'DEPT0')").arg(deptUsers),
        QStringLiteral("select count(*) from INQUIRY where NOPER = 'DEPT0' and FINISHED = 0"),
        QStringLiteral("select count(*) from INQUIRY where SDATE >= %1 and (SOPER in %2 or SOPER = 'DEPT0')").arg(today, deptUsers),
        QStringLiteral("select count(*) from INQUIRY where FINISHED <> 0 and LDATE >= %1 and (LOPER in %2 or LOPER = 'DEPT0')").arg(today, deptUsers),
        QStringLiteral("select count(*) from INQUIRY where FINISHED = 0"),
        QStringLiteral("select count(*) from INQUIRY where SDATE >= %1").arg(today),
        QStringLiteral("select count(*) from INQUIRY where FINISHED <> 0 and LDATE >= %1").arg(today),
        QStringLiteral("select count(*) from USERS where OPON <> 0 and DEPTS_ID = %1").arg(dept),
        QStringLiteral("select count(*) from USERS where OPON <> 0"),
        QStringLiteral("select * from REMINDERS where Users_Id = %1 order by Reminders_Id").arg(f.user.usersId),
        QStringLiteral("select * from REMINDERS where Users_Id = %1").arg(f.user.usersId),
        QStringLiteral("select INQNO, ESCDESC, STATUS, CONCOM, CONNAME, NOPER, DESCR from VIEWINQUIRY where SOPER = %1 order by SDATE desc limit 10").arg(me),
        QStringLiteral("select NOPER, count(NOPER), (select count(*) from USERS where OPERID = NOPER) from INQUIRY where FINISHED = 0 group by NOPER order by NOPER"),
        QStringLiteral("select ESCDESC, count(ESCDESC) from VIEWINQUIRY where FINISHED = 0 group by IMPORTANCE, ESCDESC order by IMPORTANCE, ESCDESC"),
    };
    // The join puts separators only between statements. The final one is needed because passes are
    // concatenated, and the last statement would otherwise run into the first of the next pass.
    return statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n");
}

// Wall time of a whole sqlite3 process: start-up, opening the file, `repeat` passes and exit. The
// caller removes the fixed part by subtraction.
double shellSeconds(const QString &sqlite3, const Fixture &f, int repeat)
{
    // Discards the result rows for the whole session, so the figure holds no cost for passing them
    // back through a pipe.
    QString script = QStringLiteral(".output /dev/null\n");
    const QString pass = shellScript(f);
    for (int i = 0; i < repeat; ++i)
        script += pass;
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(sqlite3, {f.file});
    p.write(script.toUtf8());
    // End of input is what makes the shell exit. Without it the wait below, which has no time
    // limit, would not end.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

void BM_Sqlite3ShellStatements(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        state.SkipWithError("sqlite3 is not installed");
        return;
    }
    constexpr int repeat = 10;
    for (auto _ : state) {
        const double many = shellSeconds(sqlite3, f, repeat);
        const double one = shellSeconds(sqlite3, f, 1);
        // Start-up is in both times and cancels out: 1.1 s for ten passes and 0.2 s for one give
        // 0.9 / 9 = 0.1 s per pass. The floor of zero covers noise that makes the long run come
        // out shorter than the single one.
        state.SetIterationTime(std::max(0.0, many - one) / (repeat - 1));
    }
}
// Manual time makes the library use the value given to SetIterationTime; the loop's own duration
// would cover eleven passes and two process starts.
BENCHMARK(BM_Sqlite3ShellStatements)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the benchmarks run, since they create widgets and, on first use, the
    // fixture. It also takes Qt's own options out of the arguments before the benchmark library
    // reads them.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
