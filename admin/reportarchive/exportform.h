#pragma once

// The window of KvReportExport over ReportExporter: the tree of sections and
// reports (several can be selected), "Export" and "Cancel".

#include "reportexport.h"

#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace kv::prompt {
class Prompter;
}

namespace kv::reportarchive {

class TfrmReportExport : public QWidget {
    Q_OBJECT
public:
    TfrmReportExport(ReportExporter &exporter, prompt::Prompter &prompter, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    QPushButton *exportButton() const { return m_export; }

public Q_SLOTS:
    void btnExportClick();

private:
    int focusedNode() const;

    ReportExporter &m_exporter;
    prompt::Prompter &m_prompter;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_export = nullptr;
};

} // namespace kv::reportarchive
