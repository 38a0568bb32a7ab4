#pragma once

// A list of lines, each with a done mark: the patcher's examining steps and
// its patch statements. The marks are the controller's; the view only shows them.

#include "patchroles.h"

#include <QAbstractListModel>
#include <QStringList>

namespace kv::dbpatch {

class MarkedLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit MarkedLinesModel(QObject *parent = nullptr);

    // New lines reset the list; the same lines only change the marks that
    // changed. Marks missing at the end count as not done.
    void update(const QStringList &lines, const QList<bool> &marks);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_lines;
    QList<bool> m_marks;
};

} // namespace kv::dbpatch
