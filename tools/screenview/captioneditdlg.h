#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace kv::screenview {

// "Edit Screen Caption": the comment of the capture shown, with OK and Cancel.
class TCaptionEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCaptionEditDlg(const QString &text, QWidget *parent = nullptr);
    QString text() const;
    QPlainTextEdit *editor() const { return m_edit; }

private:
    QPlainTextEdit *m_edit = nullptr;
};

} // namespace kv::screenview
