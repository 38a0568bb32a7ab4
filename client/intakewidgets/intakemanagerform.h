/*
 * Declares the dialog that lists intake forms with its commands, and the one that edits a form's
 * name, description, status and category or product. The manager owns its model and keeps its own
 * copy of the services, while the properties dialog only borrows a model from its caller.
 */
#pragma once

// The form manager (TfrmIntakeFormManager, "Select Intake Form") and the
// form properties dialog (TfrmIntakeFormEdit), thin over
// IntakeFormManagerModel and IntakeFormEditModel.

#include <intake/intakemanager.h>

#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace kv::intake {

class TFrame1;

class TfrmIntakeFormEdit : public QDialog {
    Q_OBJECT
public:
    TfrmIntakeFormEdit(IntakeFormEditModel &model, QWidget *parent = nullptr);
    QLineEdit *nameEdit() const { return edtName; }

public Q_SLOTS:
    void accept() override;

private:
    // Held by reference, so the caller's model has to outlive the dialog.
    IntakeFormEditModel &m_model;
    QLineEdit *edtName;
    QPlainTextEdit *memDescription;
    QComboBox *cbxStatus;
    TFrame1 *m_picker;
};

class TfrmIntakeFormManager : public QDialog {
    Q_OBJECT
public:
    // `designer` opens the designer window on a form, modally.
    TfrmIntakeFormManager(IntakeServices services, IntakeFormManagerModel::Designer designer, QWidget *parent = nullptr);

    IntakeFormManagerModel &model() { return *m_model; }
    QTableView *list() const { return m_list; }
    QAction *command(const QString &name) const;
    int currentRow() const;

public Q_SLOTS:
    void actNewFormExecute();
    void actEditPropertiesExecute();
    void actCopyFormExecute();
    void actDeleteFormExecute();
    void actDesignFormExecute();

private:
    void run(const std::function<void()> &command);
    void showCommands();
    void select(int formId);

    IntakeServices m_services;
    // Declared after m_services, so it is built later and destroyed first.
    std::unique_ptr<IntakeFormManagerModel> m_model;
    QTableView *m_list;
};

} // namespace kv::intake
