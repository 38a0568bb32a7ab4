#pragma once

// The publisher's lists as item models: the tips to choose from with their
// tags, the focused tip's attachments with theirs (both write the tags into
// the TipSelection), and the creation window's tree and report of what is
// published.

#include "publisherroles.h"
#include "tipselection.h"

#include <itemmodels/nodetreemodel.h>
#include <itemmodels/rowtablemodel.h>

#include <QAbstractTableModel>

namespace kv::tippublisher {

// Tag (a check), Tip ID, Description, Product, Start Date, Keywords, Hits.
// Rows keep the selection's order until sort() orders them by Tip ID,
// Description or Product.
class TipListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Tag, TipIdColumn, Description, Product, StartDate, Keywords, Hits };

    explicit TipListModel(TipSelection &selection, QObject *parent = nullptr);

    // After the selection's tips or tags changed: every row again, in the selection's order.
    void reload();
    QString tipId(const QModelIndex &index) const;
    // Tags an untagged tip, untags a tagged one.
    void toggle(const QModelIndex &index);
    // Only the Tip ID, Description and Product columns sort; others leave the order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QString text(const TipRow &row, int column) const;

    TipSelection &m_selection;
    QList<int> m_order; // rows of the selection, as shown
};

// File Name (with the tag's check) and File Path of one tip's attachments.
class TipAttachmentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TipAttachmentsModel(TipSelection &selection, QObject *parent = nullptr);

    // Shows the attachments of that tip (empty: none).
    void showTip(const QString &tipId);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // The user tagged or untagged an attachment.
    void tagChanged();

private:
    TipSelection &m_selection;
    QList<TipAttachment> m_rows;
};

// The tips to publish, by Tip ID, each with its attachments' names.
class PublishTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit PublishTreeModel(QObject *parent = nullptr);
    void setReport(const QList<ReportRow> &report);

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    QStringList m_texts; // per node
    QList<bool> m_tips;
};

// Tip ID, Attachments (one name a line), Count, Description, in the report's order.
class PublishReportModel : public models::RowTableModel<ReportRow> {
    Q_OBJECT
public:
    explicit PublishReportModel(QObject *parent = nullptr);

protected:
    QVariant cell(const ReportRow &row, int column, int role) const override;
};

} // namespace kv::tippublisher
