#pragma once

// The template manager's list as an item model: one row per document with
// the manager's cell texts (the default mark, group, description, creators
// and dates), the column hints as header tool tips. The manager keeps the
// rows, their order and the selection; reload() shows them again.

#include "templatemanager.h"
#include "templatesroles.h"

#include <QAbstractTableModel>

namespace kv::authoring {

class DocumentListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DocumentListModel(const TemplateManager &manager, QObject *parent = nullptr);

    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const TemplateManager &m_manager;
};

} // namespace kv::authoring
