#pragma once

// TfrmContactEdit: the modal contact dialog, a thin window over ContactEdit.
// The standard boxes on top, the notes, then the field pages: the custom
// pages of the layout, "Links" and "Inquiries".

#include <contacts/contactedit.h>
#include <contacts/contactinquiries.h>

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kv::client {

class TContactTabInquiries;

// The Links page of the dialog: made by the links part of the client.
struct ContactLinksPage {
    std::function<QWidget *(QWidget *parent)> create;
    std::function<void(QWidget *page, const QString &contactId)> setContactId;
};

class TfrmContactEdit : public QDialog {
    Q_OBJECT
public:
    // `model` must outlive the dialog and be prepared (PrepareContact) first.
    TfrmContactEdit(ContactEdit &model, ContactInquiriesServices inquiries, ContactLinksPage links,
                    std::function<void(const QString &to, qint64 contactId)> sendMail, QWidget *parent = nullptr);
    ~TfrmContactEdit() override;

    ContactEdit &model() { return m_model; }
    QLineEdit *edit(ContactField field) const { return m_edits[size_t(field)]; }
    QPlainTextEdit *notes() const { return memNotes; }
    QTabWidget *pages() const { return pgFields; }
    // A custom control by its field name (nullptr when the layout has none).
    QWidget *customControl(const QString &fieldName) const;
    QPushButton *okButton() const { return btnOK; }
    QPushButton *cancelButton() const { return btnCancel; }
    QPushButton *deleteButton() const { return btnDelete; }
    QPushButton *sendMailButton() const { return btnSendEMail; }
    TContactTabInquiries *inquiriesTab() const { return m_inquiries; }
    QWidget *linksTab() const { return m_links; }

    // IFieldStringValue
    QString GetFieldStringValue(const QString &name);

public Q_SLOTS:
    void accept() override;
    void reject() override;
    void btnDeleteClick();
    void btnSendEMailClick();
    void pgFieldsChange(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildStandard();
    void buildCustomPages();
    void fillFromModel();
    // The controls' values into the model before OK or Cancel decide.
    void syncToModel();
    void focusRequested();
    bool report(const Result<bool> &result, bool fallback);

    ContactEdit &m_model;
    std::function<void(const QString &, qint64)> m_sendMail;
    ContactLinksPage m_linksPage;
    std::array<QLineEdit *, kContactFieldCount> m_edits{};
    QPlainTextEdit *memNotes = nullptr;
    QTabWidget *pgFields = nullptr;
    QList<QWidget *> m_customPages;
    QHash<QString, QWidget *> m_custom; // by lower-case field name
    QWidget *m_links = nullptr;
    TContactTabInquiries *m_inquiries = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnSendEMail = nullptr;
    bool m_filling = false;
};

} // namespace kv::client
