#pragma once

// TfrmFieldPicker: the modal list one data field is chosen from (columns
// "Field Prompt", "Field Name", "Table Name"), with the source chooser when
// the caller lets the user pick the source.

#include <pickfield/fieldpickermodel.h>
#include <pickfield/fieldpickerlist.h>

#include <QDialog>

class QButtonGroup;
class QDialogButtonBox;
class QGroupBox;
class QTreeView;

namespace kv::cmlinks {

class TfrmFieldPicker : public QDialog {
    Q_OBJECT
public:
    TfrmFieldPicker(FieldPickerModel &model, TFieldSource mode, QWidget *parent = nullptr);
    QTreeView *list() const { return m_list; }
    FieldPickerListModel *rows() const { return m_rows; }
    // Makes a listed row the current one (as a click does); false when there is no such row.
    bool selectRow(int row);

private:
    void fillRows();
    FieldPickerModel &m_model;
    FieldPickerListModel *m_rows = nullptr;
    QTreeView *m_list = nullptr;
    QGroupBox *m_sources = nullptr;
    QButtonGroup *m_sourceButtons = nullptr;
};

// Installs the dialog as the pages' field picker.
void installFieldPickerDialog();

} // namespace kv::cmlinks
