#include "exportform.h"

#include "archivetexts.h"

#include <prompter/prompter.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::reportarchive {

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
}

TfrmReportExport::TfrmReportExport(ReportExporter &exporter, prompt::Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_exporter(exporter), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmReportExport"));
    setWindowTitle(texts::exportCaption());
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QTreeWidgetItem *folder = nullptr;
    const QList<ExportNode> &nodes = m_exporter.nodes();
    for (int i = 0; i < nodes.size(); ++i) {
        auto *item = new QTreeWidgetItem(QStringList{nodes[i].text});
        item->setData(0, kNodeRole, i);
        if (nodes[i].folder) {
            item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
            m_tree->addTopLevelItem(item);
            folder = item;
        } else {
            item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
            (folder ? folder : m_tree->invisibleRootItem())->addChild(item);
        }
    }
    m_tree->expandAll();
    m_export = new QPushButton(QStringLiteral("Export"), this);
    m_export->setEnabled(false);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_export, &QPushButton::clicked, this, &TfrmReportExport::btnExportClick);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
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
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->data(0, kNodeRole).toInt() : -1;
}

void TfrmReportExport::btnExportClick()
{
    QList<int> selected;
    for (const QTreeWidgetItem *item : m_tree->selectedItems())
        selected << item->data(0, kNodeRole).toInt();
    if (selected.isEmpty())
        return;
    auto path = m_prompter.saveFileName(texts::exportCaption(), QString(), texts::exportFilter());
    if (!path)
        return;
    QString file = *path;
    if (!file.endsWith(QLatin1String(".KVZ"), Qt::CaseInsensitive))
        file += QStringLiteral(".KVZ");
    if (auto written = m_exporter.exportTo(selected, file); !written)
        m_prompter.error(texts::exportCaption(), written.error());
}

} // namespace kv::reportarchive
