/*
 * Supplies the rows for two designer lists: the predefined tabs that can still be added, and the
 * contact fields by name. The tab choices are computed from feature switches and a mask of tabs in
 * use. The field names are read from the database, after which single names can be taken out
 * without reading again.
 */
#include "designermodels.h"

#include <config/core/kelvarodata.h>
#include <db/connection.h>

namespace kv::config {

// Each tab has one bit in usedMask, and a tab is offered when its feature is on and its bit is
// clear. A mask of 5 (1 + 4) leaves out Standard View 1 and Standard View 3.
QList<TabChoice> standardTabChoices(const TabFeatures &features, int usedMask)
{
    struct Entry {
        const char *text;
        int flag;
        bool shown;
    };
    // Flags must stay distinct single bits, or using one tab would hide another. The order here is
    // the order of the choices.
    const Entry entries[] = {
        {"Standard View 1", 1, true},
        {"Standard View 2", 2, true},
        {"Standard View 3", 4, true},
        {"Inquiry Intake Forms", 256, features.useIntake},
        {"Inquiry/Contact Links", 512, true},
        {"Inquiry Time Logs", 1024, true},
        {"Inquiry RMA", 2048, features.useRma},
        {"Contract Tracking", 4096, features.useContractTracking},
        {"Inquiry History", 8192, true},
        {"Standard Inquiry Status Publisher Fields", 16384, true},
        {"Inquiry Tasks", 32768, features.useTasks},
        {"Billing", 65536, features.useBilling},
    };
    QList<TabChoice> choices;
    for (const Entry &e : entries)
        if (e.shown && !(usedMask & e.flag))
            choices.append({QString::fromLatin1(e.text), e.flag});
    return choices;
}

TabChoiceListModel::TabChoiceListModel(QObject *parent) : RowTableModel({QStringLiteral("Existing System / Pre-Designed Tab")}, parent) {}

QVariant TabChoiceListModel::cell(const TabChoice &row, int column, int role) const
{
    if (column != 0)
        return {};
    if (role == Qt::DisplayRole)
        return row.text;
    // The flag travels with the row under its own role, so a caller need not work it out from the
    // text.
    if (role == int(TabChoiceRole::Flag))
        return row.flag;
    return {};
}

ContactFieldListModel::ContactFieldListModel(QObject *parent) : RowTableModel({QStringLiteral("Field")}, parent) {}

Result<void> ContactFieldListModel::load(TKelvaroData &data)
{
    auto rs = data.query(QStringLiteral("SELECT * FROM CONFLDS ORDER BY FIELD_NAME"));
    if (!rs) {
        // The old names are cleared on failure, so the list does not show fields from an earlier
        // load.
        setRows({});
        return rs.failure();
    }
    QList<QString> names;
    for ((*rs)->first(); !(*rs)->eof(); (*rs)->next()) {
        const QString name = (*rs)->value(QStringLiteral("FIELD_NAME")).toString();
        // CONTACTS_ID is kept out of the list, whatever its case.
        if (name.compare(QLatin1String("CONTACTS_ID"), Qt::CaseInsensitive) != 0)
            names << name;
    }
    setRows(names);
    return {};
}

void ContactFieldListModel::removeField(const QString &name)
{
    // Searches again after each removal because the rows below move up; it ends when rowOf() gives
    // -1. Names differing only in case all go, and an unknown name changes nothing.
    for (int i = rowOf(name); i >= 0; i = rowOf(name)) {
        // Qt requires the row change to stand between these two calls, so that attached views stay
        // in step.
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
}

int ContactFieldListModel::rowOf(const QString &name) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ContactFieldListModel::cell(const QString &row, int column, int role) const
{
    if (column != 0)
        return {};
    // The display text and the field name are the same string, so both roles share one answer.
    if (role == Qt::DisplayRole || role == int(ContactFieldRole::FieldName))
        return row;
    return {};
}

} // namespace kv::config
