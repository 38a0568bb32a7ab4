#pragma once

// The fill-in window (TfrmIntakeFormEditor) without widgets: its three
// openings (a new filled-in form of an inquiry, a stored one, a preview of a
// form for the designer), the page it shows, and what a submission, Ok and
// Cancel do.

#include "intakeservices.h"

#include <QString>
#include <QStringList>

namespace kv::intake {

class IntakeFormEditorModel {
public:
    explicit IntakeFormEditorModel(IntakeServices services);

    void OpenNewForm(int inquiryId, int intakeFormId, const QString &contactId);
    // Raises kv::Exception when the filled-in form does not exist.
    void OpenFilledForm(int inquiryId, int intakeFormId, int inquiryIntakeFormId, const QString &contactId);
    void OpenPreview(int intakeFormId);

    bool preview() const { return m_preview; }
    int intakeFormId() const { return m_intakeFormId; }
    int inquiryIntakeFormId() const { return m_inquiryIntakeFormId; }
    int inquiryId() const { return m_inquiryId; }
    QString contactId() const { return m_contactId; }
    QString contactIdField() const { return m_contactIdField; }
    // The name panel: "Intake Form: "<name>"".
    QString namePanel() const { return m_namePanel; }
    QString formName() const { return m_formName; }
    QString creationDate() const { return m_created; }
    QString modifiedDate() const { return m_modified; }
    // The window's buttons: Ok hidden in preview, where Cancel reads "&Ok";
    // the date panels hidden in preview.
    bool okVisible() const { return !m_preview; }
    QString cancelCaption() const { return m_preview ? QStringLiteral("&Ok") : QStringLiteral("&Cancel"); }
    bool datesVisible() const { return !m_preview; }

    // The whole page (the body colour from the INTAKEFORMS settings group).
    QString pageHtml() const;
    // The form's action and the page's base address that resolves it.
    static QString action() { return QStringLiteral("InternalIntakeForm"); }

    enum class SubmitResult { Stored, Preview };
    // A submission of the page: in preview nothing is stored; otherwise the
    // contact id is decoded, the hidden keys are the window's own (a page
    // that posts other keys cannot store into another form or inquiry), and
    // the answers are stored. Errors pass to the caller, the window stays.
    SubmitResult Submit(QStringList values);
    // The question when the window is closed with Cancel outside preview.
    static QString cancelQuestion() { return QStringLiteral("Save changes to this intake form?"); }
    bool asksOnCancel() const { return !m_preview; }

private:
    void open(int intakeFormId);

    IntakeServices m_services;
    int m_intakeFormId = 0, m_inquiryIntakeFormId = 0, m_inquiryId = 0;
    QString m_contactId, m_contactIdField;
    bool m_preview = false;
    QString m_namePanel, m_formName, m_created, m_modified;
};

} // namespace kv::intake
