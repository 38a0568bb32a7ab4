#pragma once

#include <core/result.h>
#include <mime/mailaddress.h>
#include <mime/mimemessage.h>

#include <QByteArray>
#include <QList>
#include <QString>

namespace kv::services {

// The X-Mailer a message gets unless it already names the system.
inline const QString KvXMailer = QStringLiteral("Quenlix Kelvaro Post Office 3.2");

// One outgoing message prepared for sending: the file loaded, its
// recipients read and its header stamped for this send.
//  - To and Cc recipients come from the header; blind-copy recipients from
//    the ".BCC" companion beside the file (one address a line) and from a Bcc
//    header should the file carry one. The Bcc header is taken out of the
//    text that is sent, so blind copies travel only in the envelope.
//  - X-Mailer is set unless it contains "Quenlix" (this case); header lines
//    with "X-Library: Indy" or "X-KVMSGID: " go and "X-KVMSGID: <Name>" is
//    added, so a message sent again carries exactly one.
class TEmailSupport {
public:
    static Result<TEmailSupport> Create(const QString &filename);

    const QString &Filename() const { return m_filename; }
    // The file name up to its first dot: the key of the message in `status`.
    const QString &Name() const { return m_name; }
    const mime::MimeMessage &Msg() const { return m_msg; }
    const QList<mime::MailAddress> &TOList() const { return m_to; }
    const QList<mime::MailAddress> &CCList() const { return m_cc; }
    const QList<mime::MailAddress> &BCCList() const { return m_bcc; }
    // The bare address of From.
    QString sender() const;
    // The encoded message as it is sent (CR LF line ends).
    const QByteArray &text() const { return m_text; }

private:
    QString m_filename;
    QString m_name;
    mime::MimeMessage m_msg;
    QList<mime::MailAddress> m_to, m_cc, m_bcc;
    QByteArray m_text;
};

} // namespace kv::services
