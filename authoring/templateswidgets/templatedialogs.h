#pragma once
// The manager's dialogs: template and signature properties, the defaults of
// new documents, and the picture address of the editor; and the
// ManagerDialogs that shows them.
#include <templates/templatemanager.h>

#include <QDialog>

class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;

namespace kv::authoring {

// TfrmTempProperties, and TfrmSigProperties in signature mode.
class TfrmTempProperties : public QDialog {
    Q_OBJECT
public:
    TfrmTempProperties(DocumentKind kind, prompt::Prompter &prompter, QWidget *parent = nullptr);
    void setData(const PropertiesDialogData &data);
    PropertiesDialogData data() const;
    prompt::Answer answer() const { return m_answer; }
    QLineEdit *groupEdit() const { return m_group; }
    QLineEdit *nameEdit() const { return m_name; }

public Q_SLOTS:
    void btnOKClick();
    void btnCancelClick();

private:
    DocumentKind m_kind;
    prompt::Prompter &m_prompter;
    PropertiesDialogData m_data;
    QLabel *m_createdBy, *m_createdOn, *m_modifiedBy, *m_modifiedOn;
    QLineEdit *m_group, *m_name;
    prompt::Answer m_answer = prompt::Answer::Cancel;
};

// TfrmDefaults: font, size and colour of new documents.
class TfrmDefaults : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDefaults(QWidget *parent = nullptr);
    void setStyle(const TemplateStyle &style);
    TemplateStyle style() const;

private:
    QFontComboBox *m_font;
    QComboBox *m_size;
    QComboBox *m_color;
};

// TfrmInsertImage: the web address of a picture.
class TfrmInsertImage : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInsertImage(QWidget *parent = nullptr);
    // The address typed, completed with "http://".
    QString address() const;
    QLineEdit *addressEdit() const { return m_address; }

private:
    QLineEdit *m_address;
};

class WidgetManagerDialogs : public ManagerDialogs {
public:
    WidgetManagerDialogs(prompt::Prompter &prompter, QWidget *parent) : m_prompter(prompter), m_parent(parent) {}
    prompt::Answer properties(DocumentKind kind, bool isNew, PropertiesDialogData &data) override;
    prompt::Answer defaults(TemplateStyle &style) override;

private:
    prompt::Prompter &m_prompter;
    QWidget *m_parent;
};

} // namespace kv::authoring
