#pragma once

// "List Editor Configuration": a list's caption and its two flags. No close,
// Cancel included, while the caption is empty.

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace kv::prompt {
class Prompter;
}

namespace kv::picklist {

class TListEditCnfgDlg : public QDialog {
    Q_OBJECT
public:
    // The prompter must outlive the dialog.
    explicit TListEditCnfgDlg(prompt::Prompter &prompter, QWidget *parent = nullptr);

    void setValues(const QString &caption, bool allowBlank, bool validEntry);
    QString caption() const;
    bool allowBlank() const;
    bool validEntry() const;
    QLineEdit *captionEdit() const { return m_caption; }

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    prompt::Prompter &m_prompter;
    QLineEdit *m_caption;
    QCheckBox *m_allowBlank;
    QCheckBox *m_validEntry;
};

} // namespace kv::picklist
