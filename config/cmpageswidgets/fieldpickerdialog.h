#pragma once

// TfrmFieldPicker: the modal list one data field is chosen from (columns
// "Field Prompt", "Field Name", "Table Name"), with the source chooser when
// the caller lets the user pick the source.

#include <cmpages/fieldpicker.h>

#include <QDialog>

class QButtonGroup;
class QDialogButtonBox;
class QGroupBox;
class QTreeWidget;

namespace kv::config {

class TfrmFieldPicker : public QDialog {
    Q_OBJECT
public:
    TfrmFieldPicker(FieldPickerModel &model, TFieldSource mode, QWidget *parent = nullptr);
    QTreeWidget *list() const { return m_list; }

private:
    void fillRows();
    FieldPickerModel &m_model;
    QTreeWidget *m_list = nullptr;
    QGroupBox *m_sources = nullptr;
    QButtonGroup *m_sourceButtons = nullptr;
};

// Installs the dialog as the pages' field picker.
void installFieldPickerDialog();

} // namespace kv::config
