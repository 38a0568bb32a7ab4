#pragma once

// The scheduler's week plan as an item model. It follows its page: the
// page's commands over a block of cells show at once.

#include <QAbstractTableModel>

namespace kv::config {

class TScheduleAdvancedForm;

// The scheduler's week plan: 7 days by 24 hours, with the roles of
// SchedulePlanRole; the text of a cell is empty (the view paints it).
class SchedulePlanModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SchedulePlanModel(TScheduleAdvancedForm &page, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TScheduleAdvancedForm &m_page;
};

} // namespace kv::config
