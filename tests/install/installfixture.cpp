/*
 * Builds a throwaway installation in a temporary folder and runs programs from it under a
 * controlled environment. Setting it up installs both components, creates the demo database and
 * has the registries written; a run then starts one program, follows the transcript it writes and
 * stops it if it is still running. Everything lies under one temporary folder, which also serves
 * the programs as home, settings, runtime and scratch space. Programs that outlive a run are ended
 * by stopInstalledPrograms, which belongs before the folder is removed.
 */
#include "installfixture.h"

#include <testsupport.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace kvtest {

namespace {

// Returns an empty string on success and otherwise the reason, ready for the caller to pass on. A
// tool gets five minutes before it is killed and reported as not ended.
QString runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &env, QString *output)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("%1 did not end").arg(program);
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    // With output given, the readAll above has already emptied the channel, so the text comes from
    // *output; with a null output this readAll is the one that fetches it.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(u' '), QString::fromLocal8Bit(p.readAll()) + (output ? *output : QString()));
    return {};
}

// A file that cannot be opened gives an empty list, which run depends on: it polls the transcript
// before the program has written one.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

std::unique_ptr<Installation> Installation::make(QString *error)
{
    std::unique_ptr<Installation> inst(new Installation);
    auto fail = [&](const QString &why) {
        *error = why;
        return nullptr;
    };
    if (!inst->m_dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty())
        return fail(QStringLiteral("cmake is not installed"));
    const QString stage = inst->m_dir.filePath(QStringLiteral("stage"));
    // Installed with DESTDIR, as a package build stages a real installation
    // (stripped, as the README installs: a tenth of the size).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // cmake puts DESTDIR in front of the prefix, so the server prefix /srv/kelvaro ends up as
    // stage/srv/kelvaro, which is what m_server is set to below.
    env.insert(QStringLiteral("DESTDIR"), stage);
    for (const auto &[component, prefix] : {std::pair{"server", "/srv/kelvaro"}, std::pair{"workstation", "/opt/kelvaro"}}) {
        const QString why = runTool(cmake,
                                    {QStringLiteral("--install"), binaryDir(), QStringLiteral("--component"), QLatin1String(component),
                                     QStringLiteral("--prefix"), QLatin1String(prefix), QStringLiteral("--strip")},
                                    env, nullptr);
        if (!why.isEmpty())
            return fail(why);
    }
    inst->m_server = stage + QStringLiteral("/srv/kelvaro");
    inst->m_workstation = stage + QStringLiteral("/opt/kelvaro");

    QDir(inst->root()).mkpath(QStringLiteral("config"));
    QDir(inst->root()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(inst->m_dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString password = inst->m_dir.filePath(QStringLiteral("first-password.txt"));
    {
        // The inner block closes the file, so the password is written out before KvNewDatabase is
        // told to read it.
        QFile f(password);
        if (!f.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write %1").arg(password));
        f.write(inst->adminPassword().toUtf8() + "\n");
    }
    const QString newdb = inst->m_server + QStringLiteral("/KvNewDatabase");
    if (auto why = runTool(newdb,
                           {QStringLiteral("--demo-server"), inst->m_server, QStringLiteral("--register"),
                            QStringLiteral("--admin-password-file"), password, QStringLiteral("--demo-data"), QStringLiteral("1")},
                           inst->environment(), nullptr);
        !why.isEmpty())
        return fail(why);
    // Written where environment points XDG_CONFIG_DIRS, so programs started by run find both
    // folders in it.
    if (auto why = runTool(newdb,
                           {QStringLiteral("--machine-registry"), inst->m_dir.filePath(QStringLiteral("machine/Orvanel/Kelvaro 5.ini")),
                            QStringLiteral("--server-dir"), inst->m_server, QStringLiteral("--client-dir"), inst->m_workstation},
                           inst->environment(), nullptr);
        !why.isEmpty())
        return fail(why);
    return inst;
}

QProcessEnvironment Installation::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir.filePath(QStringLiteral("machine")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), m_dir.path());
    // A program stopped after its first window leaves its temporary folders
    // behind: here they go with the installation.
    const QString temp = m_dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.remove(QStringLiteral("DESTDIR"));
    env.remove(QStringLiteral("KV_STRICT_ASSERT"));
    return env;
}

ProgramRun Installation::run(const QString &program, const QStringList &arguments, const QString &until, int seconds) const
{
    // Counts across all runs in the process, so each run has its own transcript and output and
    // cannot match text left by an earlier one.
    static int counter = 0;
    const QString transcript = m_dir.filePath(QStringLiteral("transcript-%1.txt").arg(++counter));
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("KV_WINDOW_TRANSCRIPT"), transcript);
    env.insert(QStringLiteral("KV_PROMPTER_TRANSCRIPT"), transcript);
    QProcess p;
    p.setProcessEnvironment(env);
    // Into a file, not a pipe: a program it starts writes there after it ended.
    const QString output = m_dir.filePath(QStringLiteral("output-%1.txt").arg(counter));
    p.setStandardOutputFile(output);
    p.setStandardErrorFile(output, QIODevice::Append);
    p.setWorkingDirectory(m_dir.path());
    p.start(program, arguments);
    ProgramRun result;
    if (!p.waitForStarted(10000)) {
        result.output = p.errorString();
        return result;
    }
    QElapsedTimer timer;
    timer.start();
    // With until empty the loop ends when the program does. Otherwise the end alone is not enough:
    // a starter may exit at once while its child still has to write the awaited line, so polling
    // goes on until the text is seen or the time is up.
    while (timer.elapsed() < seconds * 1000) {
        const bool seen = !until.isEmpty() && readLines(transcript).join(u'\n').contains(until);
        // This wait is also the pause between polls; once the program has ended it would return at
        // once, so the sleep takes over.
        if (!result.finished && p.waitForFinished(100))
            result.finished = true;
        else if (result.finished)
            QThread::msleep(100); // a program it started may still write
        if (seen || (result.finished && until.isEmpty()))
            break;
    }
    // A program killed here keeps exitCode -1 and crashed false. The kill reaches this one
    // process; programs it started go on until stopInstalledPrograms.
    if (!result.finished) {
        // A moment for what follows the first window (a box right after it).
        QThread::msleep(300);
        p.kill();
        p.waitForFinished();
    } else {
        result.exitCode = p.exitCode();
        result.crashed = p.exitStatus() != QProcess::NormalExit;
    }
    result.output = readLines(output).join(u'\n');
    result.transcript = readLines(transcript);
    return result;
}

void Installation::stopInstalledPrograms() const
{
    // The exe links hold resolved paths, so the prefix is made canonical too. The closing slash
    // keeps a folder abc from matching a neighbour abcd.
    const QString prefix = QFileInfo(m_dir.path()).canonicalFilePath() + QLatin1Char('/');
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool ok = false;
        const qint64 id = pid.toLongLong(&ok);
        if (!ok)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe.startsWith(prefix))
            ::kill(pid_t(id), SIGKILL);
    }
}

} // namespace kvtest
