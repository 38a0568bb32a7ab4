#pragma once

// "Add/Edit Item": the value and description of one pick-list item, each
// limited to 80 characters (the value's limit may be replaced).

#include <QDialog>

class QLineEdit;

namespace kv::picklist {

class TItemEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TItemEditDlg(QWidget *parent = nullptr);

    QLineEdit *valueEdit() const { return m_value; }
    QLineEdit *descriptionEdit() const { return m_description; }
    QString value() const;
    QString description() const;
    void setValues(const QString &value, const QString &description);
    // Replaces the value's limit when above 0.
    void setValueMaxLength(int length);

private:
    QLineEdit *m_value;
    QLineEdit *m_description;
};

} // namespace kv::picklist
