/*
 * Shows the rows of a FieldPickerModel in a modal list and keeps the model told which row is
 * current. The dialog stores no choice of its own: rows and selection live in the model, which is
 * held by reference and must outlive the dialog. Choosing another source refills the model first
 * and the list after it. The installed function reports only whether the dialog was accepted.
 */
#include "fieldpickerdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::config {

// Expects a model that already holds its rows, because the constructor lists them without calling
// fill. The mode decides the caption and whether the source box is visible.
TfrmFieldPicker::TfrmFieldPicker(FieldPickerModel &model, TFieldSource mode, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("TfrmFieldPicker"));
    setWindowTitle(FieldPickerModel::captionFor(mode));
    resize(480, 360);
    auto *layout = new QVBoxLayout(this);
    m_sources = new QGroupBox(QStringLiteral("Source Location"), this);
    auto *sourceLayout = new QHBoxLayout(m_sources);
    m_sourceButtons = new QButtonGroup(this);
    const QStringList sources = {QStringLiteral("Contact Manager Fields"), QStringLiteral("User Defined Inquiry Fields"),
                                 QStringLiteral("Inquiry Fields"), QStringLiteral("Inquiry Status Fields")};
    for (int i = 0; i < sources.size(); ++i) {
        auto *b = new QRadioButton(sources.at(i), m_sources);
        // The index doubles as the button id, which is later cast to TFieldSource, so the order of
        // the texts must match that enum. Source 0, the contact manager's fields, can be chosen
        // only when the model has a link.
        b->setEnabled(i != 0 || model.hasLink());
        m_sourceButtons->addButton(b, i);
        sourceLayout->addWidget(b);
    }
    m_sources->setVisible(mode == TFieldSource::fsUserPickSource);
    layout->addWidget(m_sources);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lvFields"));
    m_list->setHeaderLabels({QStringLiteral("Field Prompt"), QStringLiteral("Field Name"), QStringLiteral("Table Name")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Rows are added in the model's order and the list is not sorted, so the item's position is
    // the model's row number. No current item is passed on as -1.
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { m_model.select(item ? m_list->indexOfTopLevelItem(item) : -1); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->isSelected())
            accept();
    });
    connect(m_sourceButtons, &QButtonGroup::idClicked, this, [this](int id) {
        // After a failed fill the list is still rebuilt, so that it matches what the model then
        // holds.
        if (auto filled = m_model.fill(static_cast<TFieldSource>(id)); !filled)
            QMessageBox::critical(this, QStringLiteral("KvConfig"), filled.error());
        fillRows();
    });
    fillRows();
}

void TfrmFieldPicker::fillRows()
{
    m_list->clear();
    for (const PickerRow &row : m_model.rows())
        m_list->addTopLevelItem(new QTreeWidgetItem({row.prompt, row.fieldName, row.tableName}));
    m_list->header()->resizeSections(QHeaderView::ResizeToContents);
    // A row number from the former list could now mean another field, so each refill ends with no
    // row selected in the model.
    m_model.select(-1);
}

void installFieldPickerDialog()
{
    setFieldPickerDialog([](FieldPickerModel &model, TFieldSource mode) {
        TfrmFieldPicker dialog(model, mode, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    });
}

} // namespace kv::config
