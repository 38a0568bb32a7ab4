/*
 * Shows a FieldPickerModel as a list and writes the user's choice back into it. The dialog holds a
 * reference to the caller's model, which must outlive it and still has the selection once the
 * dialog is gone. With a fixed source the caller fills the model beforehand; otherwise a click on
 * a source button fills it here.
 */
#include "fieldpickerdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::cmlinks {

TfrmFieldPicker::TfrmFieldPicker(FieldPickerModel &model, TFieldSource mode, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("TfrmFieldPicker"));
    setWindowTitle(FieldPickerModel::captionFor(mode));
    resize(480, 360);
    auto *layout = new QVBoxLayout(this);
    m_sources = new QGroupBox(QStringLiteral("Source Location"), this);
    auto *sourceLayout = new QHBoxLayout(m_sources);
    m_sourceButtons = new QButtonGroup(this);
    // The order must follow TFieldSource, because a button's index is cast to that type when it is
    // clicked.
    const QStringList sources = {QStringLiteral("Contact Manager Fields"), QStringLiteral("User Defined Inquiry Fields"),
                                 QStringLiteral("Inquiry Fields"), QStringLiteral("Inquiry Status Fields")};
    for (int i = 0; i < sources.size(); ++i) {
        auto *b = new QRadioButton(sources.at(i), m_sources);
        // Only the first source, the contact manager, depends on a link.
        b->setEnabled(i != 0 || model.hasLink());
        m_sourceButtons->addButton(b, i);
        sourceLayout->addWidget(b);
    }
    m_sources->setVisible(mode == TFieldSource::fsUserPickSource);
    layout->addWidget(m_sources);
    m_rows = new FieldPickerListModel(this);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("lvFields"));
    m_list->setModel(m_rows);
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would watch the wrong one.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_model.select(current.isValid() ? current.row() : -1); });
    // A double click closes the dialog only on a row that is really selected, so OK never follows
    // from a click that left the choice elsewhere.
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && m_list->selectionModel()->isRowSelected(index.row(), QModelIndex()))
            accept();
    });
    connect(m_sourceButtons, &QButtonGroup::idClicked, this, [this](int id) {
        // After a failure the list is still refreshed, since fill has already dropped the old rows
        // and the view would otherwise show them.
        if (auto filled = m_model.fill(static_cast<TFieldSource>(id)); !filled)
            QMessageBox::critical(this, QApplication::applicationDisplayName(), filled.error());
        fillRows();
    });
    fillRows();
}

void TfrmFieldPicker::fillRows()
{
    m_rows->reload(m_model);
    m_list->header()->resizeSections(QHeaderView::ResizeToContents);
    // Comes last, so a row number that belonged to the old list cannot stay chosen in the model.
    m_model.select(-1);
}

bool TfrmFieldPicker::selectRow(int row)
{
    if (row < 0 || row >= m_rows->rowCount())
        return false;
    // The change of current row raises currentRowChanged, and that handler passes the row on to
    // the model.
    m_list->setCurrentIndex(m_rows->index(row, 0));
    return true;
}

void installFieldPickerDialog()
{
    // The model keeps its selection on Cancel too, so callers must look at the result before using
    // it.
    setFieldPickerDialog([](FieldPickerModel &model, TFieldSource mode) {
        TfrmFieldPicker dialog(model, mode, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    });
}

} // namespace kv::cmlinks
