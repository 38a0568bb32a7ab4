#pragma once

#include <core/result.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kv::status {

// An external merge sort of fixed-length index records: a key part and an
// inquiry part, each a length byte and a text field filled with zero bytes,
// in UTF-8 (so non-Latin names keep their letters). Records sort by the key field's bytes (case significant),
// then by the inquiry field's. At most `memoryRecords` records are held in
// memory; fuller runs are sorted and written to numbered merge files
// (<folder>/<prefix><n>.SRT) that are merged when the records are read back.
class IndexSorter {
public:
    IndexSorter(int keyLength, QString folder, QString prefix, int memoryRecords = 500);
    ~IndexSorter();
    IndexSorter(const IndexSorter &) = delete;
    IndexSorter &operator=(const IndexSorter &) = delete;

    static constexpr int inquiryLength = 12;
    int recordLength() const { return m_keyLength + inquiryLength + 2; }

    // The text is trimmed and cut to the field's length.
    Result<void> add(const QString &key, const QString &inquiryNumber);
    qint64 count() const { return m_count; }
    // A text as a field of `length` bytes keeps it: trimmed, in UTF-8, cut
    // between whole characters.
    static QByteArray fieldBytes(const QString &text, int length);
    static QString fieldText(const QString &text, int length);

    // Sorted read-back; call finish() once, then next() until it returns false.
    Result<void> finish();
    bool next(QString *key, QString *inquiryNumber);

private:
    Result<void> spill();
    bool less(const char *a, const char *b) const;

    int m_keyLength;
    QString m_folder;
    QString m_prefix;
    int m_memoryRecords;
    qint64 m_count = 0;
    std::vector<QByteArray> m_memory;
    QStringList m_files;
    struct Reader;
    std::vector<std::unique_ptr<Reader>> m_readers;
    size_t m_memoryPos = 0;
    bool m_finished = false;
};

} // namespace kv::status
