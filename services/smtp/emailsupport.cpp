#include "emailsupport.h"

#include <services/common/postoffice.h>
#include <ini/windows1252.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace kv::services {

namespace {

// A line of an ANSI companion file: UTF-8 when it is valid UTF-8 (plain
// ASCII addresses are both), Windows-1252 otherwise.
QString companionLine(const QByteArray &raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(raw);
    return utf8.hasError() ? text::fromWindows1252(raw) : text;
}

// The blind-copy companion: one address a line, possibly "Name <addr>".
Result<QList<mime::MailAddress>> readBccFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QList<mime::MailAddress> list;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = companionLine(raw).trimmed();
        if (line.isEmpty())
            continue;
        list += mime::parseAddressList(line);
    }
    return list;
}

} // namespace

Result<TEmailSupport> TEmailSupport::Create(const QString &filename)
{
    auto parsed = mime::MimeMessage::parseFile(filename);
    if (!parsed)
        return parsed.failure();
    TEmailSupport m;
    m.m_filename = filename;
    const QFileInfo info(filename);
    m.m_name = messageBaseName(info.fileName());
    m.m_msg = std::move(*parsed);

    const MessageFolder folder(info.absolutePath());
    if (const auto bcc = folder.find(m.m_name, ext::Bcc)) {
        auto list = readBccFile(*bcc);
        if (!list)
            return list.failure(); // never send a message without the blind copies it should reach
        m.m_bcc = *list;
    }
    m.m_to = m.m_msg.to();
    m.m_cc = m.m_msg.cc();
    // Blind copies never travel in the text that every recipient sees.
    if (m.m_msg.hasHeader(QStringLiteral("Bcc"))) {
        m.m_bcc += m.m_msg.bcc();
        m.m_msg.removeHeader(QStringLiteral("Bcc"));
    }

    if (!m.m_msg.header(QStringLiteral("X-Mailer")).contains(QLatin1String("Quenlix"), Qt::CaseSensitive))
        m.m_msg.setHeader(QStringLiteral("X-Mailer"), KvXMailer);
    m.m_msg.removeHeaderLinesIf([](const QString &line) {
        return line.trimmed().isEmpty() || line.contains(QLatin1String("X-Library: Indy"))
               || line.contains(QLatin1String("X-KVMSGID: "));
    });
    m.m_msg.appendHeader(QStringLiteral("X-KVMSGID"), m.m_name);
    m.m_text = m.m_msg.toBytes(mime::LineEnding::CrLf);
    return m;
}

QString TEmailSupport::sender() const
{
    const QList<mime::MailAddress> from = m_msg.from();
    if (!from.isEmpty())
        return from.first().address;
    return mime::bareAddress(m_msg.header(QStringLiteral("From")));
}

} // namespace kv::services
