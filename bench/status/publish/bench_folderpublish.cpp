// Publishing a built status site to a folder (staging folder, one sync,
// swap) against `cp -r` of the same files, both in the same run on the same
// disk. Removing the old site, which the run does in the background after
// the swap, is timed apart, beside `rm -rf` of a synced copy. The site has N files (default 13,070, the size of a site of about
// 3,000 inquiries: pages of 2-6 KB, markers, images). Each round publishes
// over the previous site; cp copies into an empty folder. Pending writes are
// flushed before each timed step, so neither pays for the other's.
//
//   build/bench/status/publish/bench_folderpublish [N] [rounds] [folder]

#include <publish/folderpublish.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool runCp(const QString &from, const QString &to)
{
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
    return cp.waitForFinished(600000) && cp.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 13070;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir scratch(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/bench-publish-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/bench-publish-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot create a scratch folder\n");
        return 1;
    }
    const QString build = scratch.filePath(QStringLiteral("build"));
    QDir().mkpath(build);
    QByteArray page(4096, 'x');
    for (int i = 0; i < n; ++i) {
        QString name;
        QByteArray content;
        switch (i % 4) {
        case 0: name = QStringLiteral("inq%1-%2ACME.htm").arg(i / 10000).arg(i % 10000, 4, 10, QLatin1Char('0'));
                content = page.left(2048 + (i * 37) % 4096); break;
        case 1: name = QStringLiteral("%1ACME.gif").arg(i); content = QByteArray(43, 'g'); break;
        case 2: name = QStringLiteral("e%1ACME.htm").arg(i); content = QByteArray(180, 'e'); break;
        default: name = QStringLiteral("index%1_example_com.htm").arg(i); content = page.left(1024 + (i * 53) % 5000); break;
        }
        QFile f(build + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    QFile search(build + QStringLiteral("/searchinquiry.htm"));
    search.open(QIODevice::WriteOnly);
    search.write(page);
    search.close();

    const QString site = scratch.filePath(QStringLiteral("site"));
    std::vector<double> publish, removal, copy, rmCopy;
    for (int r = 0; r < rounds; ++r) {
        ::sync();
        QElapsedTimer t;
        t.start();
        auto done = kv::status::publishToFolder(build, site, {});
        publish.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!done) {
            std::fprintf(stderr, "publishing failed: %s\n", qPrintable(done.error()));
            return 1;
        }
        t.restart();
        (void)kv::status::removeOldSite(*done);
        removal.push_back(double(t.nsecsElapsed()) / 1e6);
        const QString cpTarget = scratch.filePath(QStringLiteral("cp-copy"));
        ::sync();
        t.restart();
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), cpTarget});
        rmCopy.push_back(double(t.nsecsElapsed()) / 1e6);
        ::sync();
        t.restart();
        if (!runCp(build, cpTarget)) {
            std::fprintf(stderr, "cp -r failed\n");
            return 1;
        }
        copy.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double p = median(publish), c = median(copy), rm = median(removal), rmc = median(rmCopy);
    std::printf("files: %d, rounds: %d, folder: %s\n", n + 1, rounds, qPrintable(scratch.path()));
    std::printf("publish to folder, new site in place (copy, one sync, swap): median %.0f ms\n", p);
    std::printf("cp -r of the same files into an empty folder:              median %.0f ms\n", c);
    std::printf("ratio publish / cp -r: %.2f\n", c > 0 ? p / c : 0.0);
    std::printf("removing the old site afterwards (in the background):      median %.0f ms\n", rm);
    std::printf("rm -rf of the previous cp -r copy (synced):                median %.0f ms\n", rmc);
    return 0;
}
