#pragma once

// The question bank's dialogs as widgets: the category/product picker frame
// (TFrame1), the pick-list editor (TfrmPickListEditor) and the question
// editor (TfrmIntakeQuestionEdit), each thin over the intake models.

#include <intake/intakebank.h>

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace kv::intake {

class TFrame1 : public QWidget {
    Q_OBJECT
public:
    TFrame1(CategoryProductPicker &picker, QWidget *parent = nullptr);
    // Shows the picker's tree and its selection.
    void LoadCategoriesAndProducts();
    void showSelection();
    QTreeView *tree() const { return m_tree; }

private:
    CategoryProductPicker &m_picker;
    QTreeView *m_tree;
    CategoryProductTreeModel *m_rows = nullptr;
};

class TfrmPickListEditor : public QDialog {
    Q_OBJECT
public:
    TfrmPickListEditor(const QString &caption, const QString &text, QWidget *parent = nullptr);
    QString text() const;
    bool modified() const;
    QPlainTextEdit *editor() const { return m_edit; }

public Q_SLOTS:
    void btnSortClick();

private:
    QPlainTextEdit *m_edit;
};

class TfrmIntakeQuestionEdit : public QDialog {
    Q_OBJECT
public:
    TfrmIntakeQuestionEdit(IntakeQuestionEditModel &model, QWidget *parent = nullptr);

    QLineEdit *codeEdit() const { return edtCode; }
    QPlainTextEdit *textEdit() const { return memText; }
    QComboBox *typeBox() const { return cbxType; }
    QLineEdit *cmFieldEdit() const { return edtCmField; }
    QPushButton *cmFieldButton() const { return btnCmField; }

public Q_SLOTS:
    void accept() override;
    void btnEditPickListClick();
    // The field box's button: the contact-manager field picker.
    void btnCmFieldClick();

private:
    void showEnabling();

    IntakeQuestionEditModel &m_model;
    QLineEdit *edtCode, *edtCmField, *edtDefault;
    QPlainTextEdit *memText;
    QComboBox *cbxType;
    QPushButton *btnPickList, *btnCmField;
    QCheckBox *chkCm, *chkDefault;
    QWidget *m_defaults;
    TFrame1 *m_picker;
};

} // namespace kv::intake
