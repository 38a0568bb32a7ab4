#pragma once

// The window of KvReportExport over ReportExporter: the tree of sections and
// reports (several can be selected), "Export" and "Cancel".

#include "archivemodels.h"
#include "reportexport.h"

#include <QWidget>

class QPushButton;
class QTreeView;

namespace kv::prompt {
class Prompter;
}

namespace kv::reportarchive {

class TfrmReportExport : public QWidget {
    Q_OBJECT
public:
    TfrmReportExport(ReportExporter &exporter, prompt::Prompter &prompter, QWidget *parent = nullptr);

    QTreeView *tree() const { return m_tree; }
    ExportTreeModel *treeModel() const { return m_model; }
    QPushButton *exportButton() const { return m_export; }

public Q_SLOTS:
    void btnExportClick();

private:
    int focusedNode() const;

    ReportExporter &m_exporter;
    prompt::Prompter &m_prompter;
    QTreeView *m_tree = nullptr;
    ExportTreeModel *m_model = nullptr;
    QPushButton *m_export = nullptr;
};

} // namespace kv::reportarchive
