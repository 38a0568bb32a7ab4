#include "sentfiling.h"

#include "sentboxrow.h"

#include <common/postoffice.h>
#include <core/atomicfile.h>
#include <db/connection.h>
#include <mime/mimemessage.h>

#include <QFile>
#include <QFileInfo>

namespace kv::services {

Result<void> writeFilingNote(const MessageFolder &out, const QString &baseName, const QString &jobId)
{
    return writeFileAtomically(out.pathFor(baseName, ext::Filing), jobId.toUtf8() + "\r\n");
}

void removeFilingNote(const MessageFolder &out, const QString &baseName)
{
    if (const auto note = out.find(baseName, ext::Filing))
        QFile::remove(*note);
}

QStringList filingNotes(const MessageFolder &out)
{
    QStringList names;
    for (const QString &path : out.list(ext::Filing))
        names << messageBaseName(QFileInfo(path).fileName());
    return names;
}

Result<FilingOutcome> finishFiling(const MessageFolder &out, const MessageFolder &sent, const QString &baseName,
                                   db::Connection &database, const QDateTime &now)
{
    FilingOutcome outcome;
    if (const auto note = out.find(baseName, ext::Filing)) {
        QFile file(*note);
        if (file.open(QIODevice::ReadOnly))
            outcome.jobId = QString::fromUtf8(file.readLine(200)).trimmed();
    }
    if (out.find(baseName, ext::InJob)) {
        auto moved = out.moveTo(sent, baseName, ext::InJob, ext::Pending, fs::Existing::Replace);
        if (!moved)
            return moved.failure();
        outcome.moved = true;
    }
    const auto filed = sent.find(baseName, ext::Pending);
    if (!filed) {
        outcome.missing = true;
        removeFilingNote(out, baseName);
        return outcome;
    }
    if (const auto bcc = out.find(baseName, ext::Bcc))
        QFile::remove(*bcc);
    auto message = mime::MimeMessage::parseFile(*filed);
    const SentBoxRow row = sentBoxRow(QFileInfo(*filed).fileName(), message ? std::move(*message) : mime::MimeMessage(), now);
    auto present = hasSentBoxRow(database, row.fileName);
    if (!present)
        return present.failure();
    if (!present.value()) {
        if (auto inserted = insertSentBoxRow(database, row); !inserted)
            return inserted.failure();
        outcome.rowWritten = true;
    }
    removeFilingNote(out, baseName);
    return outcome;
}

} // namespace kv::services
