#pragma once

// TfrmIntakeFormEditor: the fill-in window, a thin shell over
// IntakeFormEditorModel. It shows the name panel, the two dates and the page
// in the HTML engine; Ok submits the page (as Enter in a one-line answer
// does), a submission is stored through the model and closes the window
// with OK; Cancel outside preview asks whether to save.

#include <intake/intakefill.h>

#include <QDialog>

class QLabel;
class QPushButton;

namespace kv::intake {

class IntakePageView;

class TfrmIntakeFormEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIntakeFormEditor(IntakeServices services, QWidget *parent = nullptr);
    ~TfrmIntakeFormEditor() override;

    void OpenNewForm(int inquiryId, int intakeFormId, const QString &contactId);
    void OpenFilledForm(int inquiryId, int intakeFormId, int inquiryIntakeFormId, const QString &contactId);
    void OpenPreview(int intakeFormId);

    IntakeFormEditorModel &model() { return m_model; }
    IntakePageView &page() { return *m_page; }
    QPushButton *okButton() const { return btnOk; }
    QPushButton *cancelButton() const { return btnCancel; }
    QLabel *namePanel() const { return lblName; }

public Q_SLOTS:
    void btnOkClick();
    void btnCancelClick();
    void reject() override;

private:
    void render();
    void formSubmit(const QStringList &values);
    void copySource();

    IntakeServices m_services;
    IntakeFormEditorModel m_model;
    IntakePageView *m_page;
    QLabel *lblName, *lblCreated, *lblModified;
    QPushButton *btnOk, *btnCancel;
    bool m_closing = false;
};

} // namespace kv::intake
