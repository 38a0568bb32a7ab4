#pragma once

#include "peerprocess.h"
#include "testcertificate.h"

#include <core/result.h>

#include <QByteArray>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kvtest::peers {

// A Dovecot POP3 server of its own on 127.0.0.1 (a free port), with a
// private configuration, run folder and mailboxes in a temporary folder:
// users from a passwd-file, one Maildir per user. Runs as root with Dovecot's
// unprivileged login and internal users; the mail belongs to "nobody". Several
// can run at once. Stopped by stop() or the destructor.
class DovecotPeer {
public:
    struct Options {
        bool tls = false;   // offer STLS with a self-signed certificate (see certificate()),
                            // and POP3 over TLS from the first byte on tlsPort()
        bool apop = true;   // offer APOP (a time stamp in the greeting)
    };

    explicit DovecotPeer(Options options);
    DovecotPeer() : DovecotPeer(Options{}) {}
    ~DovecotPeer();

    // Users and messages may be added before or after start().
    kv::Result<void> addUser(const QString &user, const QString &password);
    // Delivers a message into the user's mailbox; messages keep the order in
    // which they were added.
    kv::Result<void> addMessage(const QString &user, const QByteArray &message);
    // Messages in the user's mailbox now (deleted ones are gone once the POP3
    // session that deleted them has ended with QUIT).
    int messageCount(const QString &user) const;

    kv::Result<void> start(int timeoutMs = 20000);
    void stop();

    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QSslCertificate certificate() const { return m_certificate.certificate; }
    // Dovecot's log, for failure messages.
    QString log() const;

private:
    kv::Result<void> writeConfig();
    kv::Result<void> waitUntilReady(int timeoutMs);
    QString mailFolder(const QString &user) const;

    Options m_options;
    QTemporaryDir m_dir;
    PeerProcess m_process;
    TestCertificate m_certificate;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    int m_delivered = 0;
};

} // namespace kvtest::peers
