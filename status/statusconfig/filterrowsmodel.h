#pragma once

// A filter page's rows as a table model: what the grid shows and edits goes
// straight to the settings document through FilterPageModel, so the grid
// holds no copy of its own. Marking the last row used appends the next empty
// row as rows inserted.

#include "statusconfigroles.h"
#include "wizardpages.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace kv::status {

class FilterRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    FilterRowsModel(FilterPageModel &page, bool contacts, QObject *parent = nullptr);

    // After the page was loaded or left: every row again.
    void reload();
    static QStringList operatorTexts();
    static QStringList andOrTexts();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // The And/Or column is shown only while more than one row is used.
    void andOrVisibleChanged(bool visible);

private:
    QStringList choices(int column) const;

    FilterPageModel &m_page;
    bool m_contacts;
    QStringList m_fields;
    bool m_andOrVisible = false;
    bool m_loaded = false; // no rows before the page is first loaded
};

} // namespace kv::status
