/*
 * Lets a test act as a second local user: it makes a throwaway system account, runs work under it
 * in a forked child and removes the account again. Work passes its result back as the exit code,
 * which the waiting side collects within a time limit. The shared temp folder gives both users a
 * place to meet through TMPDIR; a child inherits its environment at the fork, so the folder must
 * exist before the child is started. The socket server is such work, telling by its exit code
 * whether a client sent it anything.
 */
#include "localuser.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstring>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

namespace {

// useradd and userdel refuse while another of them holds the password
// file's lock (other tests make users at the same time): a few tries.
bool runTool(const QString &program, const QStringList &arguments, QString *output)
{
    // Fifty tries with 100 ms between them give a held lock about five seconds of pauses to clear.
    // A tool that cannot be started ends the loop at once, and output holds the text of the latest
    // try.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        if (!p.waitForStarted(10000)) {
            if (output)
                *output = QStringLiteral("%1 cannot be started: %2").arg(program, p.errorString());
            return false;
        }
        p.waitForFinished(30000);
        if (output)
            *output = QString::fromLocal8Bit(p.readAll()).trimmed();
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        // 10 is useradd's "cannot lock the password file", 1 userdel's.
        if (p.exitCode() != 10 && p.exitCode() != 1)
            return false;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

std::unique_ptr<LocalUser> LocalUser::create(QString *whyNot)
{
    auto fail = [whyNot](const QString &why) {
        if (whyNot)
            *whyNot = why;
        return nullptr;
    };
    if (::geteuid() != 0)
        return fail(QStringLiteral("making a second local user needs root"));
    static std::atomic<int> counter{0};
    // Process id and counter together keep parallel tests apart: process 4321 makes kvt4321x0,
    // then kvt4321x1.
    const QString name = QStringLiteral("kvt%1x%2").arg(::getpid()).arg(counter++);
    QString output;
    if (!runTool(QStringLiteral("useradd"),
                 {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                  QStringLiteral("/nonexistent"), QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                  QStringLiteral("--user-group"), name},
                 &output))
        return fail(QStringLiteral("useradd cannot make a user here: %1").arg(output));
    const struct passwd *pw = ::getpwnam(name.toLocal8Bit().constData());
    if (!pw) {
        // No LocalUser exists yet whose destructor would remove the account, so it is removed
        // here.
        runTool(QStringLiteral("userdel"), {name}, nullptr);
        return fail(QStringLiteral("the new user %1 is not known to the system").arg(name));
    }
    std::unique_ptr<LocalUser> user(new LocalUser);
    user->m_name = name;
    user->m_uid = pw->pw_uid;
    user->m_gid = pw->pw_gid;
    return user;
}

LocalUser::~LocalUser()
{
    if (!m_name.isEmpty())
        runTool(QStringLiteral("userdel"), {m_name}, nullptr);
}

// The parent gets the child's id, or -1 from a failed fork, which wait turns into -1. The child
// never returns into the test: _exit ends it without running the exit handlers it copied from the
// parent.
pid_t LocalUser::start(const std::function<int()> &work) const
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // The user id goes last, since without root the groups could no longer be changed. Exit code
    // 120 marks a failed switch, so work should not use it.
    if (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0)
        ::_exit(120);
    ::_exit(work());
}

int LocalUser::run(const std::function<int()> &work) const { return wait(start(work)); }

// Gives the exit code, 0 to 255, or -1 for a bad id, a death by signal or a timeout. A child that
// overruns is killed and then waited for, so it does not linger as a zombie.
int LocalUser::wait(pid_t child, int timeoutMs)
{
    if (child <= 0)
        return -1;
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        if (clock.elapsed() > timeoutMs) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        QThread::msleep(5);
    }
}

SharedTempFolder::SharedTempFolder()
{
    ::chmod(QFile::encodeName(m_dir.path()).constData(), 01777);
    // The old values are kept only if they were set, so the destructor can tell an unset variable
    // from an empty one.
    if (qEnvironmentVariableIsSet("TMPDIR"))
        m_tmp = qgetenv("TMPDIR");
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    qunsetenv("XDG_RUNTIME_DIR");
}

SharedTempFolder::~SharedTempFolder()
{
    if (m_tmp)
        qputenv("TMPDIR", *m_tmp);
    else
        qunsetenv("TMPDIR");
    if (m_runtime)
        qputenv("XDG_RUNTIME_DIR", *m_runtime);
}

// Returns 1 when bytes arrived, 0 when a client connected but sent none, 98 when the socket could
// not be set up and 99 when nobody connected within four seconds. The byte on ready is written
// after listen, so the other side can connect as soon as it reads it.
int serveSocketAndReport(const QList<QByteArray> &folders, const QByteArray &path, int ready)
{
    // mkdir's mode is cut by the umask (022 turns 0777 into 0755), hence the chmod.
    for (const QByteArray &folder : folders) {
        ::mkdir(folder.constData(), 0777);
        ::chmod(folder.constData(), 0777);
    }
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(s, 4) != 0)
        return 98;
    ::chmod(path.constData(), 0777);
    (void)!::write(ready, "r", 1);
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 4000) <= 0)
        return 99;
    const int c = ::accept(s, nullptr, nullptr);
    pollfd q{c, POLLIN, 0};
    char buffer[256];
    if (::poll(&q, 1, 2000) <= 0)
        return 0;
    return ::read(c, buffer, sizeof(buffer)) > 0 ? 1 : 0;
}

} // namespace kvtest
