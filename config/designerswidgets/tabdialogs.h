#pragma once

// The settings dialogs of two standard inquiry tabs: the prompts of the
// status tab (settings group PROMPTS) and the caption and fields of a field
// view tab (table FieldMap) with the properties of one of its fields.

#include <designers/viewfields.h>

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace kv {
class TConfigureKelvaroSettings;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::config {

class TKelvaroData;
class TInquiryTabViewFieldDetails;

// The status tab's caption and the prompts of its memo and six strings; on OK
// they are set in the loaded PROMPTS group (the designer saves it).
class TInquiryTabStatusFields : public QDialog {
    Q_OBJECT
public:
    explicit TInquiryTabStatusFields(TConfigureKelvaroSettings &settings, QWidget *parent = nullptr);
    QString TabCaption() const;
    QLineEdit *edit(int index) const { return m_edits[index]; } // 0 caption, 1 memo, 2..7 strings
    QPushButton *okButton() const { return m_ok; }
    void accept() override;

    static QStringList keys();
    static QStringList defaults();

private:
    TConfigureKelvaroSettings &m_settings;
    QLineEdit *m_edits[8] = {};
    QPushButton *m_ok = nullptr;
};

// A field view tab: its caption, and its fields listed from FieldMap, which
// can be cleared (at once in the database) or edited one at a time in
// TInquiryTabViewFieldDetails.
class TInquiryTabViewOptions : public QDialog {
    Q_OBJECT
public:
    TInquiryTabViewOptions(TKelvaroData &data, prompt::Prompter &prompter, QWidget *parent = nullptr);
    int ViewId() const { return m_viewId; }
    void setViewId(int id);
    QString TabCaption() const;
    void setTabCaption(const QString &caption);
    void LoadValidators() { m_fieldsOfView.LoadValidators(); }
    void LoadFields();
    void EditSelectedClick();
    void ClearSelectedClick();

    QTreeView *fields() const { return m_fields; }
    ViewFieldListModel *fieldModel() const { return m_model; }
    const ViewTabFields &viewFields() const { return m_fieldsOfView; }
    // Selects a listed row as a click does (with `add` as a Ctrl+click).
    void selectRow(int row, bool add = false);
    QPushButton *editButton() const { return m_edit; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *okButton() const { return m_ok; }

    // Answers the field dialog in tests (true for OK); by default it is
    // shown modally.
    std::function<bool(TInquiryTabViewFieldDetails &)> fieldDetails;

private:
    QList<int> selectedRows() const;
    void selectionChanged();

    TKelvaroData &m_data;
    prompt::Prompter &m_prompter;
    ViewTabFields m_fieldsOfView;
    int m_viewId = 0;
    QLineEdit *m_caption = nullptr;
    ViewFieldListModel *m_model = nullptr;
    QTreeView *m_fields = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_ok = nullptr;
};

// One field of a field view tab: a contact-manager or additional inquiry
// field, its mapping (picked), prompt, editing and validation. The field is
// the one the session names (CMInquiryTabFields.SelectedFieldId); OK writes
// its FieldMap row.
class TInquiryTabViewFieldDetails : public QDialog {
    Q_OBJECT
public:
    TInquiryTabViewFieldDetails(TKelvaroData &data, prompt::Prompter &prompter, QWidget *parent = nullptr);
    // Whether the field was found; without it the dialog is not shown.
    const Result<void> &loaded() const { return m_loaded; }
    // Shows the dialog modally; an error shown and false when the field is missing.
    bool Execute();
    void LoadValidators();
    void PickClick();
    void accept() override;

    ViewFieldDetails &details() { return m_details; }
    QRadioButton *contactManagerChoice() const { return m_contact; }
    QRadioButton *inquiryChoice() const { return m_inquiry; }
    QLineEdit *mapping() const { return m_mapping; }
    QPushButton *pickButton() const { return m_pick; }
    QLineEdit *prompt() const { return m_prompt; }
    QCheckBox *allowEdit() const { return m_allowEdit; }
    QComboBox *validator() const { return m_validator; }
    QPushButton *okButton() const { return m_ok; }

private:
    void kindClicked();
    void showDetails();

    TKelvaroData &m_data;
    prompt::Prompter &m_prompter;
    ViewFieldDetails m_details;
    Result<void> m_loaded;
    QRadioButton *m_contact = nullptr;
    QRadioButton *m_inquiry = nullptr;
    QLineEdit *m_mapping = nullptr;
    QPushButton *m_pick = nullptr;
    QLineEdit *m_prompt = nullptr;
    QCheckBox *m_allowEdit = nullptr;
    QComboBox *m_validator = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace kv::config
