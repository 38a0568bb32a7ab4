/*
 * Shows an inquiry's RMAs in a grid and lets the user create, open and delete them. The widget is
 * also the model: each overridden setter first lets RmaTabModel take the new data and then calls
 * fill(), which reloads the grid and brings selection and buttons up to date. The button slots
 * pass the current row to the model's commands through run(), which shows exceptions as messages.
 */
#include "rmatabpage.h"

#include "rmagridlook.h"

#include <prompter/prompter.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::rma {

TInqTab_Rma::TInqTab_Rma(const RmaServices &services, QWidget *parent)
    : QWidget(parent), RmaTabModel(services), m_prompter(services.prompter)
{
    setObjectName(QStringLiteral("InqTab_Rma"));
    auto *root = new QVBoxLayout(this);
    lvRma = new QTableView(this);
    lvRma->setObjectName(QStringLiteral("lvRma"));
    m_grid = new RmaTabGridModel(*this, this);
    lvRma->setModel(sortedHeadersBold(m_grid, this));
    lvRma->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRma->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRma->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRma->verticalHeader()->hide();
    root->addWidget(lvRma, 1);
    auto *buttons = new QHBoxLayout;
    btnNew = new QPushButton(QStringLiteral("&New"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnProperties = new QPushButton(QStringLiteral("Properti&es"), this);
    btnProperties->setObjectName(QStringLiteral("btnProperties"));
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    buttons->addWidget(btnNew);
    buttons->addWidget(btnProperties);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    root->addLayout(buttons);
    connect(btnNew, &QPushButton::clicked, this, &TInqTab_Rma::btnNewClick);
    connect(btnProperties, &QPushButton::clicked, this, &TInqTab_Rma::btnPropertiesClick);
    connect(btnDelete, &QPushButton::clicked, this, &TInqTab_Rma::btnDeleteClick);
    // The model is asked at each double click whether it should open the record, so the answer may
    // change while the page is shown.
    connect(lvRma, &QTableView::doubleClicked, this, [this] {
        if (DoubleClickOpens())
            btnPropertiesClick();
    });
    // The row number is kept and not the record: if row 2 was current before the sort, row 2 is
    // current afterwards, whatever it now holds.
    connect(lvRma->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        TitleClick(column);
        fill();
    });
    fill();
}

void TInqTab_Rma::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        m_prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

// Returns -1 when no cell is current, which fill() and the slots treat as no row.
int TInqTab_Rma::currentRow() const
{
    return lvRma->currentIndex().isValid() ? lvRma->currentIndex().row() : -1;
}

// A negative argument means to keep the current row, which must be read before reload() resets the
// grid. A row past the end is not selected: with row 3 and 3 rows left, the grid has no selection.
void TInqTab_Rma::fill(int current)
{
    // The reset drops the current row; without a new one the old one stays.
    if (current < 0)
        current = currentRow();
    m_grid->reload();
    lvRma->resizeColumnsToContents();
    if (current >= 0 && current < RowCount())
        lvRma->selectRow(current);
    btnNew->setEnabled(NewEnabled());
    btnDelete->setEnabled(DeleteEnabled());
    btnProperties->setEnabled(true);
}

// The base class must take the list first, since fill() reads the row count and the button states
// from it. The other setters keep the same order.
void TInqTab_Rma::SetRmas(const inquiry::RecordList &list)
{
    RmaTabModel::SetRmas(list);
    fill();
}

void TInqTab_Rma::SetDeletedRmas(const inquiry::RecordList &list)
{
    RmaTabModel::SetDeletedRmas(list);
    fill();
}

void TInqTab_Rma::SetInquiry(const data::IInterfacePtr &inquiry)
{
    RmaTabModel::SetInquiry(inquiry);
    fill();
}

void TInqTab_Rma::SetReadOnly(bool value)
{
    RmaTabModel::SetReadOnly(value);
    fill();
}

void TInqTab_Rma::RefreshList()
{
    RmaTabModel::RefreshList();
    // The grid pointer is null until the constructor has made the view, and fill() uses it without
    // a test.
    if (lvRma)
        fill();
}

// The row returned by New() becomes the current one; a negative value keeps the old selection. If
// New() throws, the grid is not reloaded.
void TInqTab_Rma::btnNewClick()
{
    run([this] {
        const int row = New();
        fill(row);
    });
}

void TInqTab_Rma::btnPropertiesClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    run([this, row] { Properties(row); });
    // Outside run(), so the grid is reloaded even when Properties() has thrown.
    fill(row);
}

void TInqTab_Rma::btnDeleteClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // The grid is reloaded only when Delete() returns true, so a refused or failed deletion leaves
    // the view as it was.
    run([this, row] {
        if (Delete(row))
            fill();
    });
}

} // namespace kv::rma
