/*
 * Turns a filled-in message into a file in an outbox folder. Send picks the sender address from
 * the settings, checks the folder, builds the MIME bytes and passes them to writeNewMessage, which
 * tries clock-based names until one is free and places each file through writeExclusive. No file
 * is created until the address, folder, attachments and MIME build have all passed. The blind-copy
 * list goes into a file of its own, placed before the message. The system object hands its sender
 * data and clock on to each message it makes.
 */
#include "emailpostoffice.h"

#include <services/common/postoffice.h>
#include <foundation/exceptionclasses.h>
#include <fs/fileops.h>
#include <mime/mimebuilder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

namespace kv::mail {

namespace {

// Settings may hold a flag as a boolean, a number or text, so true, -1 and " TRUE " all count as
// set. A missing member has an empty text and gives false.
bool jsonTrue(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("-1")
        || s == QLatin1String("1");
}

Error configurationError(const QString &detail)
{
    return Error{EFatalConfigurationError(detail).message(), ErrorKind::NotConfigured};
}

} // namespace

Result<void> writeExclusive(const QString &path, const QByteArray &bytes)
{
    // Created in the target's own folder so that the rename stays on one volume and a reader of
    // that folder sees no file of the final name until it is whole.
    QTemporaryFile temp(QFileInfo(path).absolutePath() + QStringLiteral("/.kvmail-XXXXXX.tmp"));
    temp.setAutoRemove(true);
    if (!temp.open())
        return Error{QStringLiteral("Cannot create a file in %1: %2").arg(QFileInfo(path).absolutePath(), temp.errorString()),
                     ErrorKind::Io};
    // The flush is part of the test because a buffered write can report its full size before the
    // disk has refused it.
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        return Error{QStringLiteral("Cannot write %1: %2").arg(path, temp.errorString()), ErrorKind::Io};
    temp.close();
    auto renamed = fs::renameFile(temp.fileName(), path, fs::Existing::Keep);
    // A failed rename alone does not tell a taken name from another failure, so the folder is
    // listed, hidden and system files included. Names are compared without case: "A.kve" clashes
    // with "a.KVE".
    if (!renamed) {
        const QFileInfo target(path);
        for (const QString &entry : target.dir().entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (entry.compare(target.fileName(), Qt::CaseInsensitive) == 0)
                return renamed.failure().as(ErrorKind::Conflict);
        return renamed.failure();
    }
    // Earlier returns leave auto-remove on, which deletes the temporary file; after the rename
    // that name is no longer ours.
    temp.setAutoRemove(false);
    return {};
}

Result<QString> writeNewMessage(const QString &folder, const QByteArray &bytes, const QByteArray &bccBytes, QDateTime when)
{
    const services::MessageFolder out(folder);
    const bool bcc = !bccBytes.isEmpty();
    // The name comes from the clock; another writer may take the same name
    // between the check and the write, so each file is placed without
    // replacing anything and a clash starts over with the next name.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString base = services::uniqueClientBaseName(out, when);
        // Moved on before the writes, so a retry starts from a time one millisecond later.
        when = when.addMSecs(1);
        const QString bccPath = out.pathFor(base, services::ext::Bcc);
        const QString messagePath = out.pathFor(base, services::ext::PendingClient);
        if (bcc) {
            auto written = writeExclusive(bccPath, bccBytes);
            if (written.failedWith(ErrorKind::Conflict))
                continue;
            if (!written)
                return written.failure();
        }
        auto written = writeExclusive(messagePath, bytes);
        if (written.failedWith(ErrorKind::Conflict)) {
            // A companion left behind would share its base name with the other writer's message.
            if (bcc)
                QFile::remove(bccPath);
            continue;
        }
        if (!written)
            return written.failure();
        return messagePath;
    }
    return Error{QStringLiteral("No free message name in %1").arg(folder), ErrorKind::Conflict};
}

QString senderAddress(const PostOfficeSender &sender)
{
    if (!sender.multipleSmtp)
        return sender.managedEmailAddress.trimmed();
    QString found;
    // Unparsable text gives an empty object and so no address. QJsonObject walks its keys in
    // sorted order, so with two defaults the later key wins; the key "a_b" comes back as "a.b".
    const QJsonObject accounts = QJsonDocument::fromJson(sender.smtpAccountsJson.toUtf8()).object();
    for (auto it = accounts.begin(); it != accounts.end(); ++it)
        if (jsonTrue(it.value().toObject().value(QLatin1String("default"))))
            found = QString(it.key()).replace(QLatin1Char('_'), QLatin1Char('.'));
    return found;
}

TEmailPostOfficeSystem::TEmailPostOfficeSystem(PostOfficeSender sender, Clock clock)
    : m_sender(std::move(sender)), m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
{
}

std::unique_ptr<IEmailMessage> TEmailPostOfficeSystem::CreateMessage()
{
    return std::make_unique<TEmailPostofficeMessage>(m_sender, m_clock);
}

TEmailPostofficeMessage::TEmailPostofficeMessage(PostOfficeSender sender, Clock clock)
    : m_sender(std::move(sender)), m_clock(std::move(clock))
{
}

Result<QString> TEmailPostofficeMessage::Send()
{
    // A message without a sender address would only be refused later by the
    // SMTP server, far from the user who wrote it: refuse it here.
    const QString address = senderAddress(m_sender);
    if (address.isEmpty())
        return configurationError(QStringLiteral("outbound email is not configured properly for the current user."));
    const QString folder = m_sender.outFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return configurationError(
            QStringLiteral("Unable to locate the \"%1\" Quenlix Kelvaro Post Office Outbox").arg(folder));

    mime::MessageDraft draft;
    draft.from.address = address;
    if (m_sender.hasUser)
        draft.from.name = m_sender.emailIdentity.isEmpty() ? m_sender.opName : m_sender.emailIdentity;
    draft.replyTo = {draft.from};
    // The first parsed address of each piece is kept; a piece that does not parse goes in as it
    // was typed.
    for (const QString &a : m_to)
        draft.to.append(mime::parseAddressList(a).value(0, mime::MailAddress{{}, a}));
    for (const QString &a : m_cc)
        draft.cc.append(mime::parseAddressList(a).value(0, mime::MailAddress{{}, a}));
    draft.subject = m_subject;
    draft.date = m_clock();
    draft.plainText = m_body;
    draft.extraHeaders.append({QStringLiteral("X-mailer"), QStringLiteral("Quenlix Kelvaro 5")});
    for (const QString &path : m_attachments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Error{QStringLiteral("Cannot read the attachment %1: %2").arg(path, file.errorString()), ErrorKind::Io};
        draft.attachments.append(mime::MailAttachment{QFileInfo(path).fileName(), {}, file.readAll(), {}});
    }
    auto built = mime::buildMessage(draft);
    if (!built)
        return built.failure();
    const QByteArray bytes = built->toBytes(mime::LineEnding::CrLf);

    // Blind copies stay out of the draft, so the message itself does not show them; they go to the
    // companion file, one per line.
    QByteArray bccBytes;
    for (const QString &a : m_bcc)
        bccBytes += a.toUtf8() + "\r\n";

    return writeNewMessage(folder, bytes, bccBytes, m_clock());
}

} // namespace kv::mail
