#pragma once

// TBBSPostEditDlg: a post's subject, priority, colour, expiry, deleted mark
// and formatted text; Execute is true only when OK was pressed and something
// changed. TBBSPostPurgeDlg: which old posts to purge.

#include <config/boards/bbspostmaint.h>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace kv::config {

class TBBSPostEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBBSPostEditDlg(QWidget *parent = nullptr);

    void setValues(const PostEditValues &values);
    PostEditValues values() const;
    bool modified() const { return m_modified; }
    // Clears the modified flag and shows the dialog modally.
    bool Execute();

    QLineEdit *edSubject;
    QComboBox *cbPriority;
    QPushButton *btnColor;
    QDateEdit *deExpires;
    QCheckBox *cbDeleted;
    QTextEdit *reMessage;

private:
    void setColor(int color);
    void touch() { m_modified = true; }

    int m_color = 0;
    bool m_modified = false;
};

class TBBSPostPurgeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TBBSPostPurgeDlg(QWidget *parent = nullptr);
    QCheckBox *cbDeleted;
    QCheckBox *cbExpired;
};

} // namespace kv::config
