#pragma once

// The settings dialogs of two standard inquiry tabs: the prompts of the
// status tab (settings group PROMPTS) and the caption and fields of a field
// view tab (table FieldMap).

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kv {
class TConfigureKelvaroSettings;
}
namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
}

namespace kv::config {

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
// can be cleared (at once in the database).
class TInquiryTabViewOptions : public QDialog {
    Q_OBJECT
public:
    TInquiryTabViewOptions(db::Connection &connection, prompt::Prompter &prompter, QWidget *parent = nullptr);
    int ViewId() const { return m_viewId; }
    void setViewId(int id);
    QString TabCaption() const;
    void setTabCaption(const QString &caption);
    void LoadFields();
    void ClearSelectedClick();

    QTreeWidget *fields() const { return m_fields; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *okButton() const { return m_ok; }

    // code -> description of the validation codes.
    static QString validatorText(const QString &code);

private:
    db::Connection &m_connection;
    prompt::Prompter &m_prompter;
    int m_viewId = 0;
    QLineEdit *m_caption = nullptr;
    QTreeWidget *m_fields = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace kv::config
