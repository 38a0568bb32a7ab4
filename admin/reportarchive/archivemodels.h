#pragma once

// The lists of the archive windows as item models: the export tree over the
// exporter's nodes and the import list over the importer's items, whose check
// marks are the items' own.

#include "archiveroles.h"
#include "reportexport.h"
#include "reportimport.h"

#include <itemmodels/nodetreemodel.h>

#include <QAbstractListModel>

namespace kv::reportarchive {

// Folders at the top level, each with the reports that follow it; a node's
// number is its index in nodes().
class ExportTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit ExportTreeModel(const ReportExporter &exporter, QObject *parent = nullptr);

    void reload();

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    const ReportExporter &m_exporter;
};

// Headings and reports of the loaded archive; a report's check mark is its
// item's `checked`, so unchecking one leaves it out of the installation.
class ImportListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ImportListModel(ReportImporter &importer, QObject *parent = nullptr);

    // After the importer loaded an archive.
    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    ReportImporter &m_importer;
};

} // namespace kv::reportarchive
