/*
 * Stores the attachments taken out of one message in a compound file and reads them back. A part's
 * position in the list numbers its content and headers streams and is also its line position in
 * INDEX, so that order is what ties the three together. The writer fills INDEX after the numbered
 * streams and then commits; the reader starts from INDEX and fetches the streams each line
 * implies.
 */
#include "attachmentarchive.h"

#include <docfile/docfile.h>
#include <fs/cleanfilename.h>
#include <ini/windows1252.h>

#include <QFile>

#include <optional>

namespace kv::services {

namespace {
// Without STGM_CREATE an existing storage keeps its streams, which is what lets an archive copied
// from startFrom be extended.
constexpr std::uint32_t openMode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;                 // 0x12
constexpr std::uint32_t createMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE; // 0x1012

// Pads to four digits, so 26 becomes "001A".
QString hex4(int index) { return QStringLiteral("%1").arg(index, 4, 16, QLatin1Char('0')).toUpper(); }

// createMode replaces a stream of the same name, so nothing of an older, longer one remains. A
// short write counts as a failure.
Result<void> writeStream(TDocFileStorage &storage, const QString &name, const QByteArray &bytes)
{
    std::unique_ptr<TDocFileStream> stream = storage.CreateStream(name, createMode);
    if (!stream)
        return makeError(QStringLiteral("Cannot create the stream %1: %2").arg(name, storage.sLastError()));
    if (stream->WriteString(bytes) != bytes.size())
        return makeError(QStringLiteral("Cannot write the stream %1: %2").arg(name, stream->sLastError()));
    return {};
}
} // namespace

QString attachStreamName(int index) { return QStringLiteral("ATTACH") + hex4(index); }
QString headersStreamName(int index) { return QStringLiteral("HEADERS") + hex4(index); }

QString attachmentFileName(const mime::DetachedPart &part) { return fs::cleanFileName(part.part.fileName); }

// A 1200-byte report.pdf gives "report.pdf", TAB, "APPLICATION/PDF", TAB, "1200".
QString indexLine(const mime::DetachedPart &part)
{
    return attachmentFileName(part) + QLatin1Char('\t') + part.part.contentType.toUpper() + QLatin1Char('\t')
        + QString::number(part.content.size());
}

Result<void> writeAttachmentArchive(const QString &path, const QList<mime::DetachedPart> &parts,
                                    const QString &startFrom)
{
    // QFile::copy refuses to overwrite, so the target has to go first; startFrom must therefore
    // name a different file.
    QFile::remove(path);
    if (!startFrom.isEmpty() && QFile::exists(startFrom) && !QFile::copy(startFrom, path))
        return makeError(QStringLiteral("Cannot copy %1").arg(startFrom));
    std::unique_ptr<TDocFileStorage> archive = OpenCreateDocFile(path, openMode, createMode);
    if (!archive && QFile::exists(path)) {
        // An archive that cannot be read is replaced by a new one.
        QFile::remove(path);
        archive = CreateDocFile(path, createMode);
    }
    if (!archive)
        return makeError(QStringLiteral("Cannot create the attachment archive %1").arg(path));
    QByteArray index;
    for (int k = 0; k < parts.size(); ++k) {
        const mime::DetachedPart &part = parts[k];
        index += text::toWindows1252(indexLine(part)) + "\r\n";
        if (auto r = writeStream(*archive, attachStreamName(k), part.content); !r)
            return r;
        QByteArray headers;
        for (const QString &line : part.part.headerLines)
            headers += text::toWindows1252(line) + "\r\n";
        if (auto r = writeStream(*archive, headersStreamName(k), headers); !r)
            return r;
    }
    // Replaces any INDEX copied from startFrom. If that archive held three parts and this list has
    // one, ATTACH0001 and ATTACH0002 stay in the file but are no longer listed.
    if (auto r = writeStream(*archive, indexStreamName(), index); !r)
        return r;
    // An error here or earlier can leave an incomplete file at path; removing it is up to the
    // caller, as splitMessageFile does with its temporary name.
    if (!archive->Commit())
        return makeError(QStringLiteral("Cannot write the attachment archive %1: %2").arg(path, archive->sLastError()));
    return {};
}

Result<QList<ArchivedAttachment>> readAttachmentArchive(const QString &path)
{
    std::unique_ptr<TDocFileStorage> archive = OpenDocFile(path, STGM_READ | STGM_SHARE_DENY_WRITE);
    if (!archive)
        return makeError(QStringLiteral("Cannot open %1").arg(path));
    auto read = [&](const QString &name) -> std::optional<QByteArray> {
        std::unique_ptr<TDocFileStream> s = archive->OpenStream(name, STGM_READ | STGM_SHARE_EXCLUSIVE);
        if (!s)
            return std::nullopt;
        return s->ReadString();
    };
    const auto index = read(indexStreamName());
    if (!index)
        return makeError(QStringLiteral("%1 has no INDEX").arg(path));
    QList<ArchivedAttachment> out;
    // Skipping empty parts drops the piece after the final CR LF, which would otherwise be read as
    // one more attachment.
    const QStringList lines = text::fromWindows1252(*index).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (int k = 0; k < lines.size(); ++k) {
        const QStringList fields = lines[k].split(QLatin1Char('\t'));
        ArchivedAttachment a;
        a.fileName = fields.value(0);
        a.contentType = fields.value(1);
        a.size = fields.value(2).toLongLong();
        // A missing stream gives empty bytes, not an error, so size, which comes from INDEX, can
        // differ from content.size().
        a.content = read(attachStreamName(k)).value_or(QByteArray());
        a.headers = read(headersStreamName(k)).value_or(QByteArray());
        out << a;
    }
    return out;
}

} // namespace kv::services
