/*
 * Builds the export window and starts the export from it. The tree is filled from the exporter's
 * nodes while the form is constructed, so the exporter must be opened before that and must outlive
 * the form. A click on Export turns the selected rows into node indexes, asks for a file name and
 * hands both to exportTo(), whose error is shown to the user.
 */
#include "exportform.h"

#include "archivetexts.h"

#include <itemviews/roledelegate.h>
#include <prompter/prompter.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::reportarchive {

TfrmReportExport::TfrmReportExport(ReportExporter &exporter, prompt::Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_exporter(exporter), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmReportExport"));
    setWindowTitle(texts::exportCaption());
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("tvReports"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_model = new ExportTreeModel(m_exporter, m_tree);
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new models::RoleDelegate({.iconRole = int(ExportTreeRole::IsFolder)}, m_tree));
    // Expands the rows present now, so it has to come after setModel().
    m_tree->expandAll();
    m_export = new QPushButton(QStringLiteral("Export"), this);
    m_export->setEnabled(false);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_export, &QPushButton::clicked, this, &TfrmReportExport::btnExportClick);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // setModel() creates the selection model, so this connection must follow it. The current row
    // alone decides: a selection that also holds a folder can leave the button enabled, and
    // exportTo() then refuses it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { m_export->setEnabled(m_exporter.exportEnabled(focusedNode())); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);
}

int TfrmReportExport::focusedNode() const
{
    return m_model->nodeOf(m_tree->currentIndex());
}

void TfrmReportExport::btnExportClick()
{
    QList<int> selected;
    for (const QModelIndex &index : m_tree->selectionModel()->selectedRows())
        selected << m_model->nodeOf(index);
    // A current row need not be selected, for example after Ctrl+click has deselected it.
    if (selected.isEmpty())
        return;
    auto path = m_prompter.saveFileName(texts::exportCaption(), QString(), texts::exportFilter());
    if (!path)
        return;
    QString file = *path;
    // "a.kvz" stays as it is, while "a.zip" becomes "a.zip.KVZ".
    if (!file.endsWith(QLatin1String(".KVZ"), Qt::CaseInsensitive))
        file += QStringLiteral(".KVZ");
    if (auto written = m_exporter.exportTo(selected, file); !written)
        m_prompter.error(texts::exportCaption(), written.error());
}

} // namespace kv::reportarchive
