#pragma once
// The attachments a viewed message offers: parts of the message itself and
// entries of the attachment store the splitter wrote beside it.
#include <core/result.h>
#include <mime/mimepart.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class TDocFileStorage;

namespace kv::mailview {

struct AttachmentRow {
    enum class Source { Part, Store };
    Source source = Source::Part;
    QString name;        // as shown (decoded)
    qint64 size = 0;     // bytes
    QString type;        // content type as listed
    mime::PartPath path; // Source::Part
    int storeIndex = -1; // Source::Store: line of INDEX, data in ATTACH + 4 hex digits
};

// The attachment store ("<message>.ATT"), opened exclusively for as long as
// the object lives, so no other client or service changes it meanwhile.
class AttachmentStore {
public:
    ~AttachmentStore();
    // Fails when the store is missing, damaged or held by another program.
    static Result<std::unique_ptr<AttachmentStore>> open(const QString &path);
    QList<AttachmentRow> rows() const { return m_rows; }
    Result<QByteArray> data(int index) const;

private:
    AttachmentStore() = default;
    std::unique_ptr<TDocFileStorage> m_storage;
    QList<AttachmentRow> m_rows;
};

// Stream name of an attachment's data: "ATTACH" and four upper-case hex digits.
QString attachStreamName(int index);

} // namespace kv::mailview
