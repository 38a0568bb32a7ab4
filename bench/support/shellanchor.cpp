/*
 * Feeds an SQL script to a database's own shell process and turns wall times into a cost per copy.
 * sqlite3Shell supplies the command line, and timeShellScript calls shellSeconds twice in each
 * benchmark iteration.
 */
#include "shellanchor.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace kvbench {

QStringList sqlite3Shell(const QString &database)
{
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    return sqlite3.isEmpty() ? QStringList() : QStringList{sqlite3, database};
}

double shellSeconds(const QStringList &shell, const QString &script, int repeat)
{
    QString input = shell.first().endsWith(QLatin1String("sqlite3")) ? QStringLiteral(".output /dev/null\n") : QString();
    for (int i = 0; i < repeat; ++i)
        input += script;
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(shell.first(), shell.mid(1));
    p.write(input.toUtf8());
    // Closing the channel gives the shell its end of input; without it the shell would wait for
    // more statements and the unlimited wait below would not return.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("%s: %s", qPrintable(shell.first()), p.readAllStandardError().constData());
    return timer.nsecsElapsed() / 1e9;
}

void timeShellScript(benchmark::State &state, const QStringList &shell, const QString &script, int repeat)
{
    if (shell.isEmpty() || shell.first().isEmpty()) {
        state.SkipWithError("the database's shell is not installed");
        return;
    }
    for (auto _ : state) {
        const double many = shellSeconds(shell, script, repeat);
        const double one = shellSeconds(shell, script, 1);
        // With repeat 11, 2.1 s against 0.1 s gives 2.0 / 10 = 0.2 s. Noise can make the
        // difference negative, hence the floor; repeat must be at least 2.
        state.SetIterationTime(std::max(0.0, many - one) / (repeat - 1));
    }
}

} // namespace kvbench
