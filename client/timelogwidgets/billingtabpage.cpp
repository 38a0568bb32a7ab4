/*
 * Puts widgets around two billing models: a modal dialog for one material entry and a tab page
 * that lists billing rows. Both mainly relay: a widget signal calls the model, then the handler
 * reads cost, rate text, balance or button states back and shows them. The dialog loads its
 * widgets before it connects their signals, so showing the initial values does not call the
 * model's setters. The tab page sends its button commands through run(), which reports exceptions
 * and then calls fill(), so the screen follows the model after success and failure alike.
 */
#include "billingtabpage.h"

#include <dialogswidgets/dialogparts.h>
#include <maindata/globaldata.h>

#include <picklist/widgets/orvlistedit.h>

#include <prompter/prompter.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::timelog {

// --- TBillingUnitsDlg

TBillingUnitsDlg::TBillingUnitsDlg(MaterialEntryModel &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_store(model.services().mainData->Connection()), m_category(new QComboBox(this)),
      m_product(new QComboBox(this)), m_rate(new QComboBox(this)),
      m_action(new picklist::TorvListEdit(m_store, *model.services().prompter, this)), m_units(new QLineEdit(this)),
      m_rateText(new QLineEdit(this)), m_notes(new QPlainTextEdit(this)), m_billable(new QCheckBox(this)), m_cost(new QLabel(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("BillingUnitsDlg"));
    setWindowTitle(QStringLiteral("Inquiry Material Billing Record"));
    setMinimumWidth(420);
    m_category->setObjectName(QStringLiteral("edCategory"));
    m_product->setObjectName(QStringLiteral("edProduct"));
    m_rate->setObjectName(QStringLiteral("edBillingRate"));
    m_action->setObjectName(QStringLiteral("edAction"));
    m_units->setObjectName(QStringLiteral("edQuantity"));
    m_rateText->setObjectName(QStringLiteral("edRate"));
    m_notes->setObjectName(QStringLiteral("edNotes"));
    m_billable->setObjectName(QStringLiteral("edBillable"));
    m_cost->setObjectName(QStringLiteral("lblTotalCost"));
    inquiry::setUpTimeLogActionEdit(*m_action, *model.services().mainData);

    for (const BillingChoice &c : m_model.categories())
        m_category->addItem(c.text);
    // Also called by the category handler below, when the product signal is already connected.
    // Without the blocker, clear() and the first addItem() would emit index changes (-1, then 0),
    // and SelectProduct() would change the model's product before it is read for
    // setCurrentIndex().
    auto fillProducts = [this] {
        const QSignalBlocker block(m_product);
        m_product->clear();
        for (const BillingChoice &c : m_model.products())
            m_product->addItem(c.text);
        m_product->setCurrentIndex(m_model.product());
    };
    fillProducts();
    for (const BillingChoice &c : m_model.rates())
        m_rate->addItem(c.text);
    // The first addItem() into an empty combo makes entry 0 current by itself, so the model's own
    // index has to be set afterwards; -1 would leave the box blank.
    m_rate->setCurrentIndex(m_model.rate());
    m_category->setCurrentIndex(m_model.category());
    m_rate->setVisible(m_model.rateBoxShown());
    m_rate->setEnabled(m_model.rateBoxEnabled());
    m_rateText->setEnabled(m_model.rateEditEnabled());
    m_billable->setEnabled(m_model.billableEnabled());
    m_action->setText(m_model.action());
    m_units->setText(m_model.units());
    m_rateText->setText(m_model.rateText());
    m_notes->setPlainText(m_model.notes());
    m_billable->setChecked(m_model.billable());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Category:"), m_category);
    form->addRow(QStringLiteral("Product:"), m_product);
    // When the rate combo is hidden its row stays in the form, and the label carries the model's
    // text instead of the fixed caption. Wrapping lets a longer text fit the label column.
    auto *billingLabel = new QLabel(m_model.rateBoxShown() ? QStringLiteral("Billing:") : m_model.billingLabel(), this);
    billingLabel->setWordWrap(true);
    form->addRow(billingLabel, m_rate);
    form->addRow(QStringLiteral("Action:"), m_action);
    form->addRow(QStringLiteral("Units:"), m_units);
    form->addRow(QStringLiteral("Rate:"), m_rateText);
    form->addRow(QStringLiteral("Notes:"), m_notes);
    form->addRow(QStringLiteral("Billable:"), m_billable);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cost, 1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // The model must learn the category first, because fillProducts() then reads both the product
    // list and the selected product from it.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this, fillProducts](int i) {
        m_model.SelectCategory(i);
        fillProducts();
    });
    connect(m_product, &QComboBox::currentIndexChanged, this, [this](int i) { m_model.SelectProduct(i); });
    // The rate text is read back after SelectRate() so that the edit shows what the model now
    // holds. setText() does not emit textEdited, so the handler below stays quiet and the text is
    // not passed to SetRateText() as if the user had typed it.
    connect(m_rate, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_model.SelectRate(i);
        m_rateText->setText(m_model.rateText());
        showCost();
    });
    connect(m_units, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_model.SetUnits(t);
        showCost();
    });
    connect(m_rateText, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_model.SetRateText(t);
        showCost();
    });
    connect(m_billable, &QCheckBox::toggled, this, [this](bool on) {
        m_model.SetBillable(on);
        showCost();
    });
    connect(m_ok, &QPushButton::clicked, this, &TBillingUnitsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    showCost();
}

TBillingUnitsDlg::~TBillingUnitsDlg() = default;

// The label has no link to the model, so each handler that can alter the cost calls this after its
// setter; called before it, the previous figure would stay on screen.
void TBillingUnitsDlg::showCost() { m_cost->setText(m_model.CostText()); }

// Action and notes have no change handler and reach the model only here, the action with outer
// blanks removed. If the model's Accept() returns false, the base accept() is skipped: the dialog
// stays open with its input and the focus moves to the action.
void TBillingUnitsDlg::accept()
{
    m_model.SetAction(m_action->text().trimmed());
    m_model.SetNotes(m_notes->toPlainText());
    if (m_model.Accept())
        QDialog::accept();
    else
        m_action->setFocus();
}

// --- TInqTab_Billing

TInqTab_Billing::TInqTab_Billing(TimeLogServices services, QWidget *parent)
    : QWidget(parent), BillingTabModel(services), m_prompter(services.dialog.prompter)
{
    setObjectName(QStringLiteral("InqTab_Billing"));
    auto *root = new QVBoxLayout(this);
    vstBilling = new QTableView(this);
    vstBilling->setObjectName(QStringLiteral("vstBilling"));
    // The grid reads the inherited model's rows directly, so nothing here copies rows into the
    // widget.
    vstBilling->setModel(Rows());
    vstBilling->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstBilling->setSelectionMode(QAbstractItemView::SingleSelection);
    vstBilling->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstBilling->verticalHeader()->hide();
    vstBilling->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(vstBilling, 1);
    auto *buttons = new QHBoxLayout;
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnEdit = new QPushButton(QStringLiteral("Edit"), this);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnAddTime = new QPushButton(QStringLiteral("Add Time"), this);
    btnAddTime->setObjectName(QStringLiteral("btnAddTime"));
    btnAddUnit = new QPushButton(QStringLiteral("Add Material"), this);
    btnAddUnit->setObjectName(QStringLiteral("btnAddUnit"));
    lblBalance = new QLabel(this);
    lblBalance->setObjectName(QStringLiteral("lblBalance"));
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnAddTime);
    buttons->addWidget(btnAddUnit);
    buttons->addStretch(1);
    buttons->addWidget(lblBalance);
    root->addLayout(buttons);
    connect(btnAddTime, &QPushButton::clicked, this, [this] { run([this] { AddTime(); }); });
    connect(btnAddUnit, &QPushButton::clicked, this, [this] { run([this] { AddMaterial(); }); });
    // The row is captured at the click, before run() starts, so the command keeps that row even if
    // the focus moves while it runs.
    connect(btnEdit, &QPushButton::clicked, this, [this] { run([this, row = currentRow()] { Edit(row); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { run([this, row = currentRow()] { Delete(row); }); });
    // A double-click does not pass through the Edit button and its disabled state, so
    // EditEnabled() is tested here as well.
    connect(vstBilling, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (EditEnabled(index.row()))
            run([this, row = index.row()] { Edit(row); });
    });
    // Has to come after setModel(), which gives the view the selection model that this connects
    // to.
    connect(vstBilling->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { enableButtons(); });
    connect(vstBilling->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        TitleClick(column);
        fill();
    });
    fill();
}

// Turns a std::exception from a command into an error message instead of letting it escape into
// Qt's event loop. fill() follows in both cases, because a command may have changed something
// before it failed.
void TInqTab_Billing::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        m_prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
    fill();
}

// Updates what depends on the rows: column widths, balance and button states. The grid pointer is
// null until the constructor body creates it, and a call before that returns without touching the
// other widgets.
void TInqTab_Billing::fill()
{
    if (!vstBilling)
        return;
    vstBilling->resizeColumnsToContents();
    lblBalance->setText(BalanceText());
    enableButtons();
}

// Edit and Delete depend on the focused row, and -1 for no row is passed on for the model to
// judge. Both Add buttons share one test that takes no row.
void TInqTab_Billing::enableButtons()
{
    const int row = currentRow();
    btnEdit->setEnabled(EditEnabled(row));
    btnDelete->setEnabled(DeleteEnabled(row));
    btnAddTime->setEnabled(AddEnabled());
    btnAddUnit->setEnabled(AddEnabled());
}

int TInqTab_Billing::currentRow() const
{
    const QModelIndex current = vstBilling->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The base class takes the list first, so that fill() measures the columns and reads the balance
// for the new rows.
void TInqTab_Billing::SetTimeLogs(const inquiry::RecordList &list)
{
    BillingTabModel::SetTimeLogs(list);
    fill();
}

void TInqTab_Billing::Refresh()
{
    BillingTabModel::Refresh();
    fill();
}

} // namespace kv::timelog
