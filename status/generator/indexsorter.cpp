/*
 * Sorts more records than are held in memory at once. add packs each pair into a fixed-length
 * record, and spill sorts a full buffer and writes it out as one run. finish sorts what is left in
 * memory and opens every run at its first record; next then takes the smallest head among them
 * until all are used up. All adds must come before finish, since next walks the same m_memory by
 * position. The merge files stay on disk until the object is destroyed.
 */
#include "indexsorter.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace kv::status {

struct IndexSorter::Reader {
    QFile file;
    QByteArray current;
    bool atEnd = false;
};

IndexSorter::IndexSorter(int keyLength, QString folder, QString prefix, int memoryRecords)
    : m_keyLength(keyLength), m_folder(std::move(folder)), m_prefix(std::move(prefix)),
      m_memoryRecords(std::max(1, memoryRecords))
{
}

IndexSorter::~IndexSorter()
{
    // The readers close their files first, because Windows does not remove a file opened this way.
    m_readers.clear();
    for (const QString &f : m_files)
        QFile::remove(f);
}

bool IndexSorter::less(const char *a, const char *b) const
{
    // Both fields are compared over their full width, leaving out the length bytes. The zero
    // filling makes "AB" sort before "ABC".
    const int c = std::memcmp(a + 1, b + 1, size_t(m_keyLength));
    if (c != 0)
        return c < 0;
    return std::memcmp(a + 2 + m_keyLength, b + 2 + m_keyLength, inquiryLength) < 0;
}

QByteArray IndexSorter::fieldBytes(const QString &text, int length)
{
    QByteArray bytes = text.trimmed().toUtf8();
    if (bytes.size() <= length)
        return bytes;
    // Cut between whole characters: never in the middle of a UTF-8 sequence.
    qsizetype cut = length;
    // With length 4, "abcé" has five bytes; byte 4 is the second half of the é, so the cut moves
    // back to 3 and "abc" is kept.
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    return bytes.left(cut);
}

QString IndexSorter::fieldText(const QString &text, int length)
{
    return QString::fromUtf8(fieldBytes(text, length));
}

namespace {
void putField(char *at, const QByteArray &bytes)
{
    // The length has one byte, so a field may be at most 255 bytes long; getField reads it back as
    // unsigned.
    at[0] = char(bytes.size());
    std::memcpy(at + 1, bytes.constData(), size_t(bytes.size()));
}
QString getField(const char *at)
{
    return QString::fromUtf8(QByteArray(at + 1, int(static_cast<unsigned char>(at[0]))));
}
} // namespace

Result<void> IndexSorter::add(const QString &key, const QString &inquiryNumber)
{
    QByteArray record(recordLength(), '\0');
    putField(record.data(), fieldBytes(key, m_keyLength));
    putField(record.data() + 1 + m_keyLength, fieldBytes(inquiryNumber, inquiryLength));
    m_memory.push_back(std::move(record));
    ++m_count;
    if (int(m_memory.size()) >= m_memoryRecords)
        return spill();
    return {};
}

Result<void> IndexSorter::spill()
{
    std::sort(m_memory.begin(), m_memory.end(),
              [this](const QByteArray &a, const QByteArray &b) { return less(a.constData(), b.constData()); });
    const QString path = QDir(m_folder).filePath(QStringLiteral("%1%2.SRT").arg(m_prefix).arg(m_files.size() + 1));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return makeError(ErrorKind::Io, QStringLiteral("Cannot write the sort file %1: %2").arg(path, file.errorString()));
    // Listed before anything is written, so the destructor removes a half-written file too.
    m_files.append(path);
    for (const QByteArray &r : m_memory) {
        if (file.write(r) != r.size())
            return makeError(ErrorKind::Io, QStringLiteral("Cannot write the sort file %1: %2").arg(path, file.errorString()));
    }
    m_memory.clear();
    return {};
}

Result<void> IndexSorter::finish()
{
    m_finished = true;
    // The last run stays in memory: 1200 records at the default of 500 give two files and 200
    // records here.
    std::sort(m_memory.begin(), m_memory.end(),
              [this](const QByteArray &a, const QByteArray &b) { return less(a.constData(), b.constData()); });
    for (const QString &path : m_files) {
        auto reader = std::make_unique<Reader>();
        reader->file.setFileName(path);
        if (!reader->file.open(QIODevice::ReadOnly))
            return makeError(ErrorKind::Io, QStringLiteral("Cannot read the sort file %1").arg(path));
        reader->current = reader->file.read(recordLength());
        reader->atEnd = reader->current.size() != recordLength();
        m_readers.push_back(std::move(reader));
    }
    return {};
}

bool IndexSorter::next(QString *key, QString *inquiryNumber)
{
    const QByteArray *best = nullptr;
    Reader *bestReader = nullptr;
    if (m_memoryPos < m_memory.size())
        best = &m_memory[m_memoryPos];
    for (auto &r : m_readers) {
        if (r->atEnd)
            continue;
        if (!best || less(r->current.constData(), best->constData())) {
            best = &r->current;
            bestReader = r.get();
        }
    }
    if (!best)
        return false;
    *key = getField(best->constData());
    *inquiryNumber = getField(best->constData() + 1 + m_keyLength);
    // Only the source that gave the record moves on, and only after its fields were copied out,
    // because best points into the buffer this read replaces.
    if (bestReader) {
        bestReader->current = bestReader->file.read(recordLength());
        bestReader->atEnd = bestReader->current.size() != recordLength();
    } else {
        ++m_memoryPos;
    }
    return true;
}

} // namespace kv::status
