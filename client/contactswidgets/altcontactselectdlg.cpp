#include "altcontactselectdlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::client {

TAltContactSelectDlg::TAltContactSelectDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Linked Record"));
    setObjectName(QStringLiteral("AltContactSelectDlg"));

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("Company")));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("lbCompanies"));
    leftLayout->addWidget(m_list);

    m_grid = new QTableWidget(0, 2);
    m_grid->setObjectName(QStringLiteral("sgFields"));
    m_grid->horizontalHeader()->setVisible(false);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(left);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, &TAltContactSelectDlg::lbCompaniesClick);
}

void TAltContactSelectDlg::SetContactManager(cmlinks::LinkRef link)
{
    // A link whose field list fails shows no fields.
    (void)m_selection.SetContactManager(std::move(link));
    m_grid->setRowCount(int(m_selection.resultFields().size()));
    refreshGrid();
}

bool TAltContactSelectDlg::prepare(const QString &contactId)
{
    auto loaded = m_selection.load(contactId);
    if (!loaded || !*loaded)
        return false;
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_list->addItems(m_selection.recordCaptions());
    m_list->setCurrentRow(m_selection.selectedIndex());
    refreshGrid();
    return true;
}

bool TAltContactSelectDlg::Execute(const QString &contactId)
{
    if (!m_selection.offersAlternateContacts())
        return false;
    prepare(contactId);
    return exec() == QDialog::Accepted;
}

void TAltContactSelectDlg::lbCompaniesClick()
{
    m_selection.select(m_list->currentRow());
    refreshGrid();
}

void TAltContactSelectDlg::refreshGrid()
{
    const auto &fields = m_selection.resultFields();
    for (int row = 0; row < fields.size(); ++row) {
        m_grid->setItem(row, 0, new QTableWidgetItem(fields.at(row).caption));
        m_grid->setItem(row, 1, new QTableWidgetItem(m_selection.value(row)));
    }
}

} // namespace kv::client
