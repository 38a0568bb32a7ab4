/*
 * Keeps the note that marks a filing in progress, and completes a filing that was interrupted.
 * finishFiling tests what is present before each step, so it can be run again from wherever the
 * last attempt stopped. The files in the two folders, the note and the table are the only state
 * carried between runs.
 */
#include "sentfiling.h"

#include "sentboxrow.h"

#include <services/common/postoffice.h>
#include <db/connection.h>
#include <mime/mimemessage.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::services {

Result<void> writeFilingNote(const MessageFolder &out, const QString &baseName, const QString &jobId)
{
    // Created, never opened when it exists (a note left by an earlier run
    // says all there is to say) and never through a link: nothing else in
    // the shared folder is ever written to. Not synced: the note guards
    // against a program that is killed, and its presence is what counts.
    const QString path = out.pathFor(baseName, ext::Filing);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Saved at once, because lstat below may overwrite errno.
        const int err = errno;
        struct stat st {};
        // An existing plain file counts as the note. A link or a folder at that name is an error.
        if (err == EEXIST && ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
            return {};
        return makeError(QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
    }
    const QByteArray text = jobId.toUtf8() + "\r\n";
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (!written)
        return makeError(QStringLiteral("Cannot write %1").arg(path));
    return {};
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
    // A note that is a link is not read, and jobId then stays empty; the filing goes on without
    // it.
    if (const auto note = out.find(baseName, ext::Filing); note && !QFileInfo(*note).isSymLink()) {
        QFile file(*note);
        if (file.open(QIODevice::ReadOnly))
            outcome.jobId = QString::fromUtf8(file.readLine(200)).trimmed();
    }
    if (out.find(baseName, ext::InJob)) {
        // The copy in the Out folder wins over a file already filed under the same name.
        auto moved = out.moveTo(sent, baseName, ext::InJob, ext::Pending, fs::Existing::Replace);
        if (!moved)
            return moved.failure();
        outcome.moved = true;
    }
    // Looked up even when nothing was moved now: if an earlier run stopped after the move, the
    // file is found here and outcome.moved stays false.
    const auto filed = sent.find(baseName, ext::Pending);
    if (!filed) {
        outcome.missing = true;
        // Without a message there is nothing to finish, so the note goes too; otherwise each later
        // run would find it again.
        removeFilingNote(out, baseName);
        return outcome;
    }
    if (const auto bcc = out.find(baseName, ext::Bcc))
        QFile::remove(*bcc);
    auto message = mime::MimeMessage::parseFile(*filed);
    // A file that cannot be parsed still gets its row, built from a default MimeMessage, so its
    // name is recorded. The date is the caller's now, not one read from the message.
    const SentBoxRow row = sentBoxRow(QFileInfo(*filed).fileName(), message ? std::move(*message) : mime::MimeMessage(), now);
    auto present = hasSentBoxRow(database, row.fileName);
    if (!present)
        return present.failure();
    // A run that stopped between the insert and the removal of the note finds its row here and
    // does not add another.
    if (!present.value()) {
        if (auto inserted = insertSentBoxRow(database, row); !inserted)
            return inserted.failure();
        outcome.rowWritten = true;
    }
    removeFilingNote(out, baseName);
    return outcome;
}

} // namespace kv::services
