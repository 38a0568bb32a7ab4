/*
 * Puts one filter on screen and lets the user change it through a FilterEditModel. Typing, ticking
 * and choosing a grid row go into m_model; its stateChanged signal comes back to showState, which
 * sets the buttons, the status text and the grid's current row from the model. Criteria are edited
 * in a nested TEditFilterItemDialog and go to the model only after OK there. Execute ties the
 * model to the caller's filter for the length of the modal run.
 */
#include "editfilterdialog.h"

#include "editfilteritemdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::filters {

TEditFilterDialog::TEditFilterDialog(prompt::Prompter *prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TEditFilterDialog"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edFilterName"));
    m_name->setMaxLength(40);
    m_quick = new QCheckBox(QStringLiteral("Allow Quick Filter"), this);
    m_add = new QPushButton(QStringLiteral("&Add Criteria"), this);
    m_edit = new QPushButton(QStringLiteral("&Edit Criteria"), this);
    m_delete = new QPushButton(QStringLiteral("&Delete Criteria"), this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdCriteria"));
    m_grid->setModel(&m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Widths can be set only once the model is attached, because the header has no sections to
    // resize before that.
    m_grid->setColumnWidth(FilterEditModel::OpenColumn, 24);
    m_grid->setColumnWidth(FilterEditModel::FieldColumn, 140);
    m_grid->setColumnWidth(FilterEditModel::OperationColumn, 100);
    m_grid->setColumnWidth(FilterEditModel::ValueColumn, 160);
    m_grid->setColumnWidth(FilterEditModel::CloseColumn, 24);
    m_status = new QLabel(FilterEditModel::statusText(), this);
    m_status->setObjectName(QStringLiteral("pnlStatus"));
    m_status->setStyleSheet(QStringLiteral("color: #a00000"));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Filter Name:"), this));
    top->addWidget(m_name, 1);
    top->addWidget(m_quick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_buttons);
    layout->addLayout(bottom);

    connect(&m_model, &FilterEditModel::stateChanged, this, &TEditFilterDialog::showState);
    // textEdited reports typing only, so the setText in begin does not come back into the model;
    // toggled also fires on setChecked, where it hands the model the value just read from it.
    connect(m_name, &QLineEdit::textEdited, &m_model, &FilterEditModel::setName);
    connect(m_quick, &QCheckBox::toggled, &m_model, &FilterEditModel::setQuickFilter);
    // setModel gives the view its selection model, so this connection has to follow it. A row of
    // -1 tells the model that nothing is current.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_model.setCurrent(current.isValid() ? current.row() : -1); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_model.canEditCriteria())
            btnEditClick();
    });
    connect(m_add, &QPushButton::clicked, this, &TEditFilterDialog::btnAddClick);
    connect(m_edit, &QPushButton::clicked, this, &TEditFilterDialog::btnEditClick);
    connect(m_delete, &QPushButton::clicked, this, &TEditFilterDialog::btnDeleteClick);
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        if (m_model.okEnabled())
            accept();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    SetKind(FilterKind::Contacts);
    resize(640, 360);
}

QPushButton *TEditFilterDialog::okButton() const { return m_buttons->button(QDialogButtonBox::Ok); }

void TEditFilterDialog::SetFields(const QString &setTitle, const QString &fieldList)
{
    m_model.SetFields(setTitle, fieldList);
}

void TEditFilterDialog::SetKind(FilterKind kind)
{
    // The caption and the visibility below are read from the model, so it must know the kind
    // first.
    m_model.SetKind(kind);
    setWindowTitle(m_model.caption());
    m_quick->setVisible(m_model.quickFilterVisible());
}

void TEditFilterDialog::showState()
{
    m_edit->setEnabled(m_model.canEditCriteria());
    m_delete->setEnabled(m_model.canEditCriteria());
    m_status->setVisible(m_model.statusVisible());
    okButton()->setEnabled(m_model.okEnabled());
    const int row = m_model.current();
    // Moving the grid raises currentRowChanged, which calls setCurrent on the model again; the
    // comparison stops that round trip once both agree. With row -1 the grid is left as it is.
    if (row >= 0 && m_grid->currentIndex().row() != row)
        m_grid->setCurrentIndex(m_model.index(row, 0));
}

void TEditFilterDialog::begin(TFilterItem &filter)
{
    // The model gets the address of `filter`, so the object has to live for as long as it is
    // attached.
    m_model.setFilter(&filter);
    m_name->setText(m_model.name());
    m_quick->setChecked(m_model.quickFilter());
    showState();
}

bool TEditFilterDialog::Execute(TFilterItem &filter)
{
    begin(filter);
    const bool ok = exec() == QDialog::Accepted;
    // accept has to come before the detaching, while the model still has the filter to write to.
    if (ok)
        m_model.accept();
    // Runs after OK and Cancel alike, so the model is no longer tied to the caller's object once
    // Execute returns.
    m_model.setFilter(nullptr);
    return ok;
}

bool TEditFilterDialog::editCriterion(TCriteriaItem &criterion)
{
    TEditFilterItemDialog dialog(m_prompter, this);
    // Execute loads the criterion before the dialog appears, so the query and the fields have to
    // be in place by then.
    dialog.setPickListQuery(m_query);
    dialog.SetFields(m_model.setTitle(), m_model.fieldList());
    return dialog.Execute(criterion);
}

void TEditFilterDialog::btnAddClick()
{
    TCriteriaItem criterion;
    if (editCriterion(criterion))
        m_model.addCriteria(criterion);
}

void TEditFilterDialog::btnEditClick()
{
    if (!m_model.canEditCriteria())
        return;
    // A copy is edited, so cancelling leaves the current row unchanged.
    TCriteriaItem criterion = m_model.currentCriteria();
    if (editCriterion(criterion))
        m_model.replaceCurrent(criterion);
}

void TEditFilterDialog::btnDeleteClick() { m_model.deleteCurrent(); }

} // namespace kv::filters
