#pragma once

#include "peerprocess.h"
#include "testcertificate.h"

#include <core/result.h>

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest::peers {

// An SMTP server on 127.0.0.1 (aiosmtpd run by /usr/bin/python3) that records
// every accepted message. Ports come from the system, so several run at once.
class SmtpPeer {
public:
    struct Options {
        QStringList refuseRecipients;   // answered 550
        QString refuseDataContaining;   // a message holding this text is answered 554
        QString authUser;               // when set, AUTH with this user and password is required
        QString authPassword;
        bool authWithoutTls = false;    // offer AUTH on a plain connection too
        bool authLoginOnly = false;     // offer AUTH LOGIN but not PLAIN
        bool tls = false;               // offer STARTTLS with a self-signed certificate
        bool implicitTls = false;       // with tls: TLS from the first byte instead of STARTTLS
        double stallDataSeconds = 0;    // hold back the answer to the message data
    };

    struct Received {
        QString mailFrom;
        QStringList mailOptions;
        QStringList recipients;
        QString authLogin;
        bool tls = false;
        QByteArray data;
    };

    explicit SmtpPeer(Options options);
    SmtpPeer() : SmtpPeer(Options{}) {}
    ~SmtpPeer();

    kv::Result<void> start(int timeoutMs = 20000);
    void stop();
    // Ends the server at once, as a crash or a pulled cable would, in the
    // middle of whatever it does.
    void kill();

    quint16 port() const { return m_port; }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QSslCertificate certificate() const { return m_certificate.certificate; }

    // The messages accepted so far, in order.
    QList<Received> received() const;
    bool waitForReceived(int count, int timeoutMs) const;
    QString output();

private:
    Options m_options;
    QTemporaryDir m_dir;
    PeerProcess m_process;
    TestCertificate m_certificate;
    quint16 m_port = 0;
};

} // namespace kvtest::peers
