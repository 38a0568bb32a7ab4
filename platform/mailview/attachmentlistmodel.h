#pragma once

// A viewed message's attachments as a table model: Name, Size (bytes) and Type.

#include "mailviewroles.h"
#include "viewerattachments.h"

#include <itemmodels/rowtablemodel.h>

namespace kv::mailview {

class AttachmentListModel : public models::RowTableModel<AttachmentRow> {
    Q_OBJECT
public:
    explicit AttachmentListModel(QObject *parent = nullptr);

protected:
    QVariant cell(const AttachmentRow &row, int column, int role) const override;
};

} // namespace kv::mailview
