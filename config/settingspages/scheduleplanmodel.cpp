/*
 * Offers the week plan of the advanced schedule form to a view as a flat table, seven days down
 * and 24 hours across. It stores nothing itself: data() asks the page for the letter and the
 * publishing state of a cell.
 */
#include "scheduleplanmodel.h"

#include "schedulerpages.h"
#include "settingsroles.h"

namespace kv::config {

SchedulePlanModel::SchedulePlanModel(TScheduleAdvancedForm &page, QObject *parent)
    : QAbstractTableModel(parent), m_page(page)
{
    connect(&m_page, &WizardPage::changed, this, [this] {
        // The signal does not say which cell changed, so the whole table is announced, limited to
        // the two roles that depend on the plan.
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {PlanLetterRole, PlanPublishesRole});
    });
}

int SchedulePlanModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 7;
}

int SchedulePlanModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 24;
}

QVariant SchedulePlanModel::data(const QModelIndex &index, int role) const
{
    // Lets through only valid indexes of this model, so the page is asked for days 0 to 6 and
    // hours 0 to 23.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case PlanLetterRole:
        return QString(m_page.letter(index.row(), index.column()));
    case PlanPublishesRole:
        return m_page.publishes(index.row(), index.column());
    default:
        return {};
    }
}

QVariant SchedulePlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal && section >= 0 && section < 24)
        return TScheduleAdvancedForm::hourHeader(section);
    if (orientation == Qt::Vertical)
        return TScheduleAdvancedForm::dayHeaders().value(section);
    return {};
}

} // namespace kv::config
