// Fetch + import per message: KvPop3 followed by KvMailImport (one file per
// message in the Inbox, one EMAILINBOX row each, every file synced) against
// fetchmail fetching the same mailbox from the same Dovecot server on
// 127.0.0.1 into a folder, once with an MDA that writes one file per message
// and once as a BSMTP batch file, and then that batch file once more: how far
// the anchor's second run strays from its first shows what the machine's
// noise alone does to a round's ratio. Every round starts the programs
// afresh; the messages stay on the server (keep), so each round fetches all
// of them.
//
//   bench_mailin [messages=200] [rounds=5]
//
// With KV_BENCH_OTHER_KVPOP3 and KV_BENCH_OTHER_KVMAILIMPORT naming the two
// programs of another build (say, the one before a change), each round runs
// those too, so that both builds are measured on the same machine load.
// Each round's times and ratio are printed as it ends, the medians at the end;
// an untimed round of each program comes first.

#include <mailcorpus.h>
#include <mailinfixture.h>
#include <peers/dovecotpeer.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kvtest::mailin;

namespace {

const QString user = QStringLiteral("helpdesk");
const QString password = QStringLiteral("pop-secret");

struct Programs {
    QString pop3;
    QString import;
    std::vector<double> fetchMs;  // KvPop3 alone, per round
    std::vector<double> importMs; // KvMailImport alone, per round
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env, QString *output)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(600000))
        return false;
    *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Writes out what the runs before left unwritten, untimed, before each timed
// run: a flush of our own files would otherwise also wait for the files the
// previous program wrote (the file system's journal writes them first), and
// each run would pay for the one before it.
void settleDisk() { ::sync(); }

// One round of KvPop3 + KvMailImport into fresh folders; milliseconds.
double kelvaroRound(const kvtest::peers::DovecotPeer &peer, int round, int messages, Programs &programs)
{
    MailInFolders folders;
    if (!folders.valid()) {
        std::fprintf(stderr, "folders: %s\n", qPrintable(folders.error()));
        return -1;
    }
    MailInFolders::Pop3Account account{peer.server(), user, password, QStringLiteral("0")};
    const QString job = folders.writeRetrieveJob(QStringLiteral("2612171000%1").arg(round, 5, 10, QLatin1Char('0')), account).valueOr(QString());
    QString out;
    settleDisk();
    QElapsedTimer t;
    t.start();
    const bool fetched = runProgram(programs.pop3, {job}, folders.environment(), &out);
    programs.fetchMs.push_back(double(t.nsecsElapsed()) / 1e6);
    if (!fetched || !runProgram(programs.import, {job}, folders.environment(), &out)) {
        std::fprintf(stderr, "kelvaro run failed:\n%s\n", qPrintable(out.right(2000)));
        return -1;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    programs.importMs.push_back(ms - programs.fetchMs.back());
    if (MailInFolders::files(folders.inbox(), QStringLiteral(".kve")).size() != messages) {
        std::fprintf(stderr, "kelvaro imported the wrong number of messages\n");
        return -1;
    }
    return ms;
}

// One round of fetchmail; `bsmtp` true: one batch file, else an MDA writing
// one file per message. Milliseconds.
double fetchmailRound(const kvtest::peers::DovecotPeer &peer, bool bsmtp, int messages)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("mail"));
    QDir().mkpath(target);
    const QString rc = dir.filePath(QStringLiteral("fetchmailrc"));
    QFile f(rc);
    if (!f.open(QIODevice::WriteOnly))
        return -1;
    QString text = QStringLiteral("set no bouncemail\nset no syslog\n"
                                  "poll 127.0.0.1 service %1 protocol pop3 auth password\n"
                                  "  user \"%2\" there with password \"%3\" is root here keep fetchall sslproto ''\n")
                       .arg(peer.port())
                       .arg(user, password);
    if (!bsmtp)
        text += QStringLiteral("  mda \"/bin/sh -c 'cat > %1/$$.eml'\"\n").arg(target);
    f.write(text.toUtf8());
    f.close();
    QFile::setPermissions(rc, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QStringList args{QStringLiteral("-f"), rc, QStringLiteral("-N"), QStringLiteral("-s"),
                     QStringLiteral("--idfile"), dir.filePath(QStringLiteral("ids"))};
    if (bsmtp)
        args << QStringLiteral("--bsmtp") << target + QStringLiteral("/batch.bsmtp");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path());
    QString out;
    settleDisk();
    QElapsedTimer t;
    t.start();
    if (!runProgram(QStringLiteral("fetchmail"), args, env, &out)) {
        std::fprintf(stderr, "fetchmail failed:\n%s\n", qPrintable(out.right(2000)));
        return -1;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!bsmtp && QDir(target).entryList(QDir::Files).size() != messages) {
        std::fprintf(stderr, "fetchmail delivered %lld files\n", qlonglong(QDir(target).entryList(QDir::Files).size()));
        return -1;
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int messages = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    kvtest::peers::DovecotPeer peer;
    if (!peer.addUser(user, password)) {
        std::fprintf(stderr, "cannot add the POP3 user\n");
        return 1;
    }
    qint64 bytes = 0;
    for (int seq = 0; seq < messages; ++seq) {
        const QByteArray m = messageFor(seq);
        bytes += m.size();
        if (!peer.addMessage(user, m)) {
            std::fprintf(stderr, "cannot deliver\n");
            return 1;
        }
    }
    if (auto started = peer.start(); !started) {
        std::fprintf(stderr, "dovecot: %s\n", qPrintable(started.error()));
        return 1;
    }

    Programs ours{kvPop3Program(), kvMailImportProgram(), {}};
    Programs other{qEnvironmentVariable("KV_BENCH_OTHER_KVPOP3"), qEnvironmentVariable("KV_BENCH_OTHER_KVMAILIMPORT"), {}};
    const bool withOther = !other.pop3.isEmpty() && !other.import.isEmpty();
    std::vector<double> kv, kvOther, mda, batch;
    // Rounds in which a run took more than the goal's 1.2 times fetchmail's BSMTP batch.
    constexpr double goal = 1.2;
    int oursOver = 0, othersOver = 0, againOver = 0;
    // One round of each that is not counted: the first log-in to a freshly
    // started server also starts its log-in and mailbox processes, and the
    // programs' own files are read for the first time. Each timed round then
    // finds the server and the file cache as the one before left them.
    {
        Programs warm{ours.pop3, ours.import, {}, {}};
        Programs warmOther{other.pop3, other.import, {}, {}};
        if ((withOther && kelvaroRound(peer, 900, messages, warmOther) < 0) || kelvaroRound(peer, 901, messages, warm) < 0
            || fetchmailRound(peer, false, messages) < 0 || fetchmailRound(peer, true, messages) < 0)
            return 1;
    }
    for (int r = 0; r < rounds; ++r) {
        if (withOther) {
            const double o = kelvaroRound(peer, 1000 + r, messages, other);
            if (o < 0)
                return 1;
            kvOther.push_back(o);
        }
        const double a = kelvaroRound(peer, r, messages, ours);
        const double b = fetchmailRound(peer, false, messages);
        const double c = fetchmailRound(peer, true, messages);
        // The anchor measured against itself: a second BSMTP run in the same
        // round shows how far one run's time strays from another's here.
        const double d = fetchmailRound(peer, true, messages);
        if (a < 0 || b < 0 || c < 0 || d < 0)
            return 1;
        kv.push_back(a);
        mda.push_back(b);
        batch.push_back(c);
        // Each round on its own: the goal holds in every round, not only in
        // the medians.
        std::printf("round %2d: KvPop3 + KvMailImport %7.1f ms, fetchmail BSMTP %7.1f ms, ratio %.2f", r + 1, a, c, a / c);
        if (withOther)
            std::printf(" (the other build %7.1f ms, ratio %.2f)", kvOther.back(), kvOther.back() / c);
        std::printf("; fetchmail BSMTP again %7.1f ms, ratio %.2f\n", d, d / c);
        oursOver += a / c > goal;
        othersOver += withOther && kvOther.back() / c > goal;
        againOver += d / c > goal;
        std::fflush(stdout);
    }
    const double k = median(kv), m = median(mda), b = median(batch);
    std::printf("messages %d (%.1f KB in all), rounds %d, medians:\n", messages, bytes / 1024.0, rounds);
    std::printf("  KvPop3 + KvMailImport          %8.1f ms  %7.3f ms/message\n", k, k / messages);
    std::printf("    of which KvPop3              %8.1f ms  %7.3f ms/message\n", median(ours.fetchMs), median(ours.fetchMs) / messages);
    std::printf("    of which KvMailImport        %8.1f ms  %7.3f ms/message\n", median(ours.importMs), median(ours.importMs) / messages);
    if (withOther) {
        const double o = median(kvOther);
        std::printf("  the other build's programs     %8.1f ms  %7.3f ms/message\n", o, o / messages);
        std::printf("    of which KvPop3              %8.1f ms  %7.3f ms/message\n", median(other.fetchMs),
                    median(other.fetchMs) / messages);
        std::printf("    of which KvMailImport        %8.1f ms  %7.3f ms/message\n", median(other.importMs),
                    median(other.importMs) / messages);
    }
    std::printf("  fetchmail, MDA file a message  %8.1f ms  %7.3f ms/message\n", m, m / messages);
    std::printf("  fetchmail, BSMTP batch file    %8.1f ms  %7.3f ms/message\n", b, b / messages);
    std::printf("ratio KvPop3+KvMailImport / fetchmail MDA   = %.2f\n", k / m);
    std::printf("ratio KvPop3+KvMailImport / fetchmail BSMTP = %.2f\n", k / b);
    if (withOther)
        std::printf("ratio the other build / fetchmail BSMTP     = %.2f\n", median(kvOther) / b);
    std::printf("rounds over %.1fx fetchmail BSMTP: KvPop3+KvMailImport %d of %d", goal, oursOver, rounds);
    if (withOther)
        std::printf(", the other build %d", othersOver);
    std::printf(", fetchmail BSMTP again %d\n", againOver);
    return 0;
}
