#include "dovecotpeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvtest::peers {

namespace {
// Run as root, the mail of every test user belongs to "nobody" (Dovecot
// refuses uid 0) and Dovecot's own users run the login and internal
// processes. Run as anyone else, everything runs as that user.
bool asRoot() { return ::geteuid() == 0; }
uid_t mailUid() { return asRoot() ? uid_t(65534) : ::getuid(); }
gid_t mailGid() { return asRoot() ? gid_t(65534) : ::getgid(); }

// Empty when the user id has no passwd entry, as can happen in a container.
QString currentUserName()
{
    const passwd *pw = ::getpwuid(::getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// Without root there is nothing to do, since the files already belong to the user Dovecot runs as.
kv::Result<void> makeMailOwned(const QString &path)
{
    if (!asRoot())
        return {};
    if (::chown(QFile::encodeName(path).constData(), mailUid(), mailGid()) != 0)
        return kv::makeError(QStringLiteral("Cannot hand %1 to the mail user.").arg(path));
    return {};
}
} // namespace

// A folder that could not be created is not reported here but by the first addUser() or start().
DovecotPeer::DovecotPeer(Options options) : m_options(options), m_dir(QDir::tempPath() + QStringLiteral("/kv-dovecot-XXXXXX"))
{
    // Dovecot's login processes (user dovenull) and the mail user must reach
    // folders below this one.
    if (m_dir.isValid())
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
}

// The server is stopped before the members go, so it does not outlive its folder.
DovecotPeer::~DovecotPeer() { stop(); }

// Must agree with writeConfig(), where the home is home/%u and the mail location ~/Maildir.
// Otherwise Dovecot would look in another folder than the one filled here.
QString DovecotPeer::mailFolder(const QString &user) const
{
    return m_dir.filePath(QStringLiteral("home/%1/Maildir").arg(user));
}

kv::Result<void> DovecotPeer::addUser(const QString &user, const QString &password)
{
    if (!m_dir.isValid())
        return kv::makeError(QStringLiteral("No temporary folder for the POP3 server."));
    // A colon separates the fields of the password file. The slash is refused in the user name
    // only, because that name becomes a folder.
    if (user.contains(QLatin1Char(':')) || password.contains(QLatin1Char(':')) || user.contains(QLatin1Char('/')))
        return kv::makeError(QStringLiteral("User names and passwords of the test server cannot hold ':' or '/'."));
    QFile passwd(m_dir.filePath(QStringLiteral("passwd")));
    if (!passwd.open(QIODevice::Append))
        return kv::makeError(passwd.errorString());
    // Passing both values in one arg() call replaces them in a single pass, so a password that
    // contains %1 is stored as it is.
    passwd.write(QStringLiteral("%1:{PLAIN}%2::::::\n").arg(user, password).toUtf8());
    passwd.close();
    const QString home = m_dir.filePath(QStringLiteral("home/%1").arg(user));
    // A Maildir consists of these three folders.
    for (const char *sub : {"new", "cur", "tmp"})
        QDir().mkpath(mailFolder(user) + QLatin1Char('/') + QLatin1String(sub));
    for (const QString &path : {m_dir.filePath(QStringLiteral("home")), home, mailFolder(user),
                                mailFolder(user) + QStringLiteral("/new"), mailFolder(user) + QStringLiteral("/cur"),
                                mailFolder(user) + QStringLiteral("/tmp")}) {
        // The shared parent keeps its owner and only has to be passable. Everything below it is
        // handed to the mail user.
        if (path == m_dir.filePath(QStringLiteral("home"))) {
            ::chmod(QFile::encodeName(path).constData(), 0755);
            continue;
        }
        if (auto owned = makeMailOwned(path); !owned)
            return owned;
    }
    return {};
}

kv::Result<void> DovecotPeer::addMessage(const QString &user, const QByteArray &message)
{
    const QString folder = mailFolder(user);
    if (!QDir(folder).exists())
        return kv::makeError(QStringLiteral("No mailbox for %1: add the user first.").arg(user));
    // One counter serves all mailboxes, so names do not repeat. The first message is
    // 1700000001.M1P1.kvtest, the second 1700000002.M2P1.kvtest, and they sort in the order they
    // were added.
    ++m_delivered;
    // Dovecot numbers new Maildir files in the order of their names.
    const QString name = QStringLiteral("%1.M%2P1.kvtest").arg(1700000000 + m_delivered).arg(m_delivered);
    // The message is written in tmp and then renamed into new, so the server never sees half a
    // message. The owner is set before the rename for the same reason: once visible, the file must
    // be readable.
    const QString tmp = folder + QStringLiteral("/tmp/") + name;
    QFile file(tmp);
    if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size())
        return kv::makeError(QStringLiteral("Cannot write %1: %2").arg(tmp, file.errorString()));
    file.close();
    if (auto owned = makeMailOwned(tmp); !owned)
        return owned;
    if (!QFile::rename(tmp, folder + QStringLiteral("/new/") + name))
        return kv::makeError(QStringLiteral("Cannot deliver %1.").arg(name));
    return {};
}

// Counts both folders, because Dovecot moves a message from new to cur once it has seen it. An
// unknown user gives 0.
int DovecotPeer::messageCount(const QString &user) const
{
    const QString folder = mailFolder(user);
    return int(QDir(folder + QStringLiteral("/new")).entryList(QDir::Files).size()
               + QDir(folder + QStringLiteral("/cur")).entryList(QDir::Files).size());
}

// Uses the ports and the certificate, so start() has to set them first and call this again
// whenever the ports change.
kv::Result<void> DovecotPeer::writeConfig()
{
    const QString base = m_dir.path();
    QString conf;
    conf += QStringLiteral("base_dir = %1/run\n").arg(base);
    conf += QStringLiteral("state_dir = %1/state\n").arg(base);
    conf += QStringLiteral("instance_name = kvtest-%1\n").arg(m_port);
    conf += QStringLiteral("log_path = %1/dovecot.log\n").arg(base);
    conf += QStringLiteral("protocols = pop3\nlisten = 127.0.0.1\n");
    if (asRoot()) {
        conf += QStringLiteral("default_login_user = dovenull\ndefault_internal_user = dovecot\n");
    } else {
        const QString me = currentUserName();
        const group *gr = ::getgrgid(::getgid());
        // A group without an entry falls back to the user's name.
        const QString myGroup = gr ? QString::fromLocal8Bit(gr->gr_name) : me;
        conf += QStringLiteral("default_login_user = %1\ndefault_internal_user = %1\ndefault_internal_group = %2\n")
                    .arg(me, myGroup);
    }
    // Dovecot refuses mail users with low ids by default, and the tests may run as one.
    conf += QStringLiteral("first_valid_uid = 1\n");
    conf += QStringLiteral("disable_plaintext_auth = no\nauth_failure_delay = 0\n");
    // APOP needs the clear password on the server, which is why addUser() stores it as PLAIN.
    conf += m_options.apop ? QStringLiteral("auth_mechanisms = plain apop\n") : QStringLiteral("auth_mechanisms = plain\n");
    if (m_options.tls) {
        // The < makes Dovecot read the value from that file.
        conf += QStringLiteral("ssl = yes\nssl_cert = <%1\nssl_key = <%2\n")
                    .arg(m_certificate.certificatePath, m_certificate.keyPath);
    } else {
        conf += QStringLiteral("ssl = no\n");
    }
    conf += QStringLiteral("mail_location = maildir:~/Maildir\npop3_uidl_format = %08Xu%08Xv\n");
    // arg() replaces only numbered markers, so %u stays in the text for Dovecot to fill in.
    conf += QStringLiteral("passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %1/passwd\n}\n").arg(base);
    conf += QStringLiteral("userdb {\n  driver = static\n  args = uid=%1 gid=%2 home=%3/home/%u\n}\n")
                .arg(mailUid()).arg(mailGid()).arg(base);
    // No growing delay after failed log-ins: the tests fail some on purpose.
    // Without root, Dovecot's processes cannot chroot.
    const QString chroot = asRoot() ? QString() : QStringLiteral("  chroot =\n");
    conf += QStringLiteral("service anvil {\n%1  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n").arg(chroot);
    // arg() fills the lowest number first, whatever the order in the text: port, chroot, then TLS
    // port. Port 0 switches the pop3s listener off.
    conf += QStringLiteral("service pop3-login {\n%2  inet_listener pop3 {\n    address = 127.0.0.1\n    port = %1\n  }\n"
                           "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = %3\n    ssl = yes\n  }\n}\n")
                .arg(m_port)
                .arg(chroot)
                .arg(m_options.tls ? m_tlsPort : 0);
    QFile file(m_dir.filePath(QStringLiteral("dovecot.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(conf.toUtf8()) < 0)
        return kv::makeError(QStringLiteral("Cannot write the Dovecot configuration: %1").arg(file.errorString()));
    return {};
}

// The deadline is checked between rounds only, so a round waiting for the greeting can run past
// timeoutMs by a few seconds.
kv::Result<void> DovecotPeer::waitUntilReady(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        m_process.collectOutput();
        // Checked in each round, so a server that failed to start is reported at once with its
        // output and log.
        if (!m_process.isRunning())
            return kv::makeError(QStringLiteral("Dovecot ended at start: %1 %2").arg(m_process.output(), log()));
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (probe.waitForConnected(500)) {
            // An accepted connection is not enough. The +OK greeting shows that the login process
            // behind the port answers as POP3.
            if (probe.waitForReadyRead(3000) && probe.readLine().startsWith("+OK")) {
                probe.write("QUIT\r\n");
                probe.waitForBytesWritten(1000);
                return {};
            }
        }
        QThread::msleep(50);
    }
    return kv::makeError(QStringLiteral("Dovecot did not answer on port %1 in time. %2").arg(m_port).arg(log()));
}

kv::Result<void> DovecotPeer::start(int timeoutMs)
{
    if (!m_dir.isValid())
        return kv::makeError(QStringLiteral("No temporary folder for the POP3 server."));
    // The configuration names this file, so it has to exist even without users. One written by
    // addUser() is kept.
    if (!QFile::exists(m_dir.filePath(QStringLiteral("passwd")))) {
        QFile passwd(m_dir.filePath(QStringLiteral("passwd")));
        if (!passwd.open(QIODevice::WriteOnly))
            return kv::makeError(passwd.errorString());
    }
    // Made once and kept, so a restart uses the same certificate.
    if (m_options.tls && m_certificate.certificatePath.isEmpty()) {
        auto cert = makeTestCertificate(m_dir.path());
        if (!cert)
            return cert.failure();
        m_certificate = *cert;
    }
    QDir().mkpath(m_dir.filePath(QStringLiteral("run")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("state")));
    QString lastError;
    // The port is free when picked but another test may take it before
    // Dovecot binds it; try a few.
    for (int attempt = 0; attempt < 4; ++attempt) {
        m_port = freeLocalPort();
        m_tlsPort = m_options.tls ? freeLocalPort() : 0;
        // The two ports are picked one after the other and could turn out the same.
        if (m_port == 0 || (m_options.tls && (m_tlsPort == 0 || m_tlsPort == m_port)))
            return kv::makeError(QStringLiteral("No free port on 127.0.0.1."));
        if (auto written = writeConfig(); !written)
            return written;
        // -F keeps Dovecot in the foreground, so m_process watches the server itself and notices
        // when it ends.
        if (auto started = m_process.start(QStringLiteral("/usr/sbin/dovecot"),
                                           {QStringLiteral("-F"), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("dovecot.conf"))},
                                           300, m_dir.path());
            !started)
            return started;
        auto ready = waitUntilReady(timeoutMs);
        if (ready)
            return {};
        // Only an early end (the port was taken meanwhile) is worth another try.
        const bool ended = !m_process.isRunning();
        // Whether the process ended by itself is read before this call, since afterwards it would
        // look ended in any case.
        m_process.stop();
        lastError = ready.error();
        if (!ended)
            break;
    }
    return kv::makeError(lastError);
}

void DovecotPeer::stop() { m_process.stop(); }

// Returns the last 4000 bytes at most, and an empty string while there is no log file.
QString DovecotPeer::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("dovecot.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll().right(4000));
}

} // namespace kvtest::peers
