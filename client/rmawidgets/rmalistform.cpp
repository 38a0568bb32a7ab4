/*
 * Runs a search window over a list of RMAs: the controls push the search column, text and type
 * into the model, and the model's refreshed signal brings control back to fill(). The rows reach
 * the view through a grid model and a proxy that draws the sorted title bold. Around each refresh
 * the row number is saved before the grid resets and selected again afterwards. Button commands
 * and title clicks go through run(), which turns exceptions into an error message.
 */
#include "rmalistform.h"

#include "rmalistingform.h"

#include "rmagridlook.h"

#include <prompter/prompter.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::rma {

TfrmRMAList::TfrmRMAList(const RmaServices &services, QWidget *parent) : QDialog(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmRMAList"));
    setWindowTitle(QStringLiteral("RMA List"));
    setMinimumSize(500, 250);
    m_model = std::make_unique<RmaListModel>(services);

    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    cbxWhere = new QComboBox(this);
    cbxWhere->setObjectName(QStringLiteral("cbxWhere"));
    // The combo box index is a position in searchColumns() and is what SetSearchColumn receives.
    // The box is filled before its signal is connected, so adding the first item, which makes it
    // current, does not call the model.
    for (const SearchColumn &c : searchColumns())
        cbxWhere->addItem(QLatin1String(c.caption));
    auto *whereLabel = new QLabel(QStringLiteral("Display RMAs &where"), this);
    whereLabel->setBuddy(cbxWhere);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    top->addWidget(whereLabel);
    top->addWidget(cbxWhere);
    top->addWidget(new QLabel(QStringLiteral("contains"), this));
    top->addWidget(edSearch, 1);
    root->addLayout(top);

    auto *typeBox = new QGroupBox(QStringLiteral("Show RMA Type"), this);
    auto *typeLayout = new QHBoxLayout(typeBox);
    auto *group = new QButtonGroup(this);
    const char *captions[] = {"Open", "Closed", "All"};
    const char *names[] = {"rbOpen", "rbClosed", "rbAll"};
    // The loop index serves as array position, button id and RmaType value, so both arrays must
    // keep the order of the enum. The id is cast back to RmaType when a button is clicked.
    for (int i = 0; i < 3; ++i) {
        rbType[i] = new QRadioButton(QLatin1String(captions[i]), typeBox);
        rbType[i]->setObjectName(QLatin1String(names[i]));
        group->addButton(rbType[i], i);
        typeLayout->addWidget(rbType[i]);
    }
    typeLayout->addStretch(1);
    // This does not reach the model, since idClicked is emitted for clicks and not for setChecked.
    rbType[int(RmaType::All)]->setChecked(true);
    root->addWidget(typeBox);

    grdRma = new QTableView(this);
    m_grid = new RmaListGridModel(*m_model, this);
    grdRma->setModel(sortedHeadersBold(m_grid, this));
    // The row has to be read before the reset, because the view loses its current index when the
    // reset ends. With no current row, -1 becomes 0 and the first row is selected next.
    connect(m_grid, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_lastRow = qMax(0, currentRow()); });
    grdRma->setObjectName(QStringLiteral("grdRma"));
    grdRma->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRma->setSelectionMode(QAbstractItemView::SingleSelection);
    grdRma->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRma->verticalHeader()->hide();
    root->addWidget(grdRma, 1);

    auto *buttons = new QHBoxLayout;
    btnProperties = new QPushButton(QStringLiteral("P&roperties"), this);
    btnProperties->setObjectName(QStringLiteral("btnProperties"));
    btnProperties->setDefault(true);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnPrint = new QPushButton(QStringLiteral("&Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnProperties);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnPrint);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    // The model is asked once, while the window is built; fill() does not update this button.
    btnDelete->setEnabled(m_model->DeleteEnabled());

    connect(cbxWhere, &QComboBox::currentIndexChanged, this, [this](int index) { m_model->SetSearchColumn(index); });
    connect(edSearch, &QLineEdit::textChanged, this, [this](const QString &text) { m_model->SetSearchText(text); });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { m_model->SetType(RmaType(id)); });
    connect(grdRma->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { run([this, column] { m_model->TitleClick(column); }); });
    connect(grdRma, &QTableView::doubleClicked, this, &TfrmRMAList::btnPropertiesClick);
    connect(btnProperties, &QPushButton::clicked, this, &TfrmRMAList::btnPropertiesClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmRMAList::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmRMAList::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The model calls out through this hook to open the print dialog. The listing model lives on
    // the stack and is declared before the dialog that refers to it, so it is destroyed after the
    // dialog; exec() keeps both alive until the user closes it.
    m_model->showListing = [this](const RmaListModel::ListingPreset &preset) {
        RmaListingModel listing(m_services);
        listing.Preset(preset.column, preset.text, preset.type);
        TfrmRMAListingConfig dialog(listing, *m_services.prompter, this);
        dialog.exec();
    };
    // After the grid model has taken the new rows (it was connected first).
    connect(m_model.get(), &RmaListModel::refreshed, this, &TfrmRMAList::fill);
    fill();
}

TfrmRMAList::~TfrmRMAList() = default;

// Exceptions must not travel from a slot into the Qt event loop, so those derived from
// std::exception end here as a message.
void TfrmRMAList::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        m_services.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

// The view's row is used directly as the model's row, which holds as long as the proxy does not
// reorder rows. The result is -1 when no cell is current.
int TfrmRMAList::currentRow() const
{
    return grdRma->currentIndex().isValid() ? grdRma->currentIndex().row() : -1;
}

// The saved row is limited to the rows there are now: with 7 saved and 5 rows left, row 4 is
// selected. An empty list is skipped, as its upper bound would be -1, below the lower one.
void TfrmRMAList::fill()
{
    if (!grdRma)
        return;
    grdRma->resizeColumnsToContents();
    if (m_model->RowCount() > 0)
        grdRma->selectRow(qBound(0, m_lastRow, m_model->RowCount() - 1));
}

void TfrmRMAList::btnPropertiesClick()
{
    run([this] { m_model->Properties(currentRow()); });
}

void TfrmRMAList::btnDeleteClick()
{
    run([this] { m_model->Delete(currentRow()); });
}

// The hook is tested first because calling an empty std::function throws.
void TfrmRMAList::btnPrintClick()
{
    run([this] {
        if (m_model->showListing)
            m_model->showListing(m_model->PrintPreset());
    });
}

} // namespace kv::rma
