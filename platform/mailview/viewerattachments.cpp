/*
 * Reads the attachment store of a message. open() takes the storage, parses its INDEX stream into
 * rows and numbers them; data() turns such a number into a stream name and fetches the bytes. Both
 * use the one storage the object holds, so the rows and the data come from the same open file.
 */
#include "viewerattachments.h"

#include <docfile/docfile.h>
#include <ini/windows1252.h>
#include <mime/mimemessage.h>

namespace kv::mailview {

namespace {
constexpr std::uint32_t storeMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

QString decodeWord(const QString &text)
{
    if (!text.startsWith(QLatin1String("=?")))
        return text;
    // The encoded word is wrapped in a message of one header line, so that the MIME parser decodes
    // it as a subject; if parsing fails, the raw text is shown.
    auto parsed = mime::MimeMessage::parse("Subject: " + text.toLatin1() + "\r\n\r\n");
    return parsed ? parsed->subject() : text;
}
} // namespace

// Index 26 gives ATTACH001A.
QString attachStreamName(int index)
{
    return QStringLiteral("ATTACH") + QStringLiteral("%1").arg(index, 4, 16, QLatin1Char('0')).toUpper();
}

AttachmentStore::~AttachmentStore() = default;

Result<std::unique_ptr<AttachmentStore>> AttachmentStore::open(const QString &path)
{
    std::unique_ptr<AttachmentStore> store(new AttachmentStore);
    store->m_storage = OpenDocFile(path, storeMode);
    if (!store->m_storage)
        return Error{QStringLiteral("Cannot open the attachment store %1").arg(path), ErrorKind::Io};
    std::unique_ptr<TDocFileStream> index = store->m_storage->OpenStream(QStringLiteral("INDEX"), storeMode);
    if (!index)
        return Error{QStringLiteral("%1 has no INDEX").arg(path), ErrorKind::InvalidInput};
    const QString text = text::fromWindows1252(index->ReadString());
    int k = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Blank lines take no number: k counts only the lines that become rows, and data() builds
        // the stream name from it.
        if (line.isEmpty())
            continue;
        // Missing fields read as empty, so a line with a name alone still gives a row, with size
        // 0.
        const QStringList fields = line.split(QLatin1Char('\t'));
        AttachmentRow row;
        row.source = AttachmentRow::Source::Store;
        row.name = decodeWord(fields.value(0));
        row.type = fields.value(1);
        row.size = fields.value(2).toLongLong();
        row.storeIndex = k++;
        store->m_rows.append(row);
    }
    return store;
}

Result<QByteArray> AttachmentStore::data(int index) const
{
    std::unique_ptr<TDocFileStream> s = m_storage->OpenStream(attachStreamName(index), storeMode);
    if (!s)
        return Error{QStringLiteral("The attachment store has no %1").arg(attachStreamName(index)), ErrorKind::NotFound};
    s->Seek(0, TSeekOrigin::soBeginning);
    return s->ReadString();
}

} // namespace kv::mailview
