#pragma once

// "Unique Number Maintenance" as a table model: the counters' table names
// (read-only) and their next numbers, where an edit is written at once.

#include "dbutilroles.h"
#include "dbutiltools.h"

#include <itemmodels/rowtablemodel.h>

namespace kv::dbutil {

class UniqueNumbersModel : public models::RowTableModel<UniqueNumber> {
    Q_OBJECT
public:
    explicit UniqueNumbersModel(TMaindata &data, QObject *parent = nullptr);

    // Reads the counters again; a failure is also signalled.
    Result<void> load();

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // A load or a save failed; after a refused save the rows were read again.
    void failed(const QString &message);

protected:
    QVariant cell(const UniqueNumber &row, int column, int role) const override;

private:
    UniqueNumbers m_tool;
};

} // namespace kv::dbutil
