/*
 * Keeps a live editor over the cells of the filter grid, so the user never has to start or finish
 * an edit. A model reset or a row insertion makes FilterGrid open editors for the rows concerned.
 * An editor's change signal emits commitData, which the view answers by calling setModelData. The
 * resulting model change comes back through setEditorData with signals blocked, and the round trip
 * ends there.
 */
#include "filtergrid.h"

#include <statusconfig/statusconfigroles.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

namespace kv::status {

using namespace filterroles;

QWidget *FilterCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // createEditor is const but commitData is a non-const signal, so the lambdas need a mutable
    // pointer to emit it.
    auto *self = const_cast<FilterCellDelegate *>(this);
    switch (editorKind(index.column())) {
    case EditorKind::Check: {
        auto *box = new QCheckBox(parent);
        connect(box, &QCheckBox::toggled, self, [self, box] { Q_EMIT self->commitData(box); });
        return box;
    }
    case EditorKind::Choice: {
        auto *list = new QComboBox(parent);
        list->addItems(index.data(ChoicesRole).toStringList());
        // Connected after addItems: filling an empty box moves its index from -1 to 0, which would
        // otherwise be committed as a choice.
        connect(list, &QComboBox::currentIndexChanged, self, [self, list] { Q_EMIT self->commitData(list); });
        return list;
    }
    case EditorKind::Text: {
        auto *edit = new QLineEdit(parent);
        edit->setMaxLength(index.data(MaxLengthRole).toInt());
        connect(edit, &QLineEdit::textChanged, self, [self, edit] { Q_EMIT self->commitData(edit); });
        return edit;
    }
    }
    return nullptr;
}

void FilterCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The editor's own change signal would write the same value back: quiet.
    const QSignalBlocker quiet(editor);
    // The text is set only when it differs, because setText moves the cursor to the end, which
    // would disturb typing in the middle of a value.
    if (auto *box = qobject_cast<QCheckBox *>(editor))
        box->setChecked(index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked);
    else if (auto *list = qobject_cast<QComboBox *>(editor))
        list->setCurrentIndex(index.data(Qt::EditRole).toInt());
    else if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && edit->text() != index.data(Qt::EditRole).toString())
        edit->setText(index.data(Qt::EditRole).toString());
}

void FilterCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QCheckBox *>(editor))
        model->setData(index, box->isChecked() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    else if (auto *list = qobject_cast<QComboBox *>(editor))
        model->setData(index, list->currentIndex(), Qt::EditRole);
    else if (auto *edit = qobject_cast<QLineEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

void FilterCellDelegate::paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const {}

FilterGrid::FilterGrid(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new FilterCellDelegate(this));
    verticalHeader()->setVisible(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void FilterGrid::setModel(QAbstractItemModel *m)
{
    // The base call comes first because openEditors works on model(). Rows already present send no
    // signal, so they are opened by hand below; an empty model gives last = -1 and the loop does
    // nothing.
    QTableView::setModel(m);
    connect(m, &QAbstractItemModel::modelReset, this, [this] { openEditors(0, model()->rowCount() - 1); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) { openEditors(first, last); });
    openEditors(0, m->rowCount() - 1);
}

int FilterGrid::rowCount() const { return model() ? model()->rowCount() : 0; }

// Needs a model; a cell without an open editor gives null.
QWidget *FilterGrid::cellWidget(int row, int column) const { return indexWidget(model()->index(row, column)); }

void FilterGrid::openEditors(int first, int last)
{
    for (int r = first; r <= last; ++r)
        for (int c = 0; c < model()->columnCount(); ++c)
            openPersistentEditor(model()->index(r, c));
}

} // namespace kv::status
