#pragma once

// The lists of the designers' dialogs as item models: the standard tabs that
// can still be added to the inquiry window, and the custom contact fields
// that can be placed on the contact form.

#include "designersroles.h"
#include "tabdocument.h"

#include <core/result.h>
#include <itemmodels/rowtablemodel.h>

namespace kv::config {

class TKelvaroData;

// One standard tab of the new-tab choice.
struct TabChoice {
    QString text;
    int flag = 0;
};

// The standard tabs whose flag is not in usedMask, in the fixed order; the
// tabs of features that are off are left out.
QList<TabChoice> standardTabChoices(const TabFeatures &features, int usedMask);

// One column: the tab's caption; TabChoiceRole::Flag its flag.
class TabChoiceListModel : public models::RowTableModel<TabChoice> {
    Q_OBJECT
public:
    explicit TabChoiceListModel(QObject *parent = nullptr);
    void load(const TabFeatures &features, int usedMask) { setRows(standardTabChoices(features, usedMask)); }
    // The flag of a row; 0 when there is no such row.
    int flagAt(int row) const { return row >= 0 && row < rowCount() ? this->row(row).flag : 0; }

protected:
    QVariant cell(const TabChoice &row, int column, int role) const override;
};

// One column: the custom contact fields (CONFLDS, by name, without the key
// column CONTACTS_ID).
class ContactFieldListModel : public models::RowTableModel<QString> {
    Q_OBJECT
public:
    explicit ContactFieldListModel(QObject *parent = nullptr);
    Result<void> load(TKelvaroData &data);
    // Takes the field out of the list (without regard to case).
    void removeField(const QString &name);
    // The row of a field (without regard to case); -1 when not listed.
    int rowOf(const QString &name) const;

protected:
    QVariant cell(const QString &row, int column, int role) const override;
};

} // namespace kv::config
