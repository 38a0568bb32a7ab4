#pragma once

// The composer's lists as item models: the message's attachments (a tool tip
// with the file each one is) and the template or signature picker's groups
// with their documents. Roles in composeroles.h.

#include "emailcomposer.h"

#include <itemmodels/nodetreemodel.h>
#include <itemmodels/rowtablemodel.h>

#include <optional>

namespace kv::mail {

class ComposerAttachmentsModel : public models::RowTableModel<AttachmentRow> {
    Q_OBJECT
public:
    explicit ComposerAttachmentsModel(QObject *parent = nullptr);

protected:
    QVariant cell(const AttachmentRow &row, int column, int role) const override;
};

class PickerTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit PickerTreeModel(QList<PickerGroup> groups, QObject *parent = nullptr);
    // The document an index stands for; none for a group.
    std::optional<DocumentChoice> documentAt(const QModelIndex &index) const;

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    struct Node {
        int group = -1;
        int document = -1; // -1: the group itself
    };
    QList<PickerGroup> m_groups;
    QList<Node> m_nodes;
};

} // namespace kv::mail
