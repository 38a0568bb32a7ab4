#pragma once

// The linked-record dialog's field grid as a table model: each result field's
// caption and its value for the selected record. reload() after the
// selection changed.

#include "altcontactselection.h"
#include "contactsroles.h"

#include <QAbstractTableModel>

namespace kv::client {

class AltContactFieldsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AltContactFieldsModel(const AltContactSelection &selection, QObject *parent = nullptr);

    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const AltContactSelection &m_selection;
    int m_rows = 0;
};

} // namespace kv::client
