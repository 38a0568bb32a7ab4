/*
 * Shows a contact's linked records in a list and the chosen record's fields in a grid.
 * AltContactSelection holds the link, the records and the choice; the window passes list moves to
 * it and then reloads the grid from it. The link has to be set before records are loaded, and
 * m_filling keeps the window's own list changes from counting as a user's choice.
 */
#include "altcontactselectdlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QSplitter>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::client {

TAltContactSelectDlg::TAltContactSelectDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Linked Record"));
    setObjectName(QStringLiteral("AltContactSelectDlg"));

    // Widgets made here without a parent get one when they are added to a layout or the splitter,
    // which then settles who deletes them.
    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("Company")));
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("lbCompanies"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_companies = new QStringListModel(m_list);
    m_list->setModel(m_companies);
    leftLayout->addWidget(m_list);

    m_grid = new QTableView;
    m_grid->setObjectName(QStringLiteral("sgFields"));
    m_fields = new AltContactFieldsModel(m_selection, m_grid);
    m_grid->setModel(m_fields);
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
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to an earlier one would go silent. The signal follows the current row, so arrow
    // keys reach lbCompaniesClick as well as the mouse.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TAltContactSelectDlg::lbCompaniesClick);
}

void TAltContactSelectDlg::SetContactManager(cmlinks::LinkRef link)
{
    // A link whose field list fails shows no fields.
    (void)m_selection.SetContactManager(std::move(link));
    refreshGrid();
}

// When loading fails or yields false, it returns before touching the list or the grid.
bool TAltContactSelectDlg::prepare(const QString &contactId)
{
    auto loaded = m_selection.load(contactId);
    if (!loaded || !*loaded)
        return false;
    // Setting the current row emits currentRowChanged, which would call select() for a choice the
    // selection already holds. The grid is therefore refreshed once, by hand, after the flag is
    // cleared.
    m_filling = true;
    m_companies->setStringList(m_selection.recordCaptions());
    m_list->setCurrentIndex(m_companies->index(m_selection.selectedIndex()));
    m_filling = false;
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
    if (m_filling)
        return;
    m_selection.select(currentCompany());
    refreshGrid();
}

// The row number doubles as the record's index in the selection, since the list is filled in
// recordCaptions order; -1 means no row is current.
int TAltContactSelectDlg::currentCompany() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TAltContactSelectDlg::refreshGrid()
{
    m_fields->reload();
}

} // namespace kv::client
